#pragma once
// The data sheet: a video's analog data as a workbook in its own window, edited in a table. The
// document is made empty and filled from a video's channel data, or opened from a saved workbook
// ("<video>Data.xlsx"); its view keeps the video the sheet belongs to, so the sheet can be read back
// into that video's data.
#include "externaldata/analog/DataSheetCommandIds.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/framework/ViewPrinting.h"
#include "platform/workbook/WorkbookDocument.h"
#include "core/FollowedVideo.h"
#include "core/FrameLink.h"

#include <QPointer>
#include <functional>

class CChannelData;
class QTableView;

// Asked when a sheet's data do not cover its video's frames, then what differs: %1 the sheet's
// scans, %2 its scans per frame, %3 the frames they reach into, %4 the video's file, %5 its frames.
inline constexpr const char* kTitlesDifferText = "Data and AVI titles do not match. Associate anyway?";
inline constexpr const char* kFramesDifferText =
    "The sheet's %1 scans at %2 scans per frame cover %3 frames; %4 has %5 frames.";

// The frame of an analog data sheet window: the framework's child frame, nothing added.
class CTavroDataFrm : public fw::ChildFrame {
    Q_OBJECT
public:
    explicit CTavroDataFrm(QWidget* parent = nullptr) : fw::ChildFrame(parent) {}
};

class CTavroDataDoc : public wb::WorkbookDocument {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 137;

    explicit CTavroDataDoc(QObject* parent = nullptr);
    // With "Prompt Before Close" on, every close asks "Save data before closing?", changed or not:
    // Yes saves as (a save that did not happen keeps the sheet), Cancel keeps it.
    bool saveModified() override;
    void onCloseDocument() override;

    void setFrameLink(FrameLink* frame) { m_frame = frame; }
    // A name given beside the video, not one the sheet was opened from or saved to: a file there
    // is not this sheet's.
    void proposePath(const QString& path);
    bool pathProposed() const { return m_pathProposed; }
    void setPathProposed(bool proposed) { m_pathProposed = proposed; }

private:
    FrameLink* m_frame = nullptr;
    bool m_pathProposed = false;
};

// "Save Data Sheet": the save dialog over the window in front.
QString ChooseDataSheetSavePath(const QString& suggested);

class CTavroDataView : public fw::View, public VideoFollower, private fw::PageSource {
    Q_OBJECT
public:
    static constexpr int ID_SAVE_DATA = datasheetcmd::ID_SAVE_DATA;
    static constexpr int ID_SAVE_DATA_AS = datasheetcmd::ID_SAVE_DATA_AS;

    // chooseSavePath asks where to save from a suggested name, empty for Cancel
    // (ChooseDataSheetSavePath).
    CTavroDataView(FrameLink* frame, std::function<QString(const QString& suggested)> chooseSavePath,
                   QWidget* parent = nullptr);
    ~CTavroDataView() override;

    CTavroDataDoc* GetDocument() const;
    void onInitialUpdate() override;
    QTableView* table() const { return m_table; }

    // Links the sheet to its video (found beside the workbook by the title without its trailing
    // "Data" when none is linked yet) and reads the workbook's data sheet into the video's data.
    // False, no link and the video's data as they were, when the video is missing, the sheet is
    // refused or the user declines data that do not cover the video's frames.
    bool AssociateVideo();
    // Links the sheet to video without reading anything (a sheet made from that video's data).
    void setVideo(PlaybackViewLink* video);
    PlaybackViewLink* video() const;
    // The video's channel data; none without a video or data.
    CChannelData* videoData() const;

    // Writes the video's data into the active sheet: header, then the scans with the frame's
    // processing window (cancel stops). False without data, above the sheet's rows, or cancelled.
    bool ExportSheet();

    std::function<QString(const QString& suggested)> chooseSavePath;
    bool OnSaveDataSheetAs();
    // Save As while the workbook has no file.
    bool OnSaveDataSheet();

    // Print, Print Direct and Print Preview put the active sheet on paper.
    fw::ViewPrinting& printing() { return m_printing; }

    // ---- VideoFollower ----
    PlaybackViewLink* followedVideo() const override { return video(); }

private:
    // askedAbout: the save dialog has asked about replacing path.
    bool saveTo(const QString& path, bool askedAbout);
    Result printPages(fw::PrintJob& job) override;
    void activateVideoWindow();

    FrameLink* m_frame;
    QTableView* m_table;
    FollowedVideo m_video;
    fw::ViewPrinting m_printing{*this, *this};
};

// A new data sheet titled "<video>Data" holding the video's data; none when the video has no data,
// the window cannot be made or the export is cancelled (no sheet is left then).
CTavroDataView* OpenDataSheetForVideo(FrameLink& frame, PlaybackViewLink& video);
// Opens a saved data sheet and reads it into its video; none when the workbook cannot be read.
fw::Document* OpenDataSheetFile(FrameLink& frame, const QString& path);
