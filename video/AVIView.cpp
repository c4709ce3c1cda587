#include "video/AVIView.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Prompt.h"
#include "video/AVIDoc.h"
#include "video/FrameCallbackStream.h"
#include "video/ImageSequenceStream.h"
#include "video/PaddedImageSequenceStream.h"
#include "video/RawVideoStream.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTimer>

using namespace avi;

std::function<VideoOpenOptions()> CAVIView::openOptions;

CAVIView::CAVIView(QWidget* parent) : CPanZoomView(parent) {}

CAVIView::~CAVIView() { releaseSource(); }

CAVIDoc* CAVIView::GetDocument() const { return qobject_cast<CAVIDoc*>(document()); }

void CAVIView::releaseSource()
{
    if (m_getFrame) {
        AVIStreamGetFrameClose(m_getFrame);
        m_getFrame = nullptr;
    }
    if (m_read) {
        AVIStreamRelease(m_read);
        m_read = nullptr;
    }
    if (m_file) {
        AVIFileRelease(m_file);
        m_file = nullptr;
    }
}

CloseGuard::Refusal CAVIView::closeRefusal() const
{
    const CAVIDoc* doc = GetDocument();
    return doc && doc->isSaving() ? Refusal::Saving : Refusal::None;
}

bool CAVIView::openSource(const QString& path)
{
    const VideoOpenOptions options = openOptions ? openOptions() : VideoOpenOptions{};
    const QString ext = QFileInfo(path).suffix().toLower();
    IAVIStream* source = nullptr;
    if (ext == "avi") {
        AVIFileInit();
        if (AVIFileOpen(&m_file, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK)
            return false;
        if (AVIFileGetStream(m_file, &source, streamtypeVIDEO, 0) != AVIERR_OK)
            return false;
    } else if (ext == "raw") {
        source = OpenRawVideoStream(path);
        if (source) {
            m_state.zeroFrame = GetRawVideoZeroFrame(source);
            m_state.frameRate = GetRawVideoFrameRate(source);
        }
    } else if (options.loadSimilarSequences) {
        source = CreateImageSequenceStream(path, !options.missingAsRepeat, options.labelImageSequences);
    } else {
        source = CreatePaddedImageSequenceStream(path, !options.missingAsRepeat, options.labelImageSequences);
    }
    if (!source)
        return false;
    // Every frame read goes through the proxy that applies the view's cipher settings.
    m_read = CreateFrameCallbackStream(source, 0, &m_cipher, nullptr, nullptr);
    if (!m_read) {
        AVIStreamRelease(source);
        return false;
    }
    BitmapInfoHeader header;
    int32_t size = 0;
    AVIStreamReadFormat(m_read, 0, nullptr, &size);
    std::vector<uint8_t> format(size_t(std::max(size, 40)));
    if (AVIStreamReadFormat(m_read, 0, format.data(), &size) != AVIERR_OK || size < 40)
        return false;
    header = BitmapInfoHeader::load(format.data());
    m_width = header.biWidth;
    m_height = std::abs(header.biHeight);
    m_frameCount = AVIStreamLength(m_read);
    m_getFrame = AVIStreamGetFrameOpen(m_read, nullptr);
    return m_width > 0 && m_height > 0 && m_frameCount > 0 && m_getFrame;
}

void CAVIView::failOpen()
{
    releaseSource();
    fw::prompt().warn(QString::fromLatin1(kLoadFailedText));
    // Close the window once this call has returned to the loop.
    if (fw::ChildFrame* frame = parentFrame())
        QTimer::singleShot(0, frame, [frame] {
            if (QMdiSubWindow* sub = frame->subWindow())
                sub->close();
            else
                frame->close();
        });
}

void CAVIView::onInitialUpdate()
{
    CPanZoomView::onInitialUpdate();
    CAVIDoc* doc = GetDocument();
    if (!doc || !openSource(doc->pathName())) {
        failOpen();
        return;
    }
    doc->LoadCompanionFiles(m_record, m_state);
    m_data.setVideoCounts(m_frameCount, 0);
    doc->LoadBinaryDataFile(m_data);
    SetImageSize(m_width, m_height);
    m_currentFrame = 0;
    emit currentFrameChanged(0);
    fitWindowToImage();
    // The frame's bars and borders are only laid out once the window is shown: fit again then.
    QTimer::singleShot(0, this, [this] { fitWindowToImage(); });
}

void CAVIView::fitWindowToImage()
{
    QMdiSubWindow* sub = subWindow();
    if (!sub)
        return;
    MeasureFrameOverhead();
    const QSize overhead = sub->size() - clientRect().size();
    QSize want(m_width, m_height);
    if (QMdiArea* area = sub->mdiArea()) {
        const QSize room = area->viewport()->size() - overhead;
        if (want.width() > room.width() && room.width() > 0)
            want = QSize(room.width(), int(double(room.width()) * m_height / m_width));
        if (want.height() > room.height() && room.height() > 0)
            want = QSize(int(double(room.height()) * m_width / m_height), room.height());
    }
    sub->resize(want + overhead);
}

void CAVIView::SetCurrentFrame(int frame)
{
    if (m_frameCount <= 0)
        return;
    frame = std::clamp(frame, 0, m_frameCount - 1);
    if (frame != m_currentFrame) {
        m_currentFrame = frame;
        viewport()->update();
        emit currentFrameChanged(frame);
    }
}

void CAVIView::OnDraw(QPainter& painter)
{
    if (m_getFrame)
        PaintFrame(painter, m_currentFrame);
}

void CAVIView::PaintFrame(QPainter& painter, int frame)
{
    if (m_playbackError)
        return;
    const void* packed = AVIStreamGetFrame(m_getFrame, frame);
    if (!packed) {
        // Painting must not throw or open a modal loop: latch the error and report once, later.
        m_playbackError = true;
        QTimer::singleShot(0, this, [] { fw::prompt().warn(QString::fromLatin1(kPlaybackErrorText)); });
        return;
    }
    const BitmapInfoHeader header = BitmapInfoHeader::load(static_cast<const uint8_t*>(packed));
    const QRect client = clientRect();
    const QRect dest = GetDrawRects(header, client);
    DisplaySettings settings;
    settings.colorLut = &m_colorLut;
    settings.grayLut = &m_grayLut;
    if (m_pipeline.Render(packed, FramePipeline::PackedBytes(packed), settings, client.size(), dest))
        painter.drawImage(0, 0, m_pipeline.Image());
}
