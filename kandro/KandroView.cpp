/*
 * Runs one camera for the window: connecting it, arming Auto-Download, following its trigger and
 * recording events, saving each finished recording and painting the live picture. The flags
 * m_engaged, m_triggered, m_disengaging and m_saving gate every step, and m_counter numbers the
 * recordings. The cycle is ConnectCamera, then EngageAutoDownload and ArmAutoDownload into record
 * mode, then a trigger, then recordingDone, which switches to playback and starts
 * SaveCompletedRecording. OnSaveFinished ends the cycle and arms the camera again while still
 * engaged. Camera notifications come through queued signals connected with this view as context,
 * so every handler runs on the GUI thread.
 */
#include "kandro/KandroView.h"

#include "kandro/AutoDownload.h"
#include "kandro/Dialogs.h"
#include "kandro/Kandro.h"
#include "kandro/KandroTexts.h"
#include "platform/avi/AviFile.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/SettingsKeys.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"
#include "video/CameraMemoryStream.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QSettings>
#include <QTimer>

namespace kandro {

namespace {

namespace k = fw::keys::Kandro;

// Joins the settings group and the key with a slash, so QSettings files every value of this view
// under one group.
QString stored(const char* key) { return QStringLiteral("%1/%2").arg(QLatin1String(k::Group), QLatin1String(key)); }

} // namespace

CKandroView::CKandroView(KandroFrameLink* frame, QWidget* parent, Clock& clock)
    : QWidget(parent), m_frame(frame), m_clock(clock)
{
    // The ticker only polls. GoLiveAfterPause compares the clock with a deadline, so the pause
    // lasts by clock time and not by a count of ticks.
    m_pauseTicker.setInterval(10);
    connect(&m_pauseTicker, &QTimer::timeout, this, &CKandroView::GoLiveAfterPause);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
    LoadSettings();
    // Progress from the document's save reaches the box only while one exists. The box is made
    // lazily by the first save.
    connect(&m_doc, &CKandroDoc::progress, this, [this](int percent) {
        if (m_progress)
            m_progress->Step(percent);
    });
    connect(&m_doc, &CKandroDoc::finished, this, &CKandroView::OnSaveFinished);
}

CKandroView::~CKandroView()
{
    // The save is cancelled and waited for before the stream it was given and the camera behind
    // that stream are released.
    m_doc.cancel();
    m_doc.wait();
    if (m_stream)
        m_stream->Release();
    m_camera.reset();
    SaveSettings();
}

CCameraAbstract* CKandroView::camera() const { return m_camera.get(); }

void CKandroView::LoadSettings()
{
    QSettings s;
    // Defaults on a first run: empty folder and prefix, range mode 0, and start and end of -1.
    m_folder = s.value(stored(k::DestinationFolder), QString()).toString();
    m_prefix = s.value(stored(k::FilePrefix), QString()).toString();
    m_rangeMode = s.value(stored(k::SaveRange), 0).toInt();
    m_rangeStart = s.value(stored(k::SaveStart), -1).toInt();
    m_rangeEnd = s.value(stored(k::SaveEnd), -1).toInt();
}

void CKandroView::SaveSettings() const
{
    QSettings s;
    s.setValue(stored(k::DestinationFolder), m_folder);
    s.setValue(stored(k::FilePrefix), m_prefix);
    s.setValue(stored(k::SaveRange), m_rangeMode);
    s.setValue(stored(k::SaveStart), m_rangeStart);
    s.setValue(stored(k::SaveEnd), m_rangeEnd);
}

void CKandroView::ConnectCamera()
{
    // Replacing a connected camera needs a Yes. After a Yes the old camera, its last live picture
    // and the frame's view of it are dropped before the picker opens.
    if (m_camera) {
        if (!fw::prompt().askYesNo(QStringLiteral("A camera is currently connected.  Disconnect from the current camera?"),
                                   kandro::kCaption))
            return;
        m_camera.reset();
        m_live = QImage();
        m_frame->CameraChanged();
    }
    m_engaged = false;
    m_triggered = false;
    const int pick = m_frame->PickCamera();
    // A picker result of -2 marks the connect as failed without a message.
    if (pick == -2) {
        // The user closed the picker: as the library's own cancel, nothing is said.
        m_connectFailed = true;
        return;
    }
    SornSetPickedCamera(pick);
    m_camera = std::make_unique<CKandro>();
    // Connect and then Initialize: each failure shows its message, marks the connect failed and
    // drops the camera object, so m_camera is set only for a working camera.
    if (m_camera->Connect(this) != kCameraOk) {
        fw::prompt().message(QStringLiteral("Unable to connect to camera."));
        m_connectFailed = true;
        m_camera.reset();
        return;
    }
    if (m_camera->Initialize(0) != kCameraOk) {
        fw::prompt().message(QStringLiteral("Error initializing camera."));
        m_connectFailed = true;
        m_camera.reset();
        return;
    }
    // Each live frame replaces the stored picture and asks for a repaint. The camera may have no
    // live thread, and then nothing is connected.
    if (auto* live = m_camera->liveThread())
        connect(live->publisher(), &LivePublisher::frame, this, [this](const QImage& image) {
            m_live = image;
            update();
        });
    connect(m_camera->events(), &KandroEvents::triggered, this, &CKandroView::OnCameraTriggered);
    connect(m_camera->events(), &KandroEvents::recordingDone, this, &CKandroView::OnRecordingDone);
    // Trigger jobs go to OnTriggerSent. For a dark-frame job, result 1 means no frames came, any
    // other nonzero result means the file was not written, and 0 passes silently.
    connect(m_camera->events(), &KandroEvents::jobDone, this, [this](int job, int result) {
        if (job != CKandro::kJobDarkFrame)
            return OnTriggerSent(result);
        emit darkFrameSaved(result);
        // A dark frame not taken, or not kept, is said: the next connect would load another one.
        if (result == 1)
            fw::prompt().warn(QStringLiteral("The camera gave no frames.  No dark frame was taken."), kandro::kCaption);
        else if (result != 0)
            fw::prompt().warn(QStringLiteral("The dark frame could not be saved to %1.\nIt is used until the camera "
                                             "is connected again.")
                                  .arg(m_camera ? m_camera->darkFrameFile() : QString()),
                              kandro::kCaption);
    });
    // The view's own wrappers are used so each value read is also cached in this view.
    // GetImageSize also resets zoom and pan for the new size.
    GetRecordRate(&m_rate);
    GetImageSize(&m_width, &m_height);
    GetShutter(&m_shutter);
    GetTriggerPosition(&m_triggerPercent);
    m_camera->IsColor(&m_colour);
    m_camera->SetLiveFitToWindow(true);
    m_camera->SetMode(kModeLive, 0, 0, nullptr);
    m_connectFailed = false;
    m_frame->CameraChanged();
    m_frame->SetPanelAddress(m_camera->ipAddress());
    update();
}

void CKandroView::EngageAutoDownload()
{
    if (!m_camera || m_disengaging)
        return;
    // A nonempty refusal text means the folder, prefix, type or range may not be used. It is shown
    // and nothing is armed.
    const QString refusal = EngageRefusal(m_folder, m_prefix, m_saveType, m_rangeMode, m_rangeStart, m_rangeEnd);
    if (!refusal.isEmpty()) {
        fw::prompt().info(refusal, kandro::kCaption);
        return;
    }
    ArmAutoDownload();
}

void CKandroView::ArmAutoDownload()
{
    // The flags first: the commands' states are read from them (Trigger enabled again).
    m_engaged = true;
    m_triggered = false;
    m_frame->UpdateState(true, true, false, false);
    // Record mode is asked for with live pictures kept on during recording. Only a kCameraOk
    // answer leaves the view engaged.
    int live = 1;
    if (m_camera->SetMode(kModeRecord, 0, 0, &live) == kCameraOk)
        return;
    // Nothing would be recorded: not shown as recording.
    m_engaged = false;
    m_frame->UpdateState(true, false, false, false);
    fw::prompt().warn(QStringLiteral("The camera does not answer.  Auto-Download is not engaged."), kandro::kCaption);
}

void CKandroView::DisengageAutoDownload()
{
    if (!m_camera || m_disengaging)
        return;
    // The camera goes idle at once. Live mode comes only after the pause, in GoLiveAfterPause.
    m_camera->SetMode(kModeIdle, 0, 0, nullptr);
    // A disengage ends a test: a test's recording ending meanwhile is not shown, and the next
    // engaged recording is a real one, to be saved.
    m_camera->testTrigger = false;
    // The camera is given half a second in idle before it goes live; the window keeps answering.
    // Nothing is triggered or saved meanwhile: live, the camera records over its memory.
    m_disengaging = true;
    // Remembers which camera was paused: if it is replaced within the half second, the new one is
    // not switched to live by this pause.
    m_pausedCamera = m_camera.get();
    m_liveAtNs = m_clock.steadyNs() + 500'000'000;
    m_pauseTicker.start();
}

void CKandroView::GoLiveAfterPause()
{
    // Ticks before the deadline do nothing. For example, a deadline 500 ms away lets about fifty
    // 10 ms ticks pass.
    if (m_clock.steadyNs() < m_liveAtNs)
        return;
    // The ticker stops and the pause ends even when the camera is gone, so Engage and Disengage
    // work again.
    m_pauseTicker.stop();
    m_disengaging = false;
    if (!m_camera || m_camera.get() != m_pausedCamera)
        return;
    m_engaged = false;
    m_triggered = false;
    const bool live = m_camera->SetMode(kModeLive, 0, 0, nullptr) == kCameraOk;
    m_frame->UpdateState(true, false, false, false);
    emit disengaged();
    if (!live)
        fw::prompt().warn(QStringLiteral("The camera does not answer."), kandro::kCaption);
}

void CKandroView::TriggerCamera()
{
    // One trigger per armed recording, and none while engaged is off or during the pause.
    if (!m_camera || !m_engaged || m_triggered || m_disengaging)
        return;
    // The library waits for the camera to take the trigger: that runs off this thread.
    if (m_camera->StartJob(CKandro::kJobTrigger))
        m_triggered = true;
}

void CKandroView::OnTriggerSent(int result)
{
    // Only a failed trigger changes state. The Trigger command is enabled again unless the
    // camera's trigger state already reads 1, and only while still engaged and not pausing.
    if (result != kCameraOk && m_camera) {
        // A test's trigger that did not go out leaves the next recording a real one, to be saved.
        m_camera->testTrigger = false;
        if (m_triggered && m_camera->triggerState() != 1) {
            m_triggered = false;
            if (m_engaged && !m_disengaging)
                m_frame->UpdateState(true, true, false, false);
        }
    }
    // Listeners hear the result before the modal warning, which would otherwise hold it back until
    // dismissed.
    emit triggerSent(result);
    if (result != kCameraOk && m_camera)
        fw::prompt().warn(QStringLiteral("The camera did not take the trigger."), kandro::kCaption);
}

void CKandroView::OnCameraTriggered()
{
    // A trigger event arriving during the disengage pause is ignored, so the pause is not shown as
    // triggered.
    if (m_disengaging)
        return;
    m_triggered = true;
    m_frame->UpdateState(true, true, true, false);
}

void CKandroView::OnRecordingDone()
{
    // m_saving keeps a second recordingDone from starting another save while one runs.
    if (!m_engaged || !m_camera || m_saving || m_disengaging)
        return;
    // Playback mode comes before the frames are counted and read.
    m_camera->SetMode(kModePlayback, 0, 0, nullptr);
    SaveCompletedRecording();
}

void CKandroView::ShowTriggerFrame()
{
    // A first GetFrame with no buffer only asks for the size. The buffer is then sized from it,
    // and a negative size gives an empty buffer and no picture.
    int first = 0, size = 0;
    m_camera->GetFirstFrame(&first);
    m_camera->GetFrame(first, &size, nullptr);
    std::vector<unsigned char> bits(std::size_t(std::max(size, 0)));
    if (size > 0 && m_camera->GetFrame(first, &size, bits.data()) == kCameraOk)
        m_triggerFrame = LiveFrameImage(bits.data(), m_width, m_height, m_colour ? 24 : 8);
    else
        m_triggerFrame = QImage();
    m_showTriggerFrame = true;
    update();
    // The box is modal: the trigger frame stays on screen until OK, then the view returns to live
    // and the next recording counts as real.
    fw::prompt().info(QStringLiteral("Camera triggered properly.  The trigger frame is currently being displayed in "
                                     "the main window.\n\nClick on OK to resume normal auto-download operations."),
                      kandro::kCaption);
    m_showTriggerFrame = false;
    m_camera->testTrigger = false;
    update();
}

void CKandroView::SaveCompletedRecording()
{
    if (!m_engaged || !m_camera || m_disengaging)
        return;
    m_frame->UpdateState(true, true, true, true);
    // A test trigger's recording is shown, not saved, and the camera is armed again at once.
    if (m_camera->testTrigger) {
        ShowTriggerFrame();
        ArmAutoDownload();
        return;
    }
    const bool pictures = m_saveType == kSaveBmp || m_saveType == kSaveTif;
    const QString path = RecordingFileName(m_folder, m_prefix, m_counter,
                                           pictures ? QStringLiteral("_*") + m_extension : m_extension);
    int count = 0, first = 0;
    m_camera->GetFrameCount(&count);
    m_camera->GetFirstFrame(&first);
    // The first frame is kept inside 0 to count. For example, first 120 with count 100 becomes
    // 100, and a negative first becomes 0.
    first = std::clamp(first, 0, std::max(count, 0));
    // Nothing to save, or nothing that may be saved: the camera is armed again at once, so the
    // view never stays stuck on "SAVING".
    auto rearm = [this](const QString& text, const QString& caption, bool warn) {
        if (warn)
            fw::prompt().warn(text, caption);
        else
            fw::prompt().info(text, caption);
        ArmAutoDownload();
    };
    if (count < 1)
        return rearm(QStringLiteral("Empty recording, nothing to save."), kandro::kCaption, false);
    // Range mode 1 asks for the stored start and end. Otherwise the plan is taken from the
    // recording's first frame and count.
    const SaveRange range = PlanSaveRange(m_rangeMode == 1, m_rangeStart, m_rangeEnd, first, count);
    if (!range.valid())
        return rearm(QStringLiteral("Invalid save range."), kandro::kCaption, false);
    m_firstFrame = first;
    m_frameCount = count;
    // For example, 640 x 480 in colour gives 921600 bytes a frame and 307200 in mono.
    m_bytesPerFrame = (long long)m_width * m_height * (m_colour ? 3 : 1);
    // The range is inclusive: start 10 and end 19 save 10 frames.
    const int frames = range.end - range.start + 1;
    const QString folder = QFileInfo(path).absolutePath();
    // The estimate is passed in units of 1024 bytes. Too little space keeps the recording in the
    // camera and offers another folder instead of arming again.
    if (!CheckDiskSpace(EstimateSaveBytes(m_saveType, frames) / 1024, folder))
        return OfferAnotherFolder(QStringLiteral("Insufficient Disk Space."), QStringLiteral("Error"));
    if (m_doc.saving())
        return rearm(QStringLiteral("Please wait until previous task is finished."), kandro::kCaption, false);

    // The link reads camera memory from range.start. zeroFrame is the trigger frame's place among
    // the saved frames: first 50 with start 40 gives 10.
    auto link = MakeCameraMemoryLink(m_camera.get(), range.start, m_rate, m_width, m_height, m_colour != 0, frames);
    m_stream = CreateLiveCameraMemoryStream(link, frames, m_rate, m_width, m_height, m_colour != 0);
    SaveJob job;
    job.path = path;
    job.type = m_saveType;
    job.stream = m_stream;
    job.zeroFrame = first - range.start;
    job.rate = m_rate;
    job.triggerPercent = m_triggerPercent;
    job.shutterNs = m_shutter;
    // Set before the box opens, so CanClose and OnRecordingDone already see a save in progress.
    m_saving = true;
    m_savingPath = path;
    if (!m_progress) {
        m_progress = new CProgressDlg(window());
        // The box is made once and reused. Its cancel goes to the document's save; picture
        // sequences check cancelled() between frames instead.
        connect(m_progress, &CProgressDlg::cancelRequested, this, [this] { m_doc.cancel(); });
    }
    // One box: what is saved where, and how far it has come.
    m_progress->Open(QStringLiteral("Saving in Progress"), QStringLiteral("Saving: ") + path);
    m_frame->UpdateState(true, true, true, true);  // every command waits for the save
    update();
    // Picture sequences are written on this thread, with events handled between frames. The
    // callback returns false to stop once the box is cancelled.
    if (pictures) {
        // The picture writers report on the GUI thread: the save runs here, the progress window
        // kept answering between frames.
        QString firstName;
        const SaveOutcome outcome = WritePictureSequence(
            job, RecordingFileName(m_folder, m_prefix, m_counter, QStringLiteral("_")),
            [this](int percent) {
                if (m_progress)
                    m_progress->Step(percent);
                QCoreApplication::processEvents();
                return !(m_progress && m_progress->cancelled());
            },
            &firstName);
        // After a saved sequence the message names the first file written instead of the pattern
        // with "_*".
        if (outcome == SaveOutcome::Saved)
            m_savingPath = firstName;
        OnSaveFinished(int(outcome));
        return;
    }
    // Other types save on the document's side, and its finished signal calls OnSaveFinished.
    m_doc.SaveRecording(job);
}

void CKandroView::OnSaveFinished(int outcome)
{
    // Waits for the document's work to end before the stream it reads is released.
    m_doc.wait();
    if (m_progress)
        m_progress->hide();
    if (m_stream) {
        m_stream->Release();
        m_stream = nullptr;
    }
    const auto result = SaveOutcome(outcome);
    if (result == SaveOutcome::Saved)
        m_lastSaved = m_savingPath;
    m_saving = false;
    update();
    const QString text = SaveOutcomeMessage(result, m_savingPath);
    // After a write or read failure while still engaged, the counter is not advanced and the
    // camera is not armed here. The offer that follows decides.
    const bool writeFailed = result == SaveOutcome::WriteFailed || result == SaveOutcome::CreateFailed
                             || result == SaveOutcome::ConfigFailed || result == SaveOutcome::FailedShown;
    if ((writeFailed || result == SaveOutcome::ReadFailed) && m_engaged && m_camera) {
        // The recording is still in the camera: it keeps its number until it is saved or let go.
        emit saveFinished(outcome);
        if (result == SaveOutcome::ReadFailed)
            OfferAnotherTry(text);
        else
            OfferAnotherFolder(text, kandro::kCaption);
        return;
    }
    // Reached for saved, cancelled and empty outcomes and for failures after disengage. Each of
    // them uses up a number.
    ++m_counter;  // the next recording gets the next number, saved or not
    if (!text.isEmpty()) {
        // Cancel is told as information, a file not created as an error, and anything else as a
        // warning.
        if (result == SaveOutcome::Cancelled)
            fw::prompt().info(text, kandro::kCaption);
        else if (result == SaveOutcome::CreateFailed)
            fw::prompt().show(text, kandro::kCaption, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Error);
        else
            fw::prompt().warn(text, kandro::kCaption);
    }
    if (m_engaged && m_camera)
        ArmAutoDownload();
    emit saveFinished(outcome);
}

void CKandroView::OfferAnotherFolder(const QString& reason, const QString& caption)
{
    const QString question = QStringLiteral("The recording is kept in the camera.  Save it to another folder?\n"
                                            "(No lets the recording go.)");
    // Asks until the user answers No or picks a usable folder.
    for (;;) {
        const fw::Answer answer =
            fw::prompt().show(reason.isEmpty() ? question : reason + QStringLiteral("\n\n") + question, caption,
                              fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning);
        // The question is modal, so the camera may have been dropped or disengaged meanwhile. Then
        // nothing more is done.
        if (!m_camera || !m_engaged)
            return;
        // No lets the recording go: its number is used up and the camera is armed again.
        if (answer != fw::Answer::Yes) {
            ++m_counter;
            ArmAutoDownload();
            return;
        }
        const QString folder = m_frame->PickFolder(m_folder);
        if (folder.isEmpty())
            continue;  // no folder chosen: asked again
        // Later recordings go there too: it gets Engage's check, so no earlier session's files
        // are written over.
        const QString refusal = EngageRefusal(folder, m_prefix, m_saveType, m_rangeMode, m_rangeStart, m_rangeEnd);
        if (!refusal.isEmpty()) {
            fw::prompt().info(refusal, kandro::kCaption);
            continue;
        }
        m_folder = folder;
        m_frame->ShowDestinationFolder(folder);
        // The save is tried again from the start with the new folder.
        SaveCompletedRecording();
        return;
    }
}

void CKandroView::OfferAnotherTry(const QString& reason)
{
    const fw::Answer answer = fw::prompt().show(
        reason + QStringLiteral("\n\nThe recording is kept in the camera.  Try to save it again?\n(No lets the recording go.)"),
        kandro::kCaption, fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning);
    // As in OfferAnotherFolder, a camera gone or disengaged during the question ends the offer.
    if (!m_camera || !m_engaged)
        return;
    if (answer == fw::Answer::Yes)
        return SaveCompletedRecording();
    ++m_counter;
    ArmAutoDownload();
}

bool CKandroView::CanClose()
{
    // Closing is refused while engaged or saving, so a recording in the camera is not lost.
    if (m_camera && (m_engaged || m_saving)) {
        fw::prompt().info(QStringLiteral("The camera is currently recording or saving.\nPlease disengage "
                                         "Auto-Download before closing the application."),
                          kandro::kCaption);
        return false;
    }
    return true;
}

bool CKandroView::SetRecordRate(int fps) { return m_camera && m_camera->SetRecordRate(fps) == kCameraOk; }

// The cached value changes only on a successful read, and these getters leave m_rate, size,
// shutter and percent as they were on failure.
bool CKandroView::GetRecordRate(int* fps)
{
    if (!m_camera || m_camera->GetRecordRate(fps) != kCameraOk)
        return false;
    m_rate = *fps;
    return true;
}

bool CKandroView::SetImageSize(int w, int h) { return m_camera && m_camera->SetImageSize(w, h) == kCameraOk; }

bool CKandroView::GetImageSize(int* w, int* h)
{
    if (!m_camera || m_camera->GetImageSize(w, h) != kCameraOk)
        return false;
    m_width = *w;
    m_height = *h;
    // A new image size resets zoom to 1 and pan to 0 and passes both to the camera's live picture.
    m_zoom = 1.0;
    m_panX = m_panY = 0;
    PassZoomToCamera();
    return true;
}

bool CKandroView::SetShutter(int ns) { return m_camera && m_camera->SetShutter(ns) == kCameraOk; }

bool CKandroView::GetShutter(int* ns)
{
    if (!m_camera || m_camera->GetShutter(ns) != kCameraOk)
        return false;
    m_shutter = *ns;
    return true;
}

bool CKandroView::SetTriggerPosition(int percent)
{
    // Only the percent is chosen here; edge 0 and frames -1 go with it.
    return m_camera && m_camera->SetTriggerPosition(0, percent, -1) == kCameraOk;
}

bool CKandroView::GetTriggerPosition(int* percent)
{
    int edge = 0, frames = 0;
    if (!m_camera || m_camera->GetTriggerPosition(&edge, percent, &frames) != kCameraOk)
        return false;
    m_triggerPercent = *percent;
    return true;
}

void CKandroView::SetSaveType(int type)
{
    m_saveType = type;
    const QString ext = SaveTypeExtension(type);
    // A type with no extension keeps the previous extension.
    if (!ext.isEmpty())
        m_extension = ext;
}

void CKandroView::SetSaveRange(int mode, int start, int end)
{
    m_rangeMode = mode;
    m_rangeStart = start;
    m_rangeEnd = end;
}

void CKandroView::GetSaveRange(int* mode, int* start, int* end) const
{
    *mode = m_rangeMode;
    *start = m_rangeStart;
    *end = m_rangeEnd;
}

long long CKandroView::EstimateSaveBytes(int type, long long frames) const
{
    // Negative frames means the last recording's frame count. Bytes per frame come from the last
    // save, or else from the current size and colour.
    return kandro::EstimateSaveBytes(type, frames < 0 ? m_frameCount : frames, m_bytesPerFrame > 0 ? m_bytesPerFrame
                               : (long long)m_width * m_height * (m_colour ? 3 : 1), m_colour != 0);
}

void CKandroView::PassZoomToCamera()
{
    if (!m_camera)
        return;
    m_camera->SetLiveZoom(m_zoom);
    m_camera->SetLivePan(m_panX, m_panY);
}

void CKandroView::CenterImage()
{
    // Pan is in image pixels. For example, a window 800 wide with a 640 image at zoom 0.5 scales
    // it to 320, and (800 - 320) / 2 / 0.5 gives a pan of 480. An image wider than the window
    // keeps its pan.
    const int scaledW = int(m_width * m_zoom), scaledH = int(m_height * m_zoom);
    if (scaledW < width())
        m_panX = int(((width() - scaledW) / 2) / m_zoom);
    if (scaledH < height())
        m_panY = int(((height() - scaledH) / 2) / m_zoom);
}

void CKandroView::SetZoomPercent(int percent)
{
    // Pan is cleared first, so an image larger than the window starts at its top-left corner.
    m_panX = m_panY = 0;
    m_zoom = percent / 100.0;
    CenterImage();
    PassZoomToCamera();
    update();
}

void CKandroView::FitToWindow()
{
    m_zoom = 1.0;
    m_panX = m_panY = 0;
    CenterImage();
    PassZoomToCamera();
    update();
}

void CKandroView::ToggleZoomMode()
{
    // Zoom and pan modes exclude each other, and the cursor shows which one is on.
    m_zoomMode = !m_zoomMode;
    m_panMode = false;
    setCursor(m_zoomMode ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CKandroView::TogglePanMode()
{
    m_panMode = !m_panMode;
    m_zoomMode = false;
    setCursor(m_panMode ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void CKandroView::ToggleReticle()
{
    // The reticle is both painted here and passed to the camera's live picture.
    m_reticle = !m_reticle;
    update();
    if (m_camera)
        m_camera->SetLiveReticle(m_reticle);
}

bool CKandroView::SaveDarkFrame()
{
    if (!m_camera)
        return false;
    // Cancel starts nothing and returns false. OK starts a job that StartJob may refuse while
    // another runs.
    if (!fw::prompt().askOkCancel(QStringLiteral("Please cover the lens and click on OK to proceed."), kandro::kCaption))
        return false;
    // The frames are taken off this thread; darkFrameSaved tells the result.
    return m_camera->StartJob(CKandro::kJobDarkFrame);
}

void CKandroView::SetColorBalance(int preset)
{
    if (m_camera)
        m_camera->SetColorBalance(preset);
}

bool CKandroView::colorBalanceEnabled() const { return m_camera && m_colour; }

bool CKandroView::colorBalanceChecked(int preset) const
{
    int current = -1;
    // Starts at -1, so no camera or a failed read shows no preset checked.
    return m_camera && m_camera->GetColorBalance(&current) == kCameraOk && current == preset;
}

QString CKandroView::hintText() const
{
    if (!m_camera)
        return QStringLiteral("Press 'Connect' to connect to a camera.");
    if (m_saving)
        return QStringLiteral("Saving in progress...");
    return {};
}

void CKandroView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor dark(64, 64, 64);
    auto centredText = [&](const QString& text, const QColor& colour) {
        p.fillRect(rect(), dark);
        p.setPen(colour);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
    };
    // A hint covers everything else: with no camera, or during a save, no picture is drawn.
    if (const QString hint = hintText(); !hint.isEmpty())
        return centredText(hint, Qt::white);
    if (m_showTriggerFrame) {
        p.fillRect(rect(), dark);
        if (!m_triggerFrame.isNull()) {
            // The trigger frame is scaled to fit, keeping its aspect ratio, and centred.
            const QSize size = m_triggerFrame.size().scaled(this->size(), Qt::KeepAspectRatio);
            p.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                        m_triggerFrame);
        }
        p.setPen(Qt::red);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Test Trigger -- Trigger Frame"));
        return;
    }
    p.fillRect(rect(), dark);
    if (m_live.isNull())
        return;
    // The live picture is placed by the layout's drawn rectangle. fitFactor is its scale, which
    // the reticle uses next.
    const LiveLayout layout = ComputeLiveLayout(width(), height(), m_live.width(), m_live.height(), true);
    p.drawImage(layout.drawn, m_live);
    if (m_reticle) {
        // Through the centre of the image's top-left pixel, inverting what lies under it.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
        // Half a source pixel scaled by fitFactor: with a factor of 2 the line lies 1 pixel inside
        // the drawn rectangle.
        const double x = layout.drawn.left() + 0.5 * layout.fitFactor;
        const double y = layout.drawn.top() + 0.5 * layout.fitFactor;
        p.drawLine(QPointF(0, y), QPointF(width(), y));
        p.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
}

CProgressDlg* CKandroView::progressDialog() const { return m_progress; }

}  // namespace kandro
