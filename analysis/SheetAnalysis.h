#pragma once
// The spreadsheet analysis's work on its workbook, without any window: picks stored in the video's
// CAnalysisData and written as rows, the sheet rebuilt from the data, the three scene calibrations
// and the golf-ball motion results. Cells are written as typed entries (numeric text becomes a
// number) and the computations read them back, so edits the user made in the sheet count.
//
// Layout (plain workbook; the template form moves the header cells):
//   A1 video title, C1 frame rate, B2 scale with C2 "Pixels/<unit>", B3 reference frame,
//   B4/C4 origin, B5 alpha in degrees, A7..B11 golf-ball results, A13 "Frame #", B13 "Time",
//   row 15 "x1", "y1", ... from column C, and from row 16 one row per listed frame.
#include "analysis/AnalysisData.h"
#include "analysis/SceneCalibration.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wb {
class Sheet;
class Workbook;
}

// The video as the spreadsheet analysis sees it.
class SheetVideo {
public:
    virtual ~SheetVideo() = default;
    virtual CAnalysisData& analysisData() = 0;
    virtual int frameCount() const = 0;
    virtual int currentFrame() const = 0;
    virtual void setCurrentFrame(int frame) = 0;
    virtual int zeroFrame() const = 0;
    // Recorded frames per second; 0 or less when unknown.
    virtual int frameRate() const = 0;
    virtual int imageWidth() const = 0;
    virtual int imageHeight() const = 0;
    // The video document's title without extension.
    virtual QString title() const = 0;
    // Seconds from the zero frame, "%5.8f".
    virtual QString frameTimeText(int frame) const = 0;
    // The pick: the reticle in whole pixels while it is on.
    virtual std::optional<QPoint> pick() const = 0;
    // Whether the pick is still where choosing the zoom region put the reticle (its centre pixel),
    // not clicked or moved since.
    virtual bool pickOnChosenRegion() const = 0;
    // The magnifier's region while one is attached, with the grey-level mode and growth.
    virtual std::optional<QRect> zoomRegion() const = 0;
    virtual int grayscaleMode() const = 0;
    virtual int grayscaleGrowth() const = 0;
    virtual CBasicLutParams lutParams1() const = 0;
    virtual CBasicLutParams lutParams2() const = 0;
    // Steps one frame forward as the view's own command.
    virtual void stepForward() = 0;
    // The analysis and calibration points are drawn over the video.
    virtual void setAnalysisDisplay(bool on) = 0;
    // The analysis's own window shows again when minimised; the window in front stays there.
    virtual void showAnalysisWindow() = 0;
};

// The options the analysis reads ("Use Units", "Auto Advance", "Auto Advance Frame").
struct SheetOptions {
    bool useUnits = false;
    bool autoAdvance = true;
    bool autoAdvanceFrame = true;
};

class SheetAnalysis {
public:
    // Row (0-based) of the feature labels and of the first frame row.
    static constexpr int kLabelRow = 14;
    static constexpr int kFirstDataRow = 15;
    // Columns A..DZ hold the rows: two per feature from C.
    static constexpr int kLastDataColumn = 129;

    SheetAnalysis(wb::Workbook& book, SheetVideo& video, SceneCalibration& retained);

    // "A".."Z", "AA".."EZ" for 0..155; empty otherwise.
    static QString ColumnLetters(int index);
    static QString UnitName(int units);

    // Kind 0 X, 1 Y of feature j (1-based), 2 column A, 3 column B, at the frame's row; empty
    // when the frame holds no point (its row would be the label row).
    QString GetCellName(int frame, int feature, int kind) const;

    // Cell access by A1 name on the first sheet. A plain workbook widens a column to the text.
    void PutCell(const QString& cell, const QString& text);
    void PutCellNumber(const QString& cell, int value);
    double GetCellValue(const QString& cell) const;
    std::optional<int> GetCellInt(const QString& cell) const;
    QString GetCellText(const QString& cell) const;

    void WriteSheetHeader();
    void ClearSheetRows();
    void ResetAnalysis();
    // A pick at the current frame for the current feature.
    void PutFrameRows();
    // Rebuilds the rows from the data; progress(percent) answering false stops it. False when
    // stopped.
    bool PopulateSheet(const std::function<bool(int)>& progress = {});
    // False (after a message) when refused.
    bool CalibrateScale();
    bool SetOrigin();
    bool CalibrateTilt();
    // Template tracking. Accept: a pick, whose region becomes the picked feature's template at the
    // picked frame. The starts: each feature (0-based) that has a template, with its frame; only the
    // current feature while "All" is off.
    void AcceptTemplate();
    struct TemplateStart {
        int feature, frame;
    };
    std::vector<TemplateStart> TemplateStarts() const;
    // A tracked centre (tenths of a pixel) of feature at frame: stored with the template's region
    // moved onto it, kept inside the image, and the template's two values. Nothing at the
    // template's own frame. False when the feature has no template.
    bool TakeTrackedPoint(int frame, int feature, int x10, int y10);

    // What a save of frames first..last (video frame indexes) of the video writes beside it: every
    // sheet as it stands, except that the first sheet's rows from row 16 are those of the range's
    // frames with a point, in rising order, positions in the calibration's units or in pixels. This
    // workbook is left as it is.
    void CopyForFrames(wb::Workbook& copy, int first, int last, bool inUnits) const;

    // Writes the labels A7..A11, then ComputeMotion.
    bool AnalyzeGolfBall();
    bool ComputeMotion();

    // State the panel and dialogs exchange.
    bool templateBook = false;
    bool trackingEnabled = false;
    bool calibrationMode = false;
    int currentFeature = 1;
    int frameRate = 60;
    int referenceFrame = 0;
    int frameOffset = 0;
    // Set by the main frame's track request: clicks in the video's region magnifier pick too.
    bool pickRequested = false;
    SheetOptions options;
    // Called where the panel's fields are read into the state (distance, units, features).
    std::function<void()> readPanel;

    wb::Sheet& sheet() const;
    CAnalysisData& data() const { return m_video.analysisData(); }
    SceneCalibration& retained() const { return m_retained; }

private:
    void writeHeaderCalibration();
    void putCellAt(int row, int column, const QString& text);
    // Writes the point's X and Y and the frame's A and B when the frame has a row.
    void writeFrameRow(int frame, int feature, bool labels = true);
    void readPanelNow() const
    {
        if (readPanel)
            readPanel();
    }

    wb::Workbook& m_book;
    SheetVideo& m_video;
    SceneCalibration& m_retained;
};
