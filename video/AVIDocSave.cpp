// Saving a video: the interactive save behind Save and Save As, and the automatic save at the end
// of a recording. Nothing is written before every question was answered and the disk has room;
// the video is written under temporary names and takes its own names only when complete, and the
// companions follow only then.
#include "video/AVIDoc.h"

#include "platform/avi/AviRef.h"
#include "platform/framework/ChildFrame.h"
#include "platform/text/Cp1252.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "core/PathHelpers.h"
#include "video/AVIView.h"
#include "video/CfgFile.h"
#include "video/ClrFile.h"
#include "video/FrameCallbackStream.h"
#include "video/SavePlan.h"
#include "video/SaveVideoAsker.h"
#include "video/VideoFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

using namespace avi;

namespace {

const QString kTavro = QStringLiteral("Tavro");

void show(const QString& text, const QString& caption, fw::Prompt::Icon icon)
{
    fw::prompt().show(text, caption, fw::Prompt::Buttons::Ok, icon);
}

// The compression of every AVI save: stored frames unless the user picks a compressor.
AVICOMPRESSOPTIONS defaultCompression()
{
    AVICOMPRESSOPTIONS o;
    o.fccType = streamtypeVIDEO;
    o.fccHandler = 0;
    o.dwKeyFrameEvery = uint32_t(-1);
    o.dwQuality = uint32_t(-1);
    o.dwBytesPerSecond = 0;
    o.dwInterleaveEvery = 1;
    return o;
}

// An edit list of the saved frames of source, at the view's recorded rate when it has one.
StreamRef savedFramesStream(PAVISTREAM source, const FrameRange& range, int rate)
{
    StreamRef edit;
    if (CreateEditableStream(edit.put(), nullptr) != AVIERR_OK || !edit)
        return {};
    HRESULT hr = AVIERR_OK;
    if (range.skip > 0) {
        for (int k = 0; hr == AVIERR_OK && k < range.count(); ++k) {
            int32_t pos = k, length = 1;
            hr = EditStreamPaste(edit.get(), &pos, &length, source, int32_t(range.sourceFrame(k)), 1);
        }
    } else {
        int32_t pos = 0, length = range.last - range.first + 1;
        hr = EditStreamPaste(edit.get(), &pos, &length, source, range.first, length);
    }
    if (hr == AVIERR_OK && rate > 0) {
        AVISTREAMINFO info;
        if (AVIStreamInfo(edit.get(), &info, int32_t(sizeof info)) == AVIERR_OK) {
            info.dwScale = 1;
            info.dwRate = uint32_t(rate);
            hr = EditStreamSetInfo(edit.get(), &info, int32_t(sizeof info));
        }
    }
    if (hr != AVIERR_OK)
        return {};
    return edit;
}

// Sets the Bayer choice's colour output for the time of a save and puts the old one back after,
// unless the view closed meanwhile.
class ColourOutputForSave {
public:
    ColourOutputForSave(CAVIView* view, bool offered) : m_view(view), m_offered(offered)
    {
        if (m_offered)
            m_was = view->GetColorDisplay();
    }
    ~ColourOutputForSave()
    {
        if (m_offered && m_view && m_view->GetColorDisplay() != m_was) {
            m_view->SetColorDisplay(m_was);
            m_view->RedrawFrame();
        }
    }
    void set(bool on)
    {
        if (m_offered && m_view && m_view->GetColorDisplay() != on) {
            m_view->SetColorDisplay(on);
            m_view->RedrawFrame();
        }
    }

private:
    QPointer<CAVIView> m_view;
    bool m_offered;
    bool m_was = false;
};

// A range save numbers enciphered frames by their place in the saved file for its duration.
class DecimationForSave {
public:
    DecimationForSave(PAVISTREAM stream, const FrameRange& range, bool rangeSave)
        : m_stream(stream), m_on(rangeSave)
    {
        if (m_on)
            SetFrameCallbackDecimation(m_stream, 1, range.first, range.skip);
    }
    ~DecimationForSave()
    {
        if (m_on)
            SetFrameCallbackDecimation(m_stream, 0, 0, 0);
    }

private:
    PAVISTREAM m_stream;
    bool m_on;
};

// The stream a save reads, with a reference of the save's own, so it outlives a view that closes
// while a dialog of the save is up: the view's own stream, or, while the view's settings ask for
// enciphered frames, a frame-callback stream of the save's own over it, so the frames the view
// shows stay plain. Null after saying so when enciphering is asked for without a key: nothing
// plain is written for it.
StreamRef saveSource(CAVIView& view)
{
    PAVISTREAM read = view.readStream();
    if (!read)
        return {};
    if (!(view.cipherSettings().flags & FrameCipherSettings::kEncipherWritten))
        return StreamRef::share(read);
    if (!view.saveEncipher().hasKey()) {
        fw::prompt().message(QStringLiteral("Key not initialized."), QStringLiteral("Error"));
        return {};
    }
    AVIStreamAddRef(read);
    StreamRef own(CreateFrameCallbackStream(read, 0, &view.cipherSettings(), view.saveEncipher().callback(), nullptr));
    if (!own)
        AVIStreamRelease(read);
    return own;
}

// The document's own file would be written over or removed by this save.
bool touchesDocument(const QString& documentPath, const videosave::SaveNames& names, const QStringList& old)
{
    if (videosave::SameFile(documentPath, names.path))
        return true;
    if (!names.isSequence())
        return false;
    for (const QString& file : old)
        if (videosave::SameFile(documentPath, file))
            return true;
    return videosave::IsSequenceFile(GetFileNameFromPath(documentPath), GetFileNameFromPath(names.prefix),
                                     names.extension) &&
           videosave::SameFile(GetDirectoryFromPath(documentPath), GetDirectoryFromPath(names.prefix));
}

// The save's record, data file and colour coefficients would be the open video's own: the
// readers find them by the base name in the folder, without regard to case.
bool sharesCompanions(const QString& documentPath, const videosave::SaveNames& names)
{
    if (documentPath.isEmpty())
        return false;
    const QString own = CompanionFilePath(documentPath, QStringLiteral("cfg"));
    const QString saved = names.companion(QStringLiteral("cfg"));
    return !own.isEmpty() &&
           GetFileNameFromPath(own).compare(GetFileNameFromPath(saved), Qt::CaseInsensitive) == 0 &&
           videosave::SameFile(GetDirectoryFromPath(own), GetDirectoryFromPath(saved));
}

// Takes away a file the readers would find for path (in any case); false when one stays.
bool removeCompanion(const QString& path)
{
    for (int tries = 0; tries < 8; ++tries) {
        const QString found = FindCompanionFile(path);
        if (found.isEmpty())
            return true;
        if (!QFile::remove(found) && QFileInfo::exists(found))
            return false;
    }
    return false;
}

} // namespace

bool videosave::ConfirmAviSize(int64_t estimate)
{
    if (estimate <= kAviSizeLimit)
        return true;
    show(QStringLiteral("Unable to save AVI.  The official Microsoft AVI file standard is limited to 2GB.\n"
                        "Please save to an image sequence or save a sub-range of frames."),
         QStringLiteral("Save Error"), fw::Prompt::Icon::Warning);
    return fw::prompt().show(QStringLiteral("You may attempt to continue saving to an AVI file by using a compression "
                                            "codec.\nWARNING: If the resulting file exceeds 2GB, your file may not be "
                                            "playable.  Continue at your own risk.\nDo you wish to continue saving?"),
                             kTavro, fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning) == fw::Answer::Yes;
}

std::unique_ptr<SaveVideoAsker> MakeProgramSaveAsker(FrameLink& frame, QWidget* parent);

CAVIView* CAVIDoc::saveView() const
{
    for (fw::View* v : views())
        if (auto* view = qobject_cast<CAVIView*>(v); view && view->hasSource())
            return view;
    return nullptr;
}

bool CAVIDoc::saveModified()
{
    for (fw::View* v : views())
        if (auto* view = qobject_cast<CAVIView*>(v); view && !view->SaveNotesBeforeClose())
            return false;
    return fw::Document::saveModified();
}

bool CAVIDoc::DoSave(const QString&, bool)
{
    CAVIView* view = saveView();
    FrameLink* link = view ? view->frameLink() : nullptr;
    if (!view || !link)
        return false;
    // A box of the save runs the event loop, where the window may be closed (the next Record of an
    // automatic download closes its playback); it stays whole until the save returns, but a window
    // closed before its frames were written is saved no further. Whoever chose to save is told so,
    // not left to look for a file that never came.
    const auto closed = [this] {
        if (!isClosing())
            return false;
        show(QStringLiteral("%1 was closed before it could be saved. Nothing was written.").arg(title()), kTavro,
             fw::Prompt::Icon::Warning);
        return true;
    };
    if (closed())
        return false;
    std::unique_ptr<SaveVideoAsker> own;
    SaveVideoAsker* asker = m_asker;
    if (!asker) {
        own = MakeProgramSaveAsker(*link, link->frameWindow());
        asker = own.get();
    }

    SaveVideoQuestion q;
    q.title = QStringLiteral("Save Video and Data");
    q.filter = QStringLiteral(" (*.avi) AVI File|*.avi| (*.bmp) Bitmap Sequence|*.bmp| (*.tif) TIFF Sequence|*.tif| "
                              "(*.jpg) JPEG Sequence|*.jpg||");
    q.fileName = videosave::InitialSaveName(GetBaseTitle());
    q.view = view;
    q.bayerOffered = view->hasColorState();
    q.bayerChecked = q.bayerOffered && !view->GetColorDisplay();
    const int frames = view->frameCount();
    const int zero = view->zeroFrame();
    const std::optional<int> markStart = view->rangeStart(), markEnd = view->rangeEnd();
    if (markStart && markEnd && *markEnd > *markStart) {
        q.rangeFrom = *markStart - zero;
        q.rangeTo = *markEnd - zero;
    } else {
        q.rangeFrom = -zero;
        q.rangeTo = frames - 1 - zero;
    }
    q.skipCount = view->skip();
    q.frameCount = frames;
    q.dataAvailable = view->channelData() && view->channelData()->dataFrames() > 0;
    q.spreadsheetAvailable = view->spreadsheet() && view->spreadsheet()->available();
    const std::optional<SaveVideoChoice> chosen = asker->askSaveOptions(q);
    if (!chosen || closed())
        return false;
    const SaveVideoChoice& c = *chosen;

    ColourOutputForSave colour(view, q.bayerOffered);
    colour.set(!c.saveBayer);
    const bool rawBayer = q.bayerOffered && c.saveBayer;

    const videosave::SaveNames names = videosave::PlanNames(c.path, c.type);
    if (touchesDocument(pathName(), names, c.oldSequenceFiles)) {
        show(QStringLiteral("Cannot save over current AVI. Select a different name."), QStringLiteral("Save Error"),
             fw::Prompt::Icon::None);
        return false;
    }

    const int skip = c.skipBox ? std::max(c.skipCount, 0) : 0;
    const FrameRange range = videosave::SavedFrames({c.rangeFrames, c.rangeFrom, c.rangeTo, skip}, zero, frames);
    if (c.rangeFrames) {
        rangeSaved = true;
        rangeStart = range.first;
    }
    if (range.first < 0 || range.last >= frames || range.first > range.last) {
        show(QStringLiteral("Start and end frame numbers out of range."), kTavro, fw::Prompt::Icon::Warning);
        return false;
    }
    // The whole video saved so writes what the video's own files hold; other frames would not.
    const bool otherFrames = range.first != 0 || range.last != frames - 1 || skip > 0;
    if (otherFrames && sharesCompanions(pathName(), names)) {
        show(QStringLiteral("The files saved with the video would replace those of the current video. Select a "
                            "different name."),
             QStringLiteral("Save Error"), fw::Prompt::Icon::Warning);
        return false;
    }

    // A video of the name that this save replaces goes whole, with what it had beside it.
    const bool replacing = !sharesCompanions(pathName(), names) &&
                           (names.isSequence() ? !c.oldSequenceFiles.isEmpty() : QFileInfo::exists(names.path));

    const int64_t estimate = view->EstimateSaveSize(int(c.type), range.count());
    if (c.type == SaveFormat::Avi && (!videosave::ConfirmAviSize(estimate) || closed()))
        return false;
    // The disk that receives the files, not the current one.
    if (!link->checkDiskSpace(estimate / 1024, GetDirectoryFromPath(names.path), true) || closed())
        return false;

    const StreamRef source = saveSource(*view);
    if (!source || closed())
        return false;
    DecimationForSave decimation(source.get(), range, c.rangeFrames);
    const auto progress = [link](int percent) { return link->stepProcessing(percent); };
    const QString busy = QStringLiteral("Please wait until previous task is finished.");
    HRESULT hr = AVIERR_OK;
    QString savedName = names.path;
    if (names.isSequence()) {
        if (!link->beginProcessing(QStringLiteral("Saving in Progress"), QStringLiteral("Please wait..."))) {
            fw::prompt().message(busy);
            return false;
        }
        // From here until the frames are written the window refuses to close.
        setSaving(true);
        SequenceExportJob job;
        job.type = c.type;
        job.prefix = names.prefix;
        job.stream = source.get();
        job.first = range.first;
        job.last = range.last;
        job.skip = skip;
        job.progress = progress;
        job.askQuality = [link] {
            return link->askNumber(QStringLiteral("JPEG Quality"),
                                   QStringLiteral("Select JPEG quality.\nNOTE: JPEG is a lossy image format."), 1, 100,
                                   75);
        };
        job.replaces = c.oldSequenceFiles;
        hr = m_writer.saveSequence(job, &savedName);
        setSaving(false);
        link->endProcessing();
    } else {
        StreamRef edit = savedFramesStream(source.get(), range, view->recordedRate());
        if (!edit) {
            show(QStringLiteral("Error saving video to file ") + names.path, kTavro, fw::Prompt::Icon::Warning);
            return false;
        }
        const std::optional<AVICOMPRESSOPTIONS> options = asker->askCompression(edit.get(), defaultCompression());
        if (!options || closed())
            return false;
        if (!link->beginProcessing(QStringLiteral("Saving in Progress"), QStringLiteral("Please wait..."))) {
            fw::prompt().message(busy);
            return false;
        }
        view->setEnabled(false);
        setSaving(true);
        const AVISAVECALLBACK callback = [link](int percent) { return link->stepProcessing(percent) ? 0 : 1; };
        hr = m_writer.saveAvi(names.path, callback, edit.get(), &*options);
        edit.reset();
        link->endProcessing();
        view->setEnabled(true);
        setSaving(false);
    }

    if (hr != AVIERR_OK) {
        if (hr == AVIERR_USERABORT)
            show(QStringLiteral("File save operation cancelled."), kTavro, fw::Prompt::Icon::Information);
        else
            show((names.isSequence() ? QStringLiteral("Error saving video to files ")
                                     : QStringLiteral("Error saving video to file ")) +
                     names.pattern(),
                 kTavro, fw::Prompt::Icon::Warning);
        return false;
    }

    // Companions, only now that the video is complete, and all of them: a window closed under one
    // of their boxes keeps its data until the save returns. Each that cannot be written has said
    // why in its own box; the last box names every one, so that no video stays without them unseen.
    QStringList unwritten;
    // Texts its 8-bit files hold only with '?' are said once the save is done.
    const cp1252::LossRecorder lost;
    const auto written = [&unwritten](bool ok, const QString& path) {
        if (!ok)
            unwritten << QDir::toNativeSeparators(path);
    };
    // The notes written, for the frames and scans they were written for.
    std::optional<FrameRange> notesSaved;
    if (skip == 0) {
        view->StoreNotesEdits();
        // Data notes go with the scans of the data file saved beside the video: a range's, else all.
        FrameRange saved(range.first, range.last, 0);
        if (const ChannelDataLink* data = view->channelData(); data && c.rangeFrames)
            saved.dataScans = data->frameRangeScans(range.first, range.last, zero);
        const QString au3 = names.companion(QStringLiteral("au3"));
        const bool notesWritten = view->binaryData().WriteBinaryDataFile(au3, saved);
        written(notesWritten, au3);
        if (notesWritten)
            notesSaved = saved;
    }
    const QString cfgName = names.isSequence() ? names.base + names.extension : names.path;
    written(WriteConfigFile(view->recordForSave(), cfgName, range.first, skip, view->saveBurstOffset(range.first)),
            SaveConfigPath(cfgName, pathName()));
    if (rawBayer) {
        const QString clr = names.companion(QStringLiteral("clr"));
        written(WriteClrFile(clr, view->DecodingRows()), clr);
    }
    if (replacing && !rawBayer && !removeCompanion(names.companion(QStringLiteral("clr"))))
        unwritten << QDir::toNativeSeparators(names.companion(QStringLiteral("clr")));
    // A record without exposure is read as missing, and the other recorder's header of the old
    // video, when there is one, would be read in its place.
    QStringList gone;
    if (replacing && skip > 0)
        gone << QStringLiteral("au3") << QStringLiteral("au2");
    if (replacing && view->recordForSave().ExposureNs == -1)
        gone << QStringLiteral("evt") << QStringLiteral("cih");
    for (const QString& ext : gone)
        if (!removeCompanion(names.companion(ext)))
            unwritten << QDir::toNativeSeparators(names.companion(ext));
    link->addRecentFile(savedName);
    if (skip == 0) {
        ChannelDataLink* data = view->channelData();
        int dataFileScans = -1;
        if (replacing && !(c.saveData && data && data->dataFrames() > 0) &&
            !removeCompanion(names.companion(QStringLiteral("au2"))))
            unwritten << QDir::toNativeSeparators(names.companion(QStringLiteral("au2")));
        if (c.saveData && data && data->dataFrames() > 0) {
            const QString au2 = names.companion(QStringLiteral("au2"));
            const DataFileWrite result = c.rangeFrames ? data->writeFrameRangeText(au2, range.first, range.last, zero)
                                                       : data->writeText(au2);
            // Too little room has been said already.
            if (result == DataFileWrite::Failed)
                show(QStringLiteral("Could not open data file"), QStringLiteral("File Error"), fw::Prompt::Icon::Warning);
            written(result == DataFileWrite::Written, au2);
            if (result == DataFileWrite::Written)
                dataFileScans = c.rangeFrames ? data->frameRangeScans(range.first, range.last, zero).count
                                              : data->totalScans();
        }
        // Closing asks about the notes until a save took every one where its reader finds it.
        if (notesSaved && view->notes().KeptBy(*notesSaved, dataFileScans))
            view->notes().MarkWritten();
        SpreadsheetLink* sheet = view->spreadsheet();
        if (c.saveSpreadsheet && sheet && sheet->available()) {
            // The saved video's own rows, scaled as "Scale data using units" says; the open
            // analysis stays the source's.
            const QString xlsx = names.companion(QStringLiteral("xlsx"));
            link->addRecentFile(xlsx);
            written(sheet->saveCopy(xlsx, range.first, range.last, link->scaleDataUsingUnits()), xlsx);
        }
    }
    fw::sayTextLoss(lost, savedName);
    if (!unwritten.isEmpty())
        show(QStringLiteral("%1 was saved, but these files that go with it were not written:\n%2")
                 .arg(QDir::toNativeSeparators(savedName), unwritten.join(QLatin1Char('\n'))),
             QStringLiteral("Save Error"), fw::Prompt::Icon::Warning);
    m_saved = true;
    return false;
}

int CAVIDoc::AutoSaveVideoAndData(const QString& base, bool range, int from, int to, bool asSequence, bool cameraDigits)
{
    CAVIView* view = saveView();
    FrameLink* link = view ? view->frameLink() : nullptr;
    if (!view || !link)
        return 3;
    const int zero = view->zeroFrame();
    const std::optional<FrameRange> inVideo = videosave::AutoSaveFrames(range, from, to, zero, view->frameCount());
    if (!inVideo) {
        // Nothing of the recording would be saved, yet the save would count as done.
        show(QStringLiteral("The save range [%1, %2] holds no frame of the recording, which has the frames [%3, %4].")
                 .arg(std::min(from, to))
                 .arg(std::max(from, to))
                 .arg(-zero)
                 .arg(view->frameCount() - 1 - zero),
             kTavro, fw::Prompt::Icon::Warning);
        return 3;
    }
    const FrameRange frames = *inVideo;
    rangeSaved = range;
    rangeStart = range ? frames.first - zero : 0;

    const SaveFormat type = asSequence ? SaveFormat::Bitmaps : SaveFormat::Avi;
    const int64_t estimate = view->EstimateSaveSize(int(type), frames.count());
    if (!link->checkDiskSpace(estimate / 1024, GetDirectoryFromPath(base), false))
        return 2;

    const StreamRef source = saveSource(*view);
    if (!source)
        return 3;
    DecimationForSave decimation(source.get(), frames, range);
    const bool processing =
        link->beginProcessing(QStringLiteral("Saving in Progress"), QStringLiteral("Please wait..."));
    const auto progress = [link](int percent) { return link->stepProcessing(percent); };
    setSaving(true);
    HRESULT hr = AVIERR_OK;
    QString videoPath;
    if (asSequence) {
        SequenceExportJob job;
        job.type = SaveFormat::Bitmaps;
        job.prefix = base.endsWith(QLatin1Char('_')) ? base : base + QLatin1Char('_');
        job.stream = source.get();
        job.first = frames.first;
        job.last = frames.last;
        job.progress = progress;
        // Numbered as wide as the camera's frame count, so the files of every recording of a camera
        // sort alike; a video without a camera numbers as wide as the range.
        if (const CameraMemoryLink* camera = view->cameraMemory(); cameraDigits && camera && camera->hasCamera())
            job.digits = int(QString::number(camera->recordedFrameCount()).size());
        // The download saves under the same names again after each Engage: an earlier, longer
        // sequence of the name goes once this one is complete, or its frames would join it.
        job.replaces = videosave::ExistingSequenceFiles(job.prefix, QStringLiteral(".bmp"));
        hr = m_writer.saveSequence(job, &videoPath);
    } else {
        videoPath = base + QStringLiteral(".avi");
        const StreamRef edit = savedFramesStream(source.get(), frames, view->recordedRate());
        const AVICOMPRESSOPTIONS options = defaultCompression();
        const AVISAVECALLBACK callback = [link](int percent) { return link->stepProcessing(percent) ? 0 : 1; };
        hr = edit ? m_writer.saveAvi(videoPath, callback, edit.get(), &options) : AVIERR_MEMORY;
    }
    setSaving(false);
    if (processing)
        link->endProcessing();
    if (hr != AVIERR_OK)
        return 3;

    // Companions are named from base, as the readers of the saved files look for them.
    const QString named = base + (asSequence ? QStringLiteral(".bmp") : QStringLiteral(".avi"));
    // The recording is only saved with the files beside it: the times, the settings and the data
    // live there, and camera memory holding them is recorded over once the save reports success.
    view->StoreNotesEdits();
    const cp1252::LossRecorder lost;
    ChannelDataLink* data = view->channelData();
    const bool hasData = data && data->dataFrames() > 0;
    // Data notes go with the scans of the data file written below.
    FrameRange saved = frames;
    if (data)
        saved.dataScans = data->frameRangeScans(frames.first, frames.last, zero);
    const bool notesWritten = view->binaryData().WriteBinaryDataFile(base + QStringLiteral(".au3"), saved);
    bool companions = notesWritten;
    // A burst recording keeps its bursts where they were, as the interactive save does.
    companions = WriteConfigFile(view->recordForSave(), named, frames.first, 0, view->saveBurstOffset(frames.first)) &&
                 companions;
    // An earlier recording saved under these names goes whole: its colour coefficients and data,
    // where this one has none, would be read as this one's.
    if (view->cameraMemory() && view->hasColorState() && !view->GetColorDisplay())
        companions = WriteClrFile(base + QStringLiteral(".clr"), view->DecodingRows()) && companions;
    else
        companions = removeCompanion(base + QStringLiteral(".clr")) && companions;
    if (!hasData)
        companions = removeCompanion(base + QStringLiteral(".au2")) && companions;
    const DataFileWrite written = hasData ? data->writeFrameRangeText(base + QStringLiteral(".au2"), frames.first,
                                                                      frames.last, zero)
                                          : DataFileWrite::Written;
    // Too little room has been said already; the next folder may have it.
    if (written == DataFileWrite::NoRoom)
        return 2;
    if (written == DataFileWrite::Failed)
        show(QStringLiteral("Could not open data file"), QStringLiteral("File Error"), fw::Prompt::Icon::Warning);
    if (!companions || written != DataFileWrite::Written)
        return 3;
    m_saved = true;
    fw::sayTextLoss(lost, named);
    if (notesWritten && view->notes().KeptBy(saved, hasData ? saved.dataScans->count : -1))
        view->notes().MarkWritten();
    if (!asSequence) {
        link->addRecentFile(videoPath);
        // This video's own window closes, whichever window is active by now.
        if (fw::ChildFrame* frame = view->parentFrame())
            frame->postClose();
    }
    return 1;
}
