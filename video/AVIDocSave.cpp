// Saving a video: the interactive save behind Save and Save As, and the automatic save at the end
// of a recording, on one road. Nothing is written before every question was answered and the disk
// has room; the video is written under temporary names and takes its own names only when
// complete (an older sequence steps aside just before), and the companions follow only then.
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

// ---- One save road: Save As and the automatic save differ only in who answers its questions ----

// What one save writes and what it finds under its names, decided before any file is touched.
struct VideoSavePlan {
    videosave::SaveNames names;
    FrameRange range;
    bool rangeSave = false;     // "Save frames": decimation numbers frames by their place in the file
    bool dataOfFrames = false;  // the notes and the data file hold the saved frames' scans only
    bool saveData = false;
    bool saveSpreadsheet = false;
    bool rawBayer = false;      // the colour coefficients go beside the frames
    int digits = 0;             // of a sequence; 0: as the frame count
    QStringList oldVideo;       // the AVI or the files of the sequence under the names now
    QStringList oldCompanions;  // files beside them that the readers would take for the saved video's
    bool replacing = false;     // an earlier video goes whole, with what it had beside it
};

// The questions of a save's plan.
class VideoSaveAnswers {
public:
    virtual ~VideoSaveAnswers() = default;
    // Files are under the plan's names (oldVideo, oldCompanions): whether they are replaced. Says
    // why not.
    virtual bool replace(const VideoSavePlan& plan) = 0;
    // An AVI estimated above the size limit is written all the same.
    virtual bool oversizeAvi(int64_t estimate) = 0;
    // The disk check tells the user when there is too little room.
    virtual bool saysNoRoom() const = 0;
    // The processing window is up with other work: the save is refused rather than joining it.
    virtual bool refusedWhileBusy() const = 0;
    // The compression of an AVI made from stream; none ends the save.
    virtual std::optional<AVICOMPRESSOPTIONS> compression(PAVISTREAM stream) = 0;
    // A JPEG sequence's quality; none ends the save.
    virtual std::optional<int> jpegQuality() = 0;
};

// Written, or how far it got.
enum class VideoSaveOutcome { NotSaved, NoRoom, Saved, SavedWithoutSome };

class VideoSaveRoad {
public:
    VideoSaveRoad(CAVIDoc& doc, CAVIView& view, FrameLink& link, VideoSaveAnswers& answers)
        : m_doc(doc), m_view(view), m_link(link), m_answers(answers)
    {
    }
    // The checks and the plan's questions before any file is touched; then the frames, written
    // aside and put in the place of the video they replace; then the companions, and the earlier
    // video's files that nothing took the place of let go. unwritten lists the companions that
    // could not be written (or taken away).
    VideoSaveOutcome run(VideoSavePlan& plan, const QStringList& knownOldSequence);
    // A box of the save runs the event loop, where the window may be closed (the next Record of an
    // automatic download closes its playback); it stays whole until the save returns, but a window
    // closed before its frames were written is saved no further. Whoever chose to save is told so,
    // not left to look for a file that never came.
    bool closed() const
    {
        if (!m_doc.isClosing())
            return false;
        show(QStringLiteral("%1 was closed before it could be saved. Nothing was written.").arg(m_doc.title()), kTavro,
             fw::Prompt::Icon::Warning);
        return true;
    }
    QString savedName;     // the AVI, or the first file of the sequence
    QStringList unwritten;
    bool dataNoRoom = false;
    std::optional<FrameRange> notesSaved;  // the notes written, for their frames and scans
    int dataFileScans = -1;

private:
    bool checks(VideoSavePlan& plan, const QStringList& knownOldSequence);
    // The frames' result; none when the save ended on an answer or a refusal already said.
    std::optional<HRESULT> writeFrames(const VideoSavePlan& plan);
    void writeCompanions(const VideoSavePlan& plan);

    CAVIDoc& m_doc;
    CAVIView& m_view;
    FrameLink& m_link;
    VideoSaveAnswers& m_answers;
};

bool VideoSaveRoad::checks(VideoSavePlan& plan, const QStringList& knownOldSequence)
{
    const videosave::SaveNames& names = plan.names;
    const int frames = m_view.frameCount();
    if (names.isSequence()) {
        plan.oldVideo = videosave::ExistingSequenceFiles(names.prefix, names.extension);
        for (const QString& f : knownOldSequence)
            if (!plan.oldVideo.contains(f))
                plan.oldVideo << f;
    } else if (QFileInfo::exists(names.path)) {
        plan.oldVideo << names.path;
    }
    if (touchesDocument(m_doc.pathName(), names, plan.oldVideo)) {
        show(QStringLiteral("Cannot save over current AVI. Select a different name."), QStringLiteral("Save Error"),
             fw::Prompt::Icon::None);
        return false;
    }
    const FrameRange& range = plan.range;
    if (range.first < 0 || range.last >= frames || range.first > range.last) {
        show(QStringLiteral("Start and end frame numbers out of range."), kTavro, fw::Prompt::Icon::Warning);
        return false;
    }
    // The whole video saved so writes what the video's own files hold; other frames would not.
    const bool shares = sharesCompanions(m_doc.pathName(), names);
    const bool otherFrames = range.first != 0 || range.last != frames - 1 || range.skip > 0;
    if (otherFrames && shares) {
        show(QStringLiteral("The files saved with the video would replace those of the current video. Select a "
                            "different name."),
             QStringLiteral("Save Error"), fw::Prompt::Icon::Warning);
        return false;
    }
    if (!shares)
        for (const char* ext : {"cfg", "au3", "au2", "clr", "evt", "cih", "xlsx"})
            if (const QString found = FindCompanionFile(names.companion(QString::fromLatin1(ext))); !found.isEmpty())
                plan.oldCompanions << found;
    plan.replacing = !shares && !plan.oldVideo.isEmpty();
    if ((!plan.oldVideo.isEmpty() || !plan.oldCompanions.isEmpty()) && (!m_answers.replace(plan) || closed()))
        return false;
    return true;
}

std::optional<HRESULT> VideoSaveRoad::writeFrames(const VideoSavePlan& plan)
{
    const videosave::SaveNames& names = plan.names;
    const StreamRef source = saveSource(m_view);
    if (!source || closed())
        return std::nullopt;
    DecimationForSave decimation(source.get(), plan.range, plan.rangeSave);
    const auto begin = [this] {
        if (m_link.beginProcessing(QStringLiteral("Saving in Progress"), QStringLiteral("Please wait...")))
            return std::optional(true);
        if (!m_answers.refusedWhileBusy())
            return std::optional(false);
        fw::prompt().message(QStringLiteral("Please wait until previous task is finished."));
        return std::optional<bool>();
    };
    savedName = names.path;
    if (names.isSequence()) {
        const std::optional<bool> processing = begin();
        if (!processing)
            return std::nullopt;
        // From here until the frames are written the window refuses to close.
        m_doc.setSaving(true);
        SequenceExportJob job;
        job.type = names.type;
        job.prefix = names.prefix;
        job.stream = source.get();
        job.first = plan.range.first;
        job.last = plan.range.last;
        job.skip = plan.range.skip;
        job.digits = plan.digits;
        job.progress = [this](int percent) { return m_link.stepProcessing(percent); };
        job.askQuality = [this] { return m_answers.jpegQuality(); };
        job.replaces = plan.oldVideo;
        const HRESULT hr = m_doc.m_writer.saveSequence(job, &savedName);
        m_doc.setSaving(false);
        if (*processing)
            m_link.endProcessing();
        return hr;
    }
    StreamRef edit = savedFramesStream(source.get(), plan.range, m_view.recordedRate());
    if (!edit)
        return AVIERR_MEMORY;
    const std::optional<AVICOMPRESSOPTIONS> options = m_answers.compression(edit.get());
    if (!options || closed())
        return std::nullopt;
    const std::optional<bool> processing = begin();
    if (!processing)
        return std::nullopt;
    m_view.setEnabled(false);
    m_doc.setSaving(true);
    const AVISAVECALLBACK callback = [this](int percent) { return m_link.stepProcessing(percent) ? 0 : 1; };
    const HRESULT hr = m_doc.m_writer.saveAvi(names.path, callback, edit.get(), &*options);
    edit.reset();
    if (*processing)
        m_link.endProcessing();
    m_view.setEnabled(true);
    m_doc.setSaving(false);
    return hr;
}

VideoSaveOutcome VideoSaveRoad::run(VideoSavePlan& plan, const QStringList& knownOldSequence)
{
    if (!checks(plan, knownOldSequence))
        return VideoSaveOutcome::NotSaved;
    const int64_t estimate = m_view.EstimateSaveSize(int(plan.names.type), plan.range.count());
    if (plan.names.type == SaveFormat::Avi && estimate > videosave::kAviSizeLimit &&
        (!m_answers.oversizeAvi(estimate) || closed()))
        return VideoSaveOutcome::NotSaved;
    // The disk that receives the files, not the current one.
    if (!m_link.checkDiskSpace(estimate / 1024, GetDirectoryFromPath(plan.names.path), m_answers.saysNoRoom()))
        return VideoSaveOutcome::NoRoom;
    if (closed())
        return VideoSaveOutcome::NotSaved;
    const std::optional<HRESULT> hr = writeFrames(plan);
    if (!hr)
        return VideoSaveOutcome::NotSaved;
    if (*hr != AVIERR_OK) {
        if (*hr == AVIERR_USERABORT) {
            show(QStringLiteral("File save operation cancelled."), kTavro, fw::Prompt::Icon::Information);
        } else {
            show((plan.names.isSequence() ? QStringLiteral("Error saving video to files ")
                                          : QStringLiteral("Error saving video to file ")) +
                     plan.names.pattern(),
                 kTavro, fw::Prompt::Icon::Warning);
        }
        return VideoSaveOutcome::NotSaved;
    }
    writeCompanions(plan);
    return unwritten.isEmpty() ? VideoSaveOutcome::Saved : VideoSaveOutcome::SavedWithoutSome;
}

void VideoSaveRoad::writeCompanions(const VideoSavePlan& plan)
{
    // Companions, only now that the video is complete, and all of them: a window closed under one
    // of their boxes keeps its data until the save returns. Each that cannot be written has said
    // why in its own box; the caller names every one, so that no video stays without them unseen.
    // One that is not written takes the earlier video's file of its name with it: read beside the
    // new frames, that would describe another recording.
    const videosave::SaveNames& names = plan.names;
    const FrameRange& range = plan.range;
    const int zero = m_view.zeroFrame();
    const auto written = [&](bool ok, const QString& path) {
        if (ok)
            return;
        unwritten << QDir::toNativeSeparators(path);
        if (plan.replacing)
            removeCompanion(path);
    };
    const auto remove = [&](const QString& ext) {
        if (!removeCompanion(names.companion(ext)))
            unwritten << QDir::toNativeSeparators(names.companion(ext));
    };
    ChannelDataLink* data = m_view.channelData();
    const bool hasData = data && data->dataFrames() > 0;
    if (range.skip == 0) {
        m_view.StoreNotesEdits();
        // Data notes go with the scans of the data file saved beside the video.
        FrameRange saved(range.first, range.last, 0);
        if (data && plan.dataOfFrames)
            saved.dataScans = data->frameRangeScans(range.first, range.last, zero);
        const QString au3 = names.companion(QStringLiteral("au3"));
        const bool notesWritten = m_view.binaryData().WriteBinaryDataFile(au3, saved);
        written(notesWritten, au3);
        if (notesWritten)
            notesSaved = saved;
    }
    const QString cfgName = names.isSequence() ? names.base + names.extension : names.path;
    written(m_doc.WriteConfigFile(m_view.recordForSave(), cfgName, range.first, range.skip,
                                  m_view.saveBurstOffset(range.first)),
            SaveConfigPath(cfgName, m_doc.pathName()));
    if (plan.rawBayer) {
        const QString clr = names.companion(QStringLiteral("clr"));
        written(WriteClrFile(clr, m_view.DecodingRows()), clr);
    } else if (plan.replacing) {
        remove(QStringLiteral("clr"));
    }
    // A record without exposure is read as missing, and the other recorder's header of the old
    // video, when there is one, would be read in its place.
    if (plan.replacing && range.skip > 0)
        remove(QStringLiteral("au3"));
    if (plan.replacing && m_view.recordForSave().ExposureNs == -1)
        for (const QString& ext : {QStringLiteral("evt"), QStringLiteral("cih")})
            remove(ext);
    const bool writeData = range.skip == 0 && plan.saveData && hasData;
    if (plan.replacing && !writeData)
        remove(QStringLiteral("au2"));
    if (writeData) {
        const QString au2 = names.companion(QStringLiteral("au2"));
        const DataFileWrite result = plan.dataOfFrames ? data->writeFrameRangeText(au2, range.first, range.last, zero)
                                                       : data->writeText(au2);
        // Too little room has been said already.
        if (result == DataFileWrite::Failed)
            show(QStringLiteral("Could not open data file"), QStringLiteral("File Error"), fw::Prompt::Icon::Warning);
        dataNoRoom = result == DataFileWrite::NoRoom;
        written(result == DataFileWrite::Written, au2);
        if (result == DataFileWrite::Written)
            dataFileScans = plan.dataOfFrames ? data->frameRangeScans(range.first, range.last, zero).count
                                              : data->totalScans();
    }
    // Closing asks about the notes until a save took every one where its reader finds it.
    if (notesSaved && m_view.notes().KeptBy(*notesSaved, dataFileScans))
        m_view.notes().MarkWritten();
    SpreadsheetLink* sheet = m_view.spreadsheet();
    if (range.skip == 0 && plan.saveSpreadsheet && sheet && sheet->available()) {
        // The saved video's own rows, scaled as "Scale data using units" says; the open analysis
        // stays the source's.
        const QString xlsx = names.companion(QStringLiteral("xlsx"));
        const bool sheetWritten = sheet->saveCopy(xlsx, range.first, range.last, m_link.scaleDataUsingUnits());
        // The recent files name only what File Open will find.
        if (sheetWritten)
            m_link.addRecentFile(xlsx);
        written(sheetWritten, xlsx);
    }
}

namespace {

// Save As: the user answered in the save dialog, and answers the boxes of the save.
class UserAnswers final : public VideoSaveAnswers {
public:
    UserAnswers(SaveVideoAsker& asker, FrameLink& link) : m_asker(asker), m_link(link) {}
    // The dialog asked before it closed.
    bool replace(const VideoSavePlan&) override { return true; }
    bool oversizeAvi(int64_t estimate) override { return videosave::ConfirmAviSize(estimate); }
    bool saysNoRoom() const override { return true; }
    bool refusedWhileBusy() const override { return true; }
    std::optional<AVICOMPRESSOPTIONS> compression(PAVISTREAM stream) override
    {
        return m_asker.askCompression(stream, defaultCompression());
    }
    std::optional<int> jpegQuality() override
    {
        return m_link.askNumber(QStringLiteral("JPEG Quality"),
                                QStringLiteral("Select JPEG quality.\nNOTE: JPEG is a lossy image format."), 1, 100, 75);
    }

private:
    SaveVideoAsker& m_asker;
    FrameLink& m_link;
};

// The automatic download: nobody is there to answer, so nothing is written over and nothing waits.
class UnattendedAnswers final : public VideoSaveAnswers {
public:
    bool replace(const VideoSavePlan& plan) override
    {
        const QString there = plan.oldVideo.isEmpty() ? plan.oldCompanions.front() : plan.oldVideo.front();
        show(QStringLiteral("%1 is already there: the recording was not saved over it.")
                 .arg(QDir::toNativeSeparators(there)),
             kTavro, fw::Prompt::Icon::Warning);
        return false;
    }
    // Activate checked the size of the AVI the recording makes.
    bool oversizeAvi(int64_t) override { return true; }
    // The next folder may have room.
    bool saysNoRoom() const override { return false; }
    bool refusedWhileBusy() const override { return false; }
    std::optional<AVICOMPRESSOPTIONS> compression(PAVISTREAM) override { return defaultCompression(); }
    std::optional<int> jpegQuality() override { return std::nullopt; }  // bitmaps only
};

} // namespace

bool CAVIDoc::DoSave(const QString&, bool)
{
    CAVIView* view = saveView();
    FrameLink* link = view ? view->frameLink() : nullptr;
    if (!view || !link)
        return false;
    std::unique_ptr<SaveVideoAsker> own;
    SaveVideoAsker* asker = m_asker;
    if (!asker) {
        own = MakeProgramSaveAsker(*link, link->frameWindow());
        asker = own.get();
    }
    UserAnswers answers(*asker, *link);
    VideoSaveRoad road(*this, *view, *link, answers);
    if (road.closed())
        return false;

    SaveVideoQuestion q;
    q.title = QStringLiteral("Save Video and Data");
    q.filter = QStringLiteral(" (*.avi) AVI File|*.avi| (*.bmp) Bitmap Sequence|*.bmp| (*.tif) TIFF Sequence|*.tif| "
                              "(*.jpg) JPEG Sequence|*.jpg||");
    q.fileName = videosave::InitialSaveName(GetBaseTitle());
    // A save of a video starts beside it, not wherever the program was started.
    if (!pathName().isEmpty())
        q.fileName = QFileInfo(pathName()).dir().filePath(q.fileName);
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
    if (!chosen || road.closed())
        return false;
    const SaveVideoChoice& c = *chosen;

    ColourOutputForSave colour(view, q.bayerOffered);
    colour.set(!c.saveBayer);

    VideoSavePlan plan;
    plan.names = videosave::PlanNames(c.path, c.type);
    const int skip = c.skipBox ? std::max(c.skipCount, 0) : 0;
    plan.range = videosave::SavedFrames({c.rangeFrames, c.rangeFrom, c.rangeTo, skip}, zero, frames);
    plan.rangeSave = c.rangeFrames;
    plan.dataOfFrames = c.rangeFrames;
    plan.saveData = c.saveData;
    plan.saveSpreadsheet = c.saveSpreadsheet;
    plan.rawBayer = q.bayerOffered && c.saveBayer;
    if (c.rangeFrames) {
        rangeSaved = true;
        rangeStart = plan.range.first;
    }
    const cp1252::LossRecorder lost;
    const VideoSaveOutcome outcome = road.run(plan, c.oldSequenceFiles);
    if (outcome != VideoSaveOutcome::Saved && outcome != VideoSaveOutcome::SavedWithoutSome)
        return false;
    link->addRecentFile(road.savedName);
    // Texts its 8-bit files hold only with '?' are said once the save is done.
    fw::sayTextLoss(lost, road.savedName);
    if (outcome == VideoSaveOutcome::SavedWithoutSome)
        show(QStringLiteral("%1 was saved, but these files that go with it were not written:\n%2")
                 .arg(QDir::toNativeSeparators(road.savedName), road.unwritten.join(QLatin1Char('\n'))),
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
    rangeSaved = range;
    rangeStart = range ? inVideo->first - zero : 0;

    VideoSavePlan plan;
    plan.names = videosave::PlanNames(base + (asSequence ? QStringLiteral(".bmp") : QStringLiteral(".avi")),
                                      asSequence ? SaveFormat::Bitmaps : SaveFormat::Avi);
    // Names from base as given, ".avi" typed in it or not.
    plan.names.base = base;
    if (asSequence)
        plan.names.prefix = base.endsWith(QLatin1Char('_')) ? base : base + QLatin1Char('_');
    plan.range = *inVideo;
    plan.rangeSave = range;
    // The recording's data and notes are its saved frames'.
    plan.dataOfFrames = true;
    plan.saveData = true;
    plan.rawBayer = view->cameraMemory() && view->hasColorState() && !view->GetColorDisplay();
    // Numbered as wide as the camera's frame count, so the files of every recording of a camera
    // sort alike; a video without a camera numbers as wide as the range.
    if (const CameraMemoryLink* camera = view->cameraMemory(); cameraDigits && camera && camera->hasCamera())
        plan.digits = videosave::SequenceDigits(camera->cameraFrameCount());
    UnattendedAnswers answers;
    VideoSaveRoad road(*this, *view, *link, answers);
    const cp1252::LossRecorder lost;
    const VideoSaveOutcome outcome = road.run(plan, {});
    // The recording is only saved with the files beside it: the times, the settings and the data
    // live there, and camera memory holding them is recorded over once the save reports success.
    // Too little room for the data file has been said; the next folder may have it.
    if (outcome == VideoSaveOutcome::NoRoom || road.dataNoRoom)
        return 2;
    if (outcome != VideoSaveOutcome::Saved)
        return 3;
    m_saved = true;
    fw::sayTextLoss(lost, plan.names.isSequence() ? plan.names.base + plan.names.extension : plan.names.path);
    if (!asSequence) {
        link->addRecentFile(road.savedName);
        // This video's own window closes, whichever window is active by now.
        if (fw::ChildFrame* frame = view->parentFrame())
            frame->postClose();
    }
    return 1;
}
