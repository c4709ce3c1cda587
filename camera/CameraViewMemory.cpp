// The camera view's memory: the playback windows of recordings its recorder reads out of the
// camera on demand, the buffers of a multi-buffer camera and the questions closing them asks.
#include "camera/CameraPlaybackLink.h"
#include "camera/CameraView.h"
#include "camera/RecordingSession.h"

#include "platform/avi/BitmapInfo.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "core/CloseGuard.h"
#include "core/FrameLink.h"
#include "core/PathHelpers.h"
#include "video/RecordingResult.h"
#include "platform/io/FileSync.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QSaveFile>
#include <QStandardPaths>
#include <QMdiSubWindow>

#include <algorithm>
#include <iterator>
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

PlaybackViewLink* CCameraView::openMemoryPlayback(std::shared_ptr<CCameraPlaybackLink> link, const QString& title,
                                                  std::shared_ptr<RecordingResult> recording)
{
    if (!link)
        return nullptr;
    const int buffer = link->buffer();
    const int playbackType = link->recording().playbackType;
    fw::Document* doc =
        m_frame->openCameraPlayback({link, playbackType, buffer, std::move(recording), link->recording().times, cfg().label});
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
    if (!recording || !m_recorder)
        return nullptr;
    const QString title = recording->title;
    const int zeroFrame = recording->zeroFrame;
    std::shared_ptr<CCameraPlaybackLink> link = m_recorder->OpenMemory(
        recording->buffer, recording->frames, QSize(cfg().imageWidth, cfg().imageHeight), recording.get());
    PlaybackViewLink* playback = openMemoryPlayback(std::move(link), title, std::move(recording));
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
        m_recorder->ReadRecordedBuffers();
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
    if (!m_recorder)
        return {};
    const QString title = QStringLiteral("%1 Playback [From Video Memory (Buffer %2)]").arg(cfg().label).arg(buffer);
    PlaybackViewLink* view = openMemoryPlayback(m_recorder->OpenBufferMemory(buffer), title, nullptr);
    if (!view)
        return {};
    view->showFrame(view->currentFrame());
    view->UpdatePlayControls();
    return QStringLiteral("Opened playback view for buffer %1.").arg(buffer);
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
    const int64_t bytes = m_recorder->ReadMemoryFrame(*frame, bitmap.data(), int64_t(bitmap.size()), size);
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
    if (written && filesync::commitWhole(file))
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

bool CCameraView::holdsUnsavedPlayback() const
{
    for (const MemoryPlayback& p : m_playbacks) {
        const auto* view = dynamic_cast<const PlaybackViewLink*>(p.view.data());
        if (view && p.link->recorder() && !view->videoWasSaved())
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
        return p.view.isNull() || p.window == gone || !p.link->recorder();
    });
    m_playbackOpen = !m_playbacks.empty();
    update();
}

bool CCameraView::ClosePlaybackViews(int attempts, int buffer)
{
    // A playback may refuse (a save or a tracking run, or its user says no): its refusal stands,
    // never asked again; the others are tried a few times, then the operation that wanted them
    // gone stops.
    std::vector<const QObject*> refused;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::vector<MemoryPlayback> open = playbacksOf(buffer);
        if (open.empty())
            break;
        for (const MemoryPlayback& p : open)
            if (!std::ranges::count(refused, p.window) && !closePlaybackWindow(p))
                refused.push_back(p.window);
    }
    // What the closed playbacks free is free before whatever wanted them closed goes on: a
    // recording that starts next must not find its clear request still queued.
    if (m_recorder)
        m_recorder->RunPendingClears();
    return playbacksOf(buffer).empty();
}

std::vector<CCameraView::MemoryPlayback> CCameraView::playbacksOf(int buffer)
{
    forgetClosedPlaybacks();
    std::vector<MemoryPlayback> of;
    std::ranges::copy_if(m_playbacks, std::back_inserter(of),
                         [buffer](const MemoryPlayback& p) { return buffer < 0 || p.link->buffer() == buffer; });
    return of;
}

QStringList CCameraView::playbackTitles(int buffer)
{
    QStringList titles;
    for (const MemoryPlayback& p : playbacksOf(buffer))
        if (const fw::Document* doc = p.view ? p.view->document() : nullptr)
            titles << doc->title();
    return titles;
}

bool CCameraView::playbackRefusesClose(int buffer)
{
    for (const MemoryPlayback& p : playbacksOf(buffer))
        if (const auto* guard = dynamic_cast<const CloseGuard*>(p.view.data());
            guard && guard->closeRefusal() != CloseGuard::Refusal::None) {
            // Its own close says why, as its close box would.
            closePlaybackWindow(p);
            return true;
        }
    return false;
}

bool CCameraView::agreeToCloseEveryPlayback()
{
    if (playbackRefusesClose(-1))
        return false;
    const QStringList titles = playbackTitles(-1);
    // The playbacks' own rule: under the memory option, or while a recording no save wrote out.
    const bool asks = !titles.isEmpty() && !(m_frame && m_frame->recordingLossAgreed()) &&
                      ((m_frame && m_frame->systemOption(SystemOption::PromptBeforeOverwritingMemory)) ||
                       holdsUnsavedPlayback());
    if (!asks)
        return true;
    ShowPlaybacksInSight(-1);
    return fw::prompt().show(ClearAllBuffersQuestion(recordedBufferCount() - 1, titles), QStringLiteral("Warning"),
                             fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning) == fw::Answer::Yes;
}

void CCameraView::ShowPlaybacksInSight(int buffer)
{
    for (const MemoryPlayback& p : playbacksOf(buffer))
        if (QMdiSubWindow* sub = SubWindowOf(p.view); sub && !sub->isHidden()) {
            if (sub->isMinimized())
                sub->showNormal();
            sub->raise();
        }
}

int CCameraView::bufferRecordedOver()
{
    // Several buffers: the next recording goes over the newest one only, the others stay.
    return cfg().multipleBuffers ? recordedBufferCount() - 1 : -1;
}

bool CCameraView::closePlaybackWindow(const MemoryPlayback& p)
{
    fw::ChildFrame* frame = p.view ? p.view->parentFrame() : nullptr;
    if (frame && !frame->closeWindow())
        return false;
    // Also a window taken while its own question is up: it goes once that is answered, and
    // what wanted it closed goes on now.
    p.link->playbackClosed();
    return true;
}

bool CCameraView::ClosePlaybacks()
{
    if (!m_recorder)
        return ClosePlaybackViews();
    // One action, one question: the one that asked for the change has asked it.
    const bool before = m_recorder->playbackLossAgreed();
    m_recorder->agreePlaybackLoss(true).commit();
    const bool closed = ClosePlaybackViews(3, bufferRecordedOver());
    m_recorder->agreePlaybackLoss(before).commit();
    return closed;
}

void CCameraView::DiscardPlayback()
{
    // The newest playback shows memory about to be recorded over: cut off first, then closed.
    if (m_playbacks.empty())
        return;
    MemoryPlayback newest = m_playbacks.back();
    newest.link->detach();
    closePlaybackWindow(newest);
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
        return holdsUnsavedPlayback();
    // Every later camera of the chain closes with this one.
    for (int position = cfg().chainPosition; RecordingCamera* c = m_session.camera(position); ++position)
        if (c->holdsUnsavedRecording())
            return true;
    return false;
}

bool CCameraView::MayCloseCamera(bool lossAgreed)
{
    // A recording is refused by the window, before anything here is asked.
    if (isRecording())
        return true;
    if (IsPlaybackBusy()) {
        SayWhyCameraCannotClose();
        return false;
    }
    return AskToCloseCamera(lossAgreed) && LetPlaybacksGo();
}

std::optional<fw::ChildFrame::CloseRefusal> CCameraView::CameraCloseRefusal() const
{
    if (isRecording() && !(m_frame && m_frame->recordingEndAgreed()))
        return fw::ChildFrame::CloseRefusal{QStringLiteral("Cannot close camera while recording.\nYou must trigger "
                                                           "and/or stop the recording before closing."),
                                            QStringLiteral("Tavro")};
    if (!IsPlaybackBusy())
        return std::nullopt;
    const QString what = cfg().caps.multiBuffer ? QStringLiteral("A playback") : QStringLiteral("The playback");
    return fw::ChildFrame::CloseRefusal{what + QStringLiteral(" from camera memory is currently in the process of "
                                                              "saving.\nThe camera cannot be closed until saving is "
                                                              "completed or cancelled."),
                                        QStringLiteral("Notice")};
}

void CCameraView::SayWhyCameraCannotClose()
{
    if (const std::optional<fw::ChildFrame::CloseRefusal> refusal = CameraCloseRefusal())
        fw::prompt().show(refusal->text, refusal->caption, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

bool CCameraView::AskToCloseCamera(bool lossAgreed)
{
    forgetClosedPlaybacks();
    m_closeLossAsked = lossAgreed;
    const bool asks = cfg().caps.multiBuffer ? !m_playbacks.empty() || recordedBufferCount() >= 2 : !m_playbacks.empty();
    if (lossAgreed || !asks)
        return true;
    const bool option = cfg().chainPosition == 0 && m_frame &&
                        m_frame->systemOption(SystemOption::PromptBeforeOverwritingMemory);
    if (!option && !closesUnsavedRecording())
        return true;
    m_closeLossAsked = true;
    return fw::prompt().show(QString::fromLatin1(kRecordingLossQuestion), QStringLiteral("Warning"),
                             fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Warning) == fw::Answer::Yes;
}

bool CCameraView::LetPlaybacksGo()
{
    forgetClosedPlaybacks();
    if (!m_recorder)
        return true;
    if (cfg().caps.multiBuffer) {
        if (m_playbacks.empty() && recordedBufferCount() < 2)
            return true;
        m_recorder->setCameraClosing();
        // A playback its user keeps (Cancel to its own question) keeps the camera, and its memory.
        if (!ClosePlaybackViews()) {
            m_recorder->setCameraClosing(false);
            return false;
        }
        return true;
    }
    if (m_playbacks.empty())
        return true;
    // The playback asks its own question only when nothing was asked here or before; kept open, it
    // keeps the camera window too.
    const auto agreed = m_recorder->agreePlaybackLoss(m_recorder->playbackLossAgreed() || m_closeLossAsked ||
                                                      recordingLossAnswered());
    if (!ClosePlaybackViews(1))
        return false;
    m_recorder->setCameraClosing();
    return true;
}

bool CCameraView::mayClearBuffers()
{
    if (!cfg().caps.multiBuffer || !m_recorder || !m_recorder->device())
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
    // Memory a playback still shows is never freed under it. Asked once for all of them, unless
    // the command that runs this asked already; No keeps every one.
    if (!m_recorder->playbackLossAgreed() && !agreeToCloseEveryPlayback())
        return;
    const auto agreed = m_recorder->agreePlaybackLoss(true);
    if (!ClosePlaybackViews(1))
        return;
    // The playback of an overwritten buffer freed it as it closed: nothing may be left to clear.
    if (recordedBufferCount() != 1)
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
    if (const auto p = std::ranges::find_if(m_playbacks, [last](const MemoryPlayback& p) {
            return p.view && p.link->buffer() == last;
        });
        p != m_playbacks.end()) {
        closePlaybackWindow(MemoryPlayback(*p));
        forgetClosedPlaybacks();
        if (FindPlaybackViewForBuffer(last))
            return;  // it stayed open: its memory stays too
    }
    if (recordedBufferCount() - 1 != last)
        return;  // the closing playback freed it already
    m_recorder->ClearLastBuffer();
    FitWindowToImage(false);
}

// ---- a camera that stops answering ----

bool CCameraView::Answers()
{
    return m_recorder && m_recorder->Answers();
}
