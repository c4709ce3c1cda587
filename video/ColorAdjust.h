#pragma once
// What the colour adjustment dialog does, without its widgets: the two coefficient blocks, the
// "Color Temperature" presets, grey balance by region or by hand, channel percentages, apply,
// reset and undo, and the .clr file. It talks only to its owner (the view whose decoding it
// adjusts) through ColorAdjustOwner; the dialog shows what it holds and forwards the buttons.
#include "video/ColorLib.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class ColorAdjustOwner {
public:
    virtual ~ColorAdjustOwner() = default;
    // Decoded colour shown (else the raw mosaic).
    virtual bool GetColorDisplay() const = 0;
    virtual void SetColorDisplay(bool on) = 0;
    virtual int GetDepthFormat() const = 0;
    virtual void SetDepthFormat(int code) = 0;
    virtual bool GetFiltering() const = 0;
    virtual void SetFiltering(bool on) = 0;
    // which 0: the working matrix; otherwise the reference (the matrix as given).
    virtual colorlib::Matrix GetMatrix(int which) const = 0;
    virtual void SetMatrix(const colorlib::Matrix& m) = 0;
    // The rows a .clr file holds for a working matrix (a file's reader decodes with them as they
    // stand), and the working matrix a file's rows give: a camera may take its rows in another
    // order than its playback shows them.
    virtual colorlib::Matrix fileRows(const colorlib::Matrix& working) const = 0;
    virtual colorlib::Matrix workingRows(const colorlib::Matrix& file) const = 0;
    // "Apply Now" of the channel percentages: each row of rows multiplied by its percentage x 0.01
    // in place, then applied as the working matrix.
    virtual void ScaleMatrix(float p0, float p1, float p2, colorlib::Matrix& rows) = 0;
    // Grey balance with the three channel means given.
    virtual void SetWhiteBalance(int red, int green, int blue) = 0;
    // Measures and applies grey balance over a rectangle of the current frame (image pixels);
    // the library's answer (0, the saturation flags, or kRegionOutside with nothing changed).
    virtual int WhiteBalanceRegion(const QRect& region, int means[3]) = 0;
    virtual void SetRegionSelectMode(bool on) = 0;
    // The rectangle chosen in region-selection mode (image pixels; may be unnormalised).
    virtual QRect selectedRegion() const = 0;
    // Whether the reference coefficients came from a .clr file.
    virtual bool referenceFromClr() const = 0;
    // The owner's named coefficient sets ("Factory Preset", "3200K", ...); none for a file.
    struct Preset {
        QString name;
        colorlib::Matrix rows;
    };
    virtual std::vector<Preset> colorPresets() const = 0;
    // The path of the video, for the proposed .clr name; a camera's memory, which has none yet,
    // gives its window's name.
    virtual QString videoPath() const = 0;
    // A camera owner ends region selection when the dialog loads a file or closes.
    virtual bool isCameraOwner() const = 0;
};

class ColorAdjustController {
public:
    explicit ColorAdjustController(ColorAdjustOwner& owner);

    static constexpr float kPresetTolerance = 1e-5f;
    // "Override Depth Format": the item texts and their codes.
    struct DepthItem {
        const char* text;
        int code;
    };
    static const std::array<DepthItem, 6> kDepthItems;

    // Refills everything from the owner (the dialog opening).
    void open();

    // ---- what the dialog shows
    const colorlib::Matrix& current() const { return m_current; }
    const colorlib::Matrix& reference() const { return m_reference; }
    // The edited current block (the dialog's edits), taken by applyCoefficients.
    void setCurrent(const colorlib::Matrix& m) { m_current = m; }
    QStringList presetNames() const;
    int presetShown() const { return m_presetShown; }
    std::array<int, 3> greyValues() const { return m_grey; }
    void setGreyValues(const std::array<int, 3>& v) { m_grey = v; }
    std::array<float, 3> channels() const { return m_channels; }
    void setChannels(const std::array<float, 3>& percent) { m_channels = percent; }
    bool manual() const { return m_manual; }
    bool canUndo() const { return m_undo.has_value(); }
    QString displayButtonText() const;  // "Display Bayer" / "Display Color"
    QString resetButtonText() const;
    QString referenceGroupTitle() const;
    // The item of "Override Depth Format" for the owner's depth mode, -1 when none matches.
    int depthItem() const;
    // A percentage typed into a channel edit, clamped to 0..400.
    static float clampPercent(float p);

    // ---- the buttons
    void toggleDisplay();                     // 1412
    void chooseDepthItem(int index);          // 1114
    void setFiltering(bool on);               // 1489
    void choosePreset(int index);             // 1500
    void update();                            // 1485
    void selectRegion();                      // 1482
    void applyRegionBalance();                // 1488
    void setManual(bool on);                  // 1491
    void applyManualBalance();                // 1483
    void applyChannels();                     // 1486
    void applyCoefficients();                 // 1028
    void resetToReference();                  // 1060
    void reset();                             // 1504
    void undo();                              // 1511
    // Save Settings (1362) to a path the user chose; the proposed name comes from proposedClrPath.
    QString proposedClrPath() const;
    bool save(const QString& path);
    bool load(const QString& path);           // 1363
    void close();

private:
    void refresh();
    void giveToOwner(const colorlib::Matrix& m);
    void recomputeChannels();
    void afterBalance(const std::array<int, 3>& means);

    ColorAdjustOwner& m_owner;
    colorlib::Matrix m_current{};
    colorlib::Matrix m_reference{};
    colorlib::Matrix m_applied{};     // the block last applied (item 0 of the presets)
    colorlib::Matrix m_resetPoint{};  // after the last balance, preset, manual switch or load
    std::vector<ColorAdjustOwner::Preset> m_presets;  // items 1 onward
    int m_presetShown = 0;
    std::array<int, 3> m_grey{};
    std::array<float, 3> m_channels{100, 100, 100};
    bool m_manual = false;
    std::optional<colorlib::Matrix> m_undo;
};
