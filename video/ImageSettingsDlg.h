#pragma once
// "Image Settings": the main frame's one modeless window over the display look-up records of the
// active video. The video hands it its records and registers as owner; every change calls the
// owner back so it rebuilds its tables and repaints. A colour layout and a black-and-white one are
// the dialog's two pages. The rules live in ImageSettingsModel; this class only shows them and
// feeds them the user's moves (pointers set from the data are never heard back).
#include "platform/widgets/PagedDialog.h"
#include "video/ImageSettings.h"

#include <QPointer>

#include <functional>
#include <memory>

class QLineEdit;
class QToolButton;
class QSlider;
namespace fw {
class MultiPointerSlider;
}
class Ui_dlg_1591;
class FrameLink;

// The .lut file dialog over the window in front.
QString ChooseLutFile(bool save, bool confirmOverwrite);

class CImageSettingsDlg : public fw::CPagedDialog {
    Q_OBJECT
public:
    static constexpr int kColourPage = 0, kBwPage = 1;

    // Asks for the .lut path (save: true for Save To File); empty on Cancel.
    using FileChooser = std::function<QString(bool save, bool confirmOverwrite)>;
    // frame: its "Prompt Before Overwrite", read at each save; it outlives the dialog, its child.
    CImageSettingsDlg(FileChooser chooseFile, const FrameLink& frame, QWidget* parent = nullptr);
    ~CImageSettingsDlg() override;

    // Takes the given records and options (none: kept) and shows them.
    void SetSettings(const CBasicLutParams* colour, const CBasicLutParams* bw,
                     const ImageSettingsOptions* options);
    void GetSettings(CBasicLutParams* colour, CBasicLutParams* bw, ImageSettingsOptions* options) const;
    // The window called back after every change, while it lives; none forgets the last.
    void SetOwner(QObject* owner, std::function<void()> onChange);
    QObject* owner() const { return m_owner.data(); }
    const ImageSettingsModel& model() const { return m_model; }

    void LoadFromFile();
    void SaveToFile();
    void ResetSettings();

    // Controls, for tests: the colour and black-and-white slides and edits by quantity.
    fw::MultiPointerSlider* colourSlide(ImageSettingsModel::Quantity q) const;
    fw::MultiPointerSlider* bwSlide(ImageSettingsModel::Quantity q) const;
    QLineEdit* edit(ImageSettingsModel::Quantity q, int channel) const;
    QLineEdit* bwEdit(ImageSettingsModel::Quantity q) const;
    QToolButton* channelButton(int channel) const;
    QSlider* weightBar(int channel) const;

private:
    void refresh();
    void notifyOwner();
    void onEditFinished(ImageSettingsModel::Quantity q, int channel);
    void onBwEditFinished(ImageSettingsModel::Quantity q);
    std::optional<double> editNumber(QLineEdit* edit, ImageSettingsModel::Quantity q);

    FileChooser m_chooseFile;
    const FrameLink& m_frame;
    std::unique_ptr<Ui_dlg_1591> m_ui;
    ImageSettingsModel m_model;
    QPointer<QObject> m_owner;
    std::function<void()> m_onChange;
    bool m_initialised = false;
};
