// The camera view's memory: the playback of a recording read out of the camera on demand, the
// buffers of a multi-buffer camera and what closing a playback frees.
#include "camera/CameraPlaybackLink.h"
#include "camera/CameraShared.h"
#include "camera/CameraView.h"
#include "camera/RecordingSession.h"
#include "camera/veloxa/VeloxaCamera.h"

#include "platform/avi/BitmapInfo.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "core/PathHelpers.h"
#include "video/RecordingResult.h"

#include <QScopedValueRollback>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QSaveFile>
#include <QStandardPaths>
#include <QMdiSubWindow>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

void ShowTavro(const QString& text)
{
    fw::prompt().show(text, QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
}

QMdiSubWindow* SubWindowOf(fw::View* view)
{
    fw::ChildFrame* frame = view ? view->parentFrame() : nullptr;
    return frame ? frame->subWindow() : nullptr;
}

const QString kClearWhileRecording = QStringLiteral("Cannot clear last buffer while recording.");

} // namespace

// ---- the link a playback reads through ----

bool CCameraPlaybackLink::hasCamera() const
{
    return m_view && m_view->camera();
}

std::optional<CameraRecording> CCameraPlaybackLink::recordingSettings(int) const
{
    if (!hasCamera())
        return std::nullopt;
    CameraRecording r;
    r.width = m_recording.size.width();
    r.height = m_recording.size.height();
    r.frameCount = m_recording.frames;
    r.rate = m_recording.rate;
    // A Veloxa camera describes the recording as it was made: its window before turning, its
    // depth and its orientation, which its own frame reads then repeat.
    int record[kSettingsWords] = {};
    if (m_recording.capture < 1 || m_view->camera()->GetSettings(m_recording.capture, record) != kCameraOk)
        return r;
    namespace w = settingsword;
    r.width = record[w::Width];
    r.height = record[w::Height];
    r.shutterNs = record[w::ShutterNs];
    r.triggerPosition = record[w::TriggerPercent];
    r.zeroFrame = record[w::TriggerIndex];
    r.triggerMode = record[w::Edge];
    r.burstLength = record[w::BurstFrames];
    r.depthMode = MapVeloxaDepthMode(record[w::DepthMode], DepthCoding::InterfaceToHead);
    r.flipHorizontal = record[w::FlipH] != 0;
    r.flipVertical = record[w::FlipV] != 0;
    r.rotation = record[w::Rotation];
    return r;
}

bool CCameraPlaybackLink::isColor() const
{
    return m_view && m_view->settings().isColor;
}

ColorRows CCameraPlaybackLink::colorCoefficients(bool factory) const
{
    ColorRows rows{};
    if (hasCamera())
        m_view->camera()->GetColorCoefficients(rows[0].data(), rows[1].data(), rows[2].data(), factory);
    return rows;
}

void CCameraPlaybackLink::setColorCoefficients(const ColorRows& rows)
{
    if (hasCamera())
        m_view->camera()->SetColorCoefficients(rows[0].data(), rows[1].data(), rows[2].data());
}

int64_t CCameraPlaybackLink::readMemoryFrame(int frame, void* destination, int64_t destinationBytes)
{
    if (!hasCamera() || frame < 0 || frame >= m_recording.frames)
        return -1;
    return m_view->readMemoryFrameOfSize(frame, destination, destinationBytes, m_recording.size, m_recording.buffer);
}

int64_t CCameraPlaybackLink::readMemoryFrameEx(const MemoryFrameRequest& request, void* destination,
                                               int64_t destinationBytes)
{
    // Only the recording's own frames are read.
    if (request.bufferIndex != -1 && request.bufferIndex != m_recording.buffer)
        return -1;
    auto* veloxa = hasCamera() ? dynamic_cast<CVeloxaCamera*>(m_view->camera()) : nullptr;
    if (!veloxa || m_recording.capture < 1)
        return readMemoryFrame(request.frame, destination, destinationBytes);
    if (!destination || request.frame < 0 || request.frame >= m_recording.frames)
        return -1;
    // The camera decodes with the playback's matrix, depth and smoothing, and turns the frame as
    // asked; the high byte of the depth word only chose the kind of frame, which the bits say.
    float rows[9];
    camshared::FromRows(request.rows[0].data(), request.rows[1].data(), request.rows[2].data(), rows);
    int bytes = int(std::min<int64_t>(destinationBytes, INT_MAX));
    if (veloxa->ReadMemoryFrameEx(m_recording.capture, request.frame, request.bitsPerPixel, request.depthMode & 0xFF,
                                  request.rawBayer ? 1 : 0, request.flipHorizontal ? 1 : 0,
                                  request.flipVertical ? 1 : 0, request.rotation, &bytes, destination,
                                  rows) != kCameraOk) {
        m_view->memoryReadFailed();
        return -1;
    }
    m_view->m_recorder->Answered();
    return bytes;
}

int CCameraPlaybackLink::cameraChainPosition() const
{
    return m_view ? m_view->settings().chainPosition : -1;
}

bool CCameraPlaybackLink::closeErasesMemory() const
{
    return hasCamera() && !m_view->isRecording() && !m_view->m_cameraClosing && !m_view->m_playbackLossAgreed;
}

void CCameraPlaybackLink::playbackClosed()
{
    CCameraView* view = m_view;
    detach();
    if (!view)
        return;
    view->forgetClosedPlaybacks();
    // A camera window that is closing itself keeps its memory for the next one that opens.
    if (view->settings().caps.multiBuffer && !view->m_cameraClosing) {
        view->m_pendingClears.push_back(m_recording.buffer);
        view->m_sink.post(cammsg::WM_CAMERA_CLEAR_LAST_BUFFER, m_recording.buffer);
    }
}

// ---- the view ----

PlaybackViewLink* CCameraView::openMemoryPlayback(int buffer, int frames, const QString& title, QSize size,
                                                  std::shared_ptr<RecordingResult> recording)
{
    // The size of one frame comes from the camera: a colour frame is larger than any fixed buffer.
    int frameSize = 0;
    if (camera()->GetBufferFrame(buffer, 0, &frameSize, nullptr) != kCameraOk || frameSize <= 0)
        return nullptr;
    m_memoryFrame.assign(size_t(frameSize), 0);
    CCameraPlaybackLink::Recording memory;
    memory.buffer = buffer;
    memory.frames = frames;
    memory.rate = recording ? recording->rate : cfg().recordRate;
    memory.size = size;
    memory.colour = frameSize >= dibformat::strideBytes(size.width(), 24) * size.height();
    // A Veloxa camera's recording is read, decoded and turned by the camera at the playback's
    // asking; the Scopira camera's through this window.
    int playbackType = 1;
    if (cfg().cameraType == 2) {
        int record[kSettingsWords] = {};
        if (camera()->GetSettings(buffer, record) != kCameraOk)
            return nullptr;
        memory.capture = record[settingsword::Capture];
        playbackType = 2;
    }
    auto link = std::make_shared<CCameraPlaybackLink>(this, memory);
    fw::Document* doc = m_frame->openCameraPlayback({link, playbackType, buffer, std::move(recording)});
    fw::View* view = doc ? doc->views().value(0) : nullptr;
    auto* playback = dynamic_cast<PlaybackViewLink*>(view);
    if (!playback || playback->frameCount() <= 0) {
        link->detach();
        return nullptr;
    }
    doc->setTitle(title);
    m_playbacks.push_back({link, view, view});
    m_playbackOpen = true;
    // A window that goes without closing its document still gives the memory back.
    connect(view, &QObject::destroyed, this, [this](QObject* gone) { forgetClosedPlaybacks(gone); });
    return playback;
}

fw::View* CCameraView::CreateMemoryPlayback(std::shared_ptr<RecordingResult> recording)
{
    if (!recording || !camera())
        return nullptr;
    const int buffer = recording->buffer;
    const QString title = recording->title;
    const int frames = recording->frames;
    const int zeroFrame = recording->zeroFrame;
    PlaybackViewLink* playback =
        openMemoryPlayback(buffer, frames, title, QSize(cfg().imageWidth, cfg().imageHeight), std::move(recording));
    if (!playback)
        return nullptr;
    fw::View* view = playbackView();
    // The recording is what the user waits for: its window shows, whole and not over another's place.
    if (QMdiSubWindow* sub = SubWindowOf(view)) {
        sub->showNormal();
        fw::MainFrame::keepClearOfOthers(*sub);
    }
    playback->showFrame(zeroFrame);
    playback->UpdatePlayControls();
    if (cfg().caps.multiBuffer) {
        camera()->GetRecordedBufferCount(&cfg().recordedBuffers);
        m_frame->cameraSettingsChanged();
    }
    if (m_frame->recordOptions().syncPlayback && !playback->isSynced())
        playback->OnSyncPlayback();
    return view;
}

QString CCameraView::OpenBufferPlayback(int buffer)
{
    if (fw::View* open = FindPlaybackViewForBuffer(buffer)) {
        if (QMdiSubWindow* sub = SubWindowOf(open)) {
            sub->showNormal();
            if (QMdiArea* area = sub->mdiArea())
                area->setActiveSubWindow(sub);
        }
        return QStringLiteral("Playback view for buffer %1 already open.").arg(buffer);
    }
    if (cfg().cameraType == 0) {
        ShowTavro(QStringLiteral("Error: Unknown camera type encountered when creating AVI."));
        return {};
    }
    if (!camera())
        return {};
    // Each buffer is read as it was recorded: its own frame count and window.
    int record[kSettingsWords] = {};
    const bool described = camera()->GetSettings(buffer, record) == kCameraOk;
    const bool last = buffer == recordedBufferCount() - 1;
    const int frames = described && record[settingsword::FramesRecorded] > 0 ? record[settingsword::FramesRecorded]
                       : last                                                 ? framesRecorded()
                                                                              : 0;
    QSize size(cfg().imageWidth, cfg().imageHeight);
    if (described && record[settingsword::Width] > 0 && record[settingsword::Height] > 0) {
        const bool turned = record[settingsword::Rotation] == 1 || record[settingsword::Rotation] == 3;
        size = turned ? QSize(record[settingsword::Height], record[settingsword::Width])
                      : QSize(record[settingsword::Width], record[settingsword::Height]);
    }
    const QString title = QStringLiteral("%1 Playback [From Video Memory (Buffer %2)]").arg(cfg().label).arg(buffer);
    PlaybackViewLink* view = frames > 0 ? openMemoryPlayback(buffer, frames, title, size, nullptr) : nullptr;
    if (!view)
        return {};
    view->showFrame(view->currentFrame());
    view->UpdatePlayControls();
    return QStringLiteral("Opened playback view for buffer %1.").arg(buffer);
}

int64_t CCameraView::ReadMemoryFrame(int frame, void* destination, int64_t destinationBytes)
{
    return readMemoryFrameOfSize(frame, destination, destinationBytes, QSize(cfg().imageWidth, cfg().imageHeight));
}

int64_t CCameraView::readMemoryFrameOfSize(int frame, void* destination, int64_t destinationBytes, QSize size,
                                           int buffer)
{
    if (!camera() || !destination || size.isEmpty())
        return -1;
    const auto read = [&](int* bytes, void* out) {
        return buffer < 0 ? camera()->GetFrame(frame, bytes, out) : camera()->GetBufferFrame(buffer, frame, bytes, out);
    };
    // The camera says how large its frames are now: a larger recording gets a larger buffer.
    int needed = 0;
    if (read(&needed, nullptr) != kCameraOk || needed <= 0) {
        memoryReadFailed();
        return -1;
    }
    if (size_t(needed) > m_memoryFrame.size())
        m_memoryFrame.assign(size_t(needed), 0);
    int got = int(m_memoryFrame.size());
    if (read(&got, m_memoryFrame.data()) != kCameraOk) {
        memoryReadFailed();
        return -1;
    }
    m_recorder->Answered();
    // The camera hands out a bitmap body as it does its live frames: oriented, bottom row first,
    // rows padded to 4 bytes. It goes on as it is; turning it over again would show the recording
    // upside down. A frame of 24-bit rows is a colour frame.
    const bool colour = got >= dibformat::strideBytes(size.width(), 24) * size.height();
    const int64_t rowBytes = dibformat::strideBytes(size.width(), colour ? 24 : 8);
    const int64_t bytes = rowBytes * size.height();
    if (bytes > got || bytes > destinationBytes)
        return -1;
    std::memcpy(destination, m_memoryFrame.data(), size_t(bytes));
    return bytes;
}

QString CCameraView::FrameDumpPath()
{
    // Beside the program's own data, never wherever the working folder happens to be.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/rlim.dat");
}

bool CCameraView::DumpLastFrame()
{
    const std::optional<int> frame = m_recorder ? m_recorder->DumpFrame() : std::nullopt;
    if (!frame)
        return false;
    const QSize size(cfg().imageWidth, cfg().imageHeight);
    std::vector<uint8_t> bitmap(size_t(dibformat::strideBytes(size.width(), 24)) * size.height());
    const int64_t bytes = readMemoryFrameOfSize(*frame, bitmap.data(), int64_t(bitmap.size()), size);
    if (bytes <= 0)
        return false;
    // One grey byte a pixel, rows top-down; a colour frame's pixels by their brightness.
    const int64_t rowBytes = bytes / size.height();
    const bool colour = rowBytes >= int64_t(size.width()) * 3;
    QImage image(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        const uint8_t* row = bitmap.data() + (size.height() - 1 - y) * rowBytes;
        uint8_t* out = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            out[x] = colour ? uint8_t(qGray(row[3 * x + 2], row[3 * x + 1], row[3 * x])) : row[x];
    }
    m_snapshot = image;
    // One image pixel a snapshot pixel.
    m_snapshotGeometry = LiveGeometry(size, size, false, 1.0, QPoint());
    update();

    const QString path = FrameDumpPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    QByteArray line;
    for (int y = 0; written && y < size.height(); ++y) {
        line.clear();
        const uint8_t* row = image.constScanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            line.append(QByteArray::number(row[x]));
            line.append(' ');
        }
        line.append('\n');
        written = file.write(line) == line.size();
    }
    if (written && file.commit())
        return true;
    ShowTavro(QStringLiteral("The frame could not be written to %1.").arg(QDir::toNativeSeparators(path)));
    return false;
}

fw::View* CCameraView::playbackView() const
{
    for (auto it = m_playbacks.rbegin(); it != m_playbacks.rend(); ++it)
        if (it->view && !it->forgotten)
            return it->view;
    return nullptr;
}

bool CCameraView::holdsUnsavedRecording() const
{
    return m_session.holdsRecording(cfg().chainPosition) || holdsUnsavedPlayback();
}

bool CCameraView::holdsUnsavedPlayback() const
{
    for (const MemoryPlayback& p : m_playbacks) {
        const auto* view = dynamic_cast<const PlaybackViewLink*>(p.view.data());
        if (view && p.link->cameraView() && !view->videoWasSaved())
            return true;
    }
    return false;
}

fw::View* CCameraView::FindPlaybackViewForBuffer(int buffer) const
{
    for (const MemoryPlayback& p : m_playbacks)
        if (p.view && p.link->buffer() == buffer)
            return p.view;
    return nullptr;
}

void CCameraView::forgetClosedPlaybacks(const QObject* gone)
{
    // isNull, not a cast: a window being destroyed is no longer of its own type.
    std::erase_if(m_playbacks, [gone](const MemoryPlayback& p) {
        return p.view.isNull() || p.window == gone || !p.link->cameraView();
    });
    m_playbackOpen = !m_playbacks.empty();
    update();
}

void CCameraView::detachPlaybacks(int fromBuffer)
{
    for (MemoryPlayback& p : m_playbacks)
        if (p.link->buffer() < 0 || p.link->buffer() >= fromBuffer)
            p.link->detach();
}

bool CCameraView::ClosePlaybackViews(int attempts)
{
    // A playback may refuse (a save or a tracking run, or its user says no): asked a few times,
    // then the operation that wanted them gone stops.
    forgetClosedPlaybacks();
    for (int attempt = 0; attempt < attempts && !m_playbacks.empty(); ++attempt) {
        const std::vector<MemoryPlayback> open = m_playbacks;
        for (const MemoryPlayback& p : open)
            if (QMdiSubWindow* sub = SubWindowOf(p.view))
                sub->close();
        forgetClosedPlaybacks();
    }
    // What the closed playbacks free is free before whatever wanted them closed goes on: a
    // recording that starts next must not find its clear request still queued.
    RunPendingClears();
    return m_playbacks.empty();
}

bool CCameraView::ClosePlaybacks()
{
    // One action, one question: the one that asked for the change has asked it.
    const QScopedValueRollback agreed(m_playbackLossAgreed, true);
    return ClosePlaybackViews();
}

void CCameraView::RunPendingClears()
{
    const std::vector<int> pending = std::exchange(m_pendingClears, {});
    for (const int buffer : pending)
        OnClearLastBufferMessage(buffer);
}

void CCameraView::OnQueuedClearMessage(int buffer)
{
    const auto it = std::find(m_pendingClears.begin(), m_pendingClears.end(), buffer);
    if (it == m_pendingClears.end())
        return;  // handled when its playback closed
    m_pendingClears.erase(it);
    OnClearLastBufferMessage(buffer);
}

void CCameraView::DiscardPlayback()
{
    // The newest playback shows memory about to be recorded over: cut off first, then closed.
    if (m_playbacks.empty())
        return;
    MemoryPlayback newest = m_playbacks.back();
    newest.link->detach();
    if (QMdiSubWindow* sub = SubWindowOf(newest.view))
        sub->close();
    forgetClosedPlaybacks();
}

void CCameraView::ShowPlaybackViews(int show, int enable)
{
    for (const MemoryPlayback& p : m_playbacks) {
        QMdiSubWindow* sub = SubWindowOf(p.view);
        if (!sub)
            continue;
        if (show == kShowMinimized)
            sub->showMinimized();
        else if (show == kShowNormal)
            sub->showNormal();
        if (enable >= 0)
            sub->setEnabled(enable != 0);
    }
}

bool CCameraView::IsPlaybackBusy() const
{
    for (const MemoryPlayback& p : m_playbacks)
        if (const auto* view = dynamic_cast<const PlaybackViewLink*>(p.view.data()); view && view->isSavingVideo())
            return true;
    return false;
}

bool CCameraView::recordingLossAnswered() const
{
    // Closed because the camera before it closed, it was asked about with that one.
    return (m_frame && m_frame->recordingLossAgreed()) ||
           (cfg().chainPosition > 0 && !m_session.camera(cfg().chainPosition - 1));
}

bool CCameraView::closesUnsavedRecording() const
{
    if (recordingLossAnswered())
        return false;
    if (cfg().chainPosition < 0)
        return holdsUnsavedRecording();
    // Every later camera of the chain closes with this one.
    for (int position = cfg().chainPosition; RecordingCamera* c = m_session.camera(position); ++position)
        if (c->holdsUnsavedRecording())
            return true;
    return false;
}

bool CCameraView::MayCloseCamera()
{
    // A recording is refused by the document, before anything here is asked.
    if (isRecording())
        return true;
    forgetClosedPlaybacks();
    const bool hasPlayback = !m_playbacks.empty();
    bool asked = false;
    auto lossAccepted = [this, &asked] {
        const bool option = cfg().chainPosition == 0 && m_frame &&
                            m_frame->systemOption(SystemOption::PromptBeforeOverwritingMemory);
        if (!option && !closesUnsavedRecording())
            return true;
        asked = true;
        return fw::prompt().show(QString::fromLatin1(kRecordingLossQuestion), QStringLiteral("Warning"),
                                 fw::Prompt::Buttons::YesNo,
                                 fw::Prompt::Icon::Warning) == fw::Answer::Yes;
    };
    auto refuseWhileSaving = [](const QString& text) {
        fw::prompt().show(text + QStringLiteral(" from camera memory is currently in the process of saving.\nThe camera "
                                                "cannot be closed until saving is completed or cancelled."),
                          QStringLiteral("Notice"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return false;
    };
    if (cfg().caps.multiBuffer) {
        if (IsPlaybackBusy())
            return refuseWhileSaving(QStringLiteral("A playback"));
        if (!hasPlayback && recordedBufferCount() < 2)
            return true;
        if (!lossAccepted())
            return false;
        m_cameraClosing = true;
        ClosePlaybackViews();
        return true;
    }
    if (!hasPlayback)
        return true;
    if (IsPlaybackBusy())
        return refuseWhileSaving(QStringLiteral("The playback"));
    if (!lossAccepted())
        return false;
    // The playback asks its own question only when nothing was asked here or before; kept open, it
    // keeps the camera window too.
    const QScopedValueRollback agreed(m_playbackLossAgreed,
                                      m_playbackLossAgreed || asked || recordingLossAnswered());
    if (!ClosePlaybackViews(1))
        return false;
    m_cameraClosing = true;
    return true;
}

bool CCameraView::mayClearBuffers()
{
    if (!cfg().caps.multiBuffer || !camera())
        return false;
    if (isRecording())
        ShowTavro(kClearWhileRecording);
    return !isRecording();
}

void CCameraView::ClearAllBuffers()
{
    if (!mayClearBuffers())
        return;
    if (recordedBufferCount() == 1)
        return;
    // Memory a playback still shows is never freed under it.
    if (!ClosePlaybackViews())
        return;
    m_recorder->ClearAllBuffers();
    FitWindowToImage(false);
}

void CCameraView::ClearLastBuffer()
{
    if (!mayClearBuffers())
        return;
    const int last = recordedBufferCount() - 1;
    if (last < 1)
        return;
    if (fw::View* view = FindPlaybackViewForBuffer(last)) {
        if (QMdiSubWindow* sub = SubWindowOf(view))
            sub->close();
        forgetClosedPlaybacks();
        if (FindPlaybackViewForBuffer(last))
            return;  // it stayed open: its memory stays too
    }
    if (recordedBufferCount() - 1 != last)
        return;  // the closing playback freed it already
    m_recorder->ClearLastBuffer();
    FitWindowToImage(false);
}

void CCameraView::OnClearLastBufferMessage(int buffer)
{
    if (!cfg().caps.multiBuffer || !m_recorder || !m_recorder->replaceModeAtStart() || !camera())
        return;
    if (isRecording()) {
        ShowTavro(kClearWhileRecording);
        return;
    }
    // The memory a playback still shows stays.
    if (FindPlaybackViewForBuffer(buffer) || !m_recorder->OnClearLastBufferMessage(buffer))
        return;
    FitWindowToImage(false);
}

// ---- a camera that stops answering ----

bool CCameraView::Answers()
{
    return m_recorder && m_recorder->Answers();
}

void CCameraView::memoryReadFailed()
{
    if (!std::exchange(m_lostPosted, true))
        m_sink.post(cammsg::WM_CAMERA_NOT_ANSWERING, 0);
}

bool CCameraView::cameraAnswers()
{
    return m_recorder && m_recorder->CameraAnswers();
}
