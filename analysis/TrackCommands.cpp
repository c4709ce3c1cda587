/*
 * Carries out the track panel's commands on a tracking document through a Context that holds the
 * document, the video, a file chooser and optional export hooks. Saving and loading pick a path
 * with the chooser and hand it to the trackfile functions; a load is refused while tracking or
 * when the document's unsaved-change question is declined, reports unusable files, then passes the
 * sets to the document, clears its modified flag and notifies the measurements view. Exporting
 * builds the position table and header once, then sends them to the workbook link or writes a text
 * file through QSaveFile. The auto-feature functions keep a per-video AutoFeatureState in step
 * with the document's auto-track mode and Active flags.
 */
#include "analysis/TrackCommands.h"

#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisBasicView.h"
#include "analysis/TrackExport.h"
#include "analysis/TrackFile.h"
#include "analysis/TrackedVideo.h"
#include "analysis/TrackingExport.h"
#include "analysis/TrackingMessages.h"

#include "platform/framework/PostedMessage.h"
#include "platform/framework/Prompt.h"
#include "platform/text/Cp1252.h"
#include "core/PathHelpers.h"
#include "platform/io/FileSync.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#include <algorithm>

namespace trackcommands {

namespace {

const char* const kTrackFilter = "Track Files (*.strack)";

// Saving and loading share the start path beside the video; only a save asks before overwriting,
// and then only when the context wants it.
FileRequest trackFileRequest(const Context& c, bool save)
{
    FileRequest r;
    r.save = save;
    r.title = save ? QStringLiteral("Select Destination for Track File") : QStringLiteral("Select Track File");
    r.defaultSuffix = QLatin1String(trackfile::kExtension);
    r.filter = QLatin1String(kTrackFilter);
    r.startPath = DefaultTrackFilePath(c.video ? c.video->filePath() : QString());
    r.overwritePrompt = save && c.overwritePrompt;
    return r;
}

// True only when the record equals a default one under operator== and also matches its type,
// coordinate nature and positive-x direction; any difference counts as a calibration worth saving.
bool SameAsUncalibrated(const CCalibrationRecord& r)
{
    const CCalibrationRecord none;
    return r == none && r.type == none.type && r.coordNature == none.coordNature &&
           r.positiveX.x == none.positiveX.x && r.positiveX.y == none.positiveX.y;
}

void writeError(const QString& text)
{
    fw::prompt().show(text, QStringLiteral("Write Error"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

} // namespace

QString DefaultTrackFilePath(const QString& videoPath)
{
    // A video without a path puts the default track file name in the current folder.
    if (videoPath.isEmpty())
        return QDir::currentPath() + QLatin1Char('/') + QLatin1String(trackfile::kDefaultName);
    return ChangeFileExtension(videoPath, QLatin1String(trackfile::kExtension));
}

bool SaveTrackFile(const Context& c)
{
    // Without a document or a chooser there is nothing to save; the answer is false, as for a
    // cancelled choice.
    if (!c.doc || !c.chooseFile)
        return false;
    const QString path = c.chooseFile(trackFileRequest(c, true));
    // An empty path is the chooser's cancel.
    if (path.isEmpty())
        return false;
    // The calibration goes with a calibrated analysis (a scale or a coordinate system): reloaded,
    // its positions mean what they did.
    const CCalibrationRecord calibration = c.doc->GetCalibrationRecord();
    const bool calibrated = c.doc->IsCalibrated() || !SameAsUncalibrated(calibration);
    // The recorder spans the save so that sayTextLoss can report, for this path, any text loss
    // recorded while writing.
    const cp1252::LossRecorder lost;
    if (!trackfile::Save(path, c.doc->Points(), c.doc->Definitions(), calibrated ? &calibration : nullptr)) {
        writeError(QStringLiteral("Could not create track file"));
        return false;
    }
    // The modified flag is cleared only after a successful write, so a failed save keeps the
    // changes marked as unsaved.
    c.doc->setModifiedFlag(false);
    fw::sayTextLoss(lost, path);
    return true;
}

bool LoadTrackFile(const Context& c)
{
    if (!c.doc || !c.chooseFile)
        return false;
    // A track run writes into the sets the load would replace.
    if (c.doc->IsTracking()) {
        fw::prompt().message(QStringLiteral("You must first cancel Auto-Tracking to load a track file."));
        return false;
    }
    // The load replaces the tracking: changes not saved yet meet the question a close asks.
    if (!c.doc->saveModified())
        return false;
    const QString path = c.chooseFile(trackFileRequest(c, false));
    if (path.isEmpty())
        return false;
    trackfile::Sets sets;
    // NotOpened returns without a message; Incomplete and Mismatch each report the file by its
    // native path.
    switch (trackfile::Load(path, sets)) {
    case trackfile::ReadResult::Read: break;
    case trackfile::ReadResult::NotOpened: return false;
    case trackfile::ReadResult::Incomplete:
        fw::prompt().error(QStringLiteral("%1 is not a complete track file.").arg(QDir::toNativeSeparators(path)));
        return false;
    case trackfile::ReadResult::Mismatch:
        // Points of features that have no definition would be drawn and tracked with none.
        fw::prompt().error(QStringLiteral("The points and the feature definitions of %1 do not match.")
                               .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // A file from a longer video: its points past this video's end have no frame to go to.
    if (c.video && sets.points.GetMode() == 1 && sets.points.GetFrameCount() > c.video->frameCount()) {
        const auto present = [](const CFeaturePoint& p) { return p.isPresent(); };
        // Only features both the file and the document can hold are checked.
        const int features = std::min(sets.points.GetItemCount(), c.doc->GetMaxFeatureCount());
        for (int f = 0; f < features; ++f)
            if (sets.points.FindLastBefore(f, sets.points.GetFrameCount(), present) >= c.video->frameCount()) {
                fw::prompt().warn(QStringLiteral("%1 holds points past the last frame of this video; they are not loaded.")
                                      .arg(QDir::toNativeSeparators(path)));
                break;
            }
    }
    // The sets replace the document's before the calibration is applied, so the calibration lands
    // on the loaded points.
    c.doc->TakeTrackSets(sets.points, sets.definitions);
    // A file without a calibration leaves the one the analysis has.
    if (sets.calibration)
        c.doc->SetCalibrationRecord(*sets.calibration);
    // A fresh load is what the file holds: nothing to save yet.
    c.doc->setModifiedFlag(false);
    // The measurements view is sent a features-reset message through postMessage rather than a
    // direct call, and the video redraws its overlays.
    if (CAnalysisBasicView* view = MeasurementsView(*c.doc))
        fw::postMessage(view, trackmsg::kFeaturesChanged, CAnalysisBasicDoc::kFeaturesReset, 0);
    if (c.video)
        c.video->redraw();
    return true;
}

void ExportFeaturePositions(const Context& c, int format)
{
    if (!c.doc || !c.video)
        return;
    CAnalysisBasicDoc& doc = *c.doc;
    // Units -1 leaves positions in pixels, the name UnitsName gives it; any other code asks the
    // table for converted units.
    const int units = doc.GetMeasurementMode();
    std::vector<double> table;
    int rows = 0, columns = 0;
    // A frame rate of 0 or less counts as 1, so times in the table equal frame offsets.
    const double rate = c.video->frameRate() > 0 ? c.video->frameRate() : 1;
    // Positions from the calibration's origin and axes, as the grid shows them, even while only the
    // coordinate system is set (no scale yet: pixels).
    doc.FillPositionTable(c.video->zeroFrame(), rate, true, units != -1, units, table, rows, columns);
    const trackexport::Header header = trackexport::MakeHeader(doc, GetFileNameFromPath(c.video->filePath()), units,
                                                               QDateTime::currentDateTime());
    if (format == 1 || format == 2) {
        // Every tracking window has its workbook export; a context without one exports nothing.
        if (!c.spreadsheet)
            return;
        TrackingExportRequest request;
        // A template is asked for only in format 2; a cancelled choice leaves the template path
        // empty and the export goes on without one.
        if (format == 2 && c.chooseFile) {
            FileRequest r;
            r.title = QStringLiteral("Select Excel File to Use As Template");
            r.defaultSuffix = QStringLiteral("xls");
            r.filter = QStringLiteral("Excel Files (*.xls *.xlt *.xlw *.xlsx)");
            request.templatePath = c.chooseFile(r);
        }
        request.header.date = header.date;
        request.header.time = header.time;
        request.header.fileName = header.fileName;
        request.header.calibration = header.calibration;
        request.header.calibrationUnits = header.calibrationUnits;
        // The workbook gets the tilt in radians, and 0 when the document reports no calibration
        // angle.
        request.header.tiltRadians = doc.GetCalibrationRecord().alpha;
        if (float angle = 0; !doc.GetCalibrationAngle(angle))
            request.header.tiltRadians = 0;
        request.header.exportUnits = header.exportUnits;
        request.trackPoints = doc.GetFeatureCount();
        request.rows = rows;
        request.columns = columns;
        request.values = std::move(table);
        // The workbook is proposed beside the video, under its name with an xlsx extension.
        request.suggestedPath = ChangeFileExtension(c.video->filePath(), QStringLiteral("xlsx"));
        c.spreadsheet->exportTracking(request);
        return;
    }
    if (!c.chooseFile)
        return;
    FileRequest r;
    r.save = true;
    r.title = QStringLiteral("Export Analysis to File");
    r.defaultSuffix = QStringLiteral("txt");
    // Beside the video it measures, under its name, as the workbook export proposes.
    if (const QString videoPath = c.video->filePath(); !videoPath.isEmpty())
        r.startPath = ChangeFileExtension(videoPath, r.defaultSuffix);
    r.filter = QStringLiteral("Text Files (*.txt);;All Files (*)");
    r.overwritePrompt = c.overwritePrompt;
    const QString path = c.chooseFile(r);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file; cancelWriting on failure leaves any existing file at
    // the path as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        writeError(QStringLiteral("Could not create export file."));
        return;
    }
    // Both the whole write and the commit must succeed before the export counts as done.
    if (!trackexport::Write(out, header, table, rows, columns) || !filesync::commitWhole(out)) {
        out.cancelWriting();
        writeError(QStringLiteral("An error occurred during export to file."));
        return;
    }
    // The text opens only after a successful commit, and only when the context gives an opener.
    if (c.openText)
        c.openText(path);
}

// Worked: in auto mode with feature 2 auto-tracked the item is 3; manual mode answers 0 whatever
// the features say, as does auto mode with no auto feature.
int AutoFeatureItem(const CAnalysisBasicDoc& doc, const AutoFeatureState& state)
{
    if (state.mode == 0)
        return 0;
    for (int f = 0; f < doc.GetFeatureCount(); ++f)
        if (doc.IsFeatureAuto(f))
            return f + 1;
    return 0;
}

int SelectAutoFeatureItem(CAnalysisBasicDoc& doc, AutoFeatureState& state, int item)
{
    // Items outside 0 to 4 change nothing and answer the current choice.
    if (item < 0 || item > 4)
        return AutoFeatureItem(doc, state);
    // While a track run is active nothing changes; the answer is 1 plus the first active feature,
    // or 0 when none is active.
    if (doc.IsTracking()) {
        // The choice stays with the run: the first active feature.
        for (int f = 0; f < doc.GetFeatureCount(); ++f)
            if (doc.IsFeatureActive(f))
                return f + 1;
        return 0;
    }
    const int oldMode = state.mode;
    // Leaving auto mode restores the four Active flags saved on entering it; choosing Manual while
    // already manual changes no flags.
    if (item == 0) {
        state.mode = 0;
        if (oldMode == 1)
            for (int f = 0; f < 4; ++f)
                doc.SetFeatureActive(f, state.savedActive[size_t(f)]);
    } else {
        const int feature = item - 1;
        // An item for a feature the document does not have yet keeps the current choice.
        if (feature >= doc.GetFeatureCount())
            return AutoFeatureItem(doc, state);
        int current = -1;
        for (int f = 0; f < doc.GetFeatureCount() && current < 0; ++f)
            if (doc.IsFeatureAuto(f))
                current = f;
        // The question comes only when another feature is already auto-tracked and holds an
        // auto-tracked point or region; answering No keeps the current choice.
        if (current >= 0 && current != feature &&
            (doc.HasAutoTrackedPoint(current) || doc.HasAutoTrackedRegion(current)) &&
            !fw::prompt().askYesNo(QStringLiteral("Switching the AutoTracked Feature will erase all previously "
                                                  "AutoTracked points. Do you wish to continue?"),
                                   QStringLiteral("Warning")))
            return AutoFeatureItem(doc, state);
        // A feature not made yet is kept as made: on. Otherwise one added while auto-tracking
        // would come back locked in Manual, though nobody locked it.
        if (oldMode == 0)
            for (int f = 0; f < 4; ++f) {
                CFeatureDef def;
                state.savedActive[size_t(f)] = !doc.GetFeatureDef(f, def) || def.active != 0;
            }
        state.mode = 1;
        doc.MakeSoleAutoFeature(feature);
        if (TrackedVideo* v = doc.GetVideo())
            v->redraw();
    }
    // The document's mode follows state.mode; auto-advance is suspended or restored only on a
    // change of mode, never for a repeated choice.
    doc.SetAutoTrackMode(state.mode == 1);
    if (state.mode == 1 && oldMode == 0)
        doc.SuspendAutoAdvanceFeature();
    else if (state.mode == 0 && oldMode == 1)
        doc.RestoreAutoAdvanceFeature();
    return AutoFeatureItem(doc, state);
}

} // namespace trackcommands
