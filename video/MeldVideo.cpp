#include "video/MeldVideo.h"

#include "platform/avi/AviRef.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/FrameSourceStream.h"
#include "video/SavePlan.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace avi;

namespace {

void refuse(const char* text)
{
    fw::prompt().show(QString::fromLatin1(text), QString::fromLatin1(CMeldVideo::kAbortCaption),
                      fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

void say(const char* text) { fw::prompt().message(QString::fromLatin1(text)); }

// Marks the video's document as saving while the build reads it, so its window stays open.
class SavingMark {
public:
    explicit SavingMark(CAVIDoc* doc) : m_doc(doc), m_was(doc && doc->isSaving())
    {
        if (m_doc)
            m_doc->setSaving(true);
    }
    ~SavingMark()
    {
        if (m_doc)
            m_doc->setSaving(m_was);
    }
    SavingMark(const SavingMark&) = delete;
    SavingMark& operator=(const SavingMark&) = delete;

private:
    CAVIDoc* m_doc;
    bool m_was;
};

} // namespace

CMeldVideo::CMeldVideo(FrameLink* frame, const StampingSettings& settings) : m_frame(frame), m_settings(settings) {}

QString CMeldVideo::ProposedDestination(const QString& documentPath, const QString& documentTitle)
{
    const QString suffix = QStringLiteral("_srb.avi");
    if (documentPath.isEmpty())
        return QFileInfo(documentTitle).completeBaseName() + suffix;
    const QFileInfo info(documentPath);
    const QString base = info.completeSuffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + suffix);
}

int64_t CMeldVideo::EstimatedBytes(int frames, int width, int height, int bytesPerPixel)
{
    const int64_t frameBytes = dibformat::strideBytes(width, 8 * bytesPerPixel) * height;
    const int64_t table = bytesPerPixel == 1 ? 4 * 256 : 0;
    // Per frame its chunk header and index entries; the headers once.
    return int64_t(std::max(frames, 0)) * (frameBytes + 8 + 24) + table + 16 * 1024;
}

bool CMeldVideo::Meld()
{
    return meldVideo(dynamic_cast<CAVIView*>(m_frame ? m_frame->activePlaybackView() : nullptr));
}

bool CMeldVideo::meldVideo(CAVIView* view)
{
    if (!view || !view->hasSource() || (view->GetDocument() && view->GetDocument()->isClosing())) {
        refuse(kNoSourceText);
        return false;
    }
    ChannelDataLink* data = view->channelData();
    if (!data || data->dataFrames() < 1) {
        refuse(kNoDataText);
        return false;
    }
    bool done = false;
    {
        SavingMark saving(view->GetDocument());
        done = build(*view, *data);
    }
    m_data = nullptr;
    // Said once the video is no longer marked as saving: under the box the program may close it.
    if (const char* said = std::exchange(m_said, nullptr))
        say(said);
    return done;
}

void CMeldVideo::ProposeDestination()
{
    auto* view = dynamic_cast<CAVIView*>(m_frame ? m_frame->activePlaybackView() : nullptr);
    const fw::Document* doc = view ? view->document() : nullptr;
    destinationPath = doc ? ProposedDestination(doc->pathName(), doc->title()) : QString();
}

CMeldVideo::Outcome CMeldVideo::MeldWithProgress()
{
    if (!m_frame)
        return Outcome::NotWritten;
    // The video asked for: a close under the question below leaves another one active.
    const QPointer<CAVIView> asked = dynamic_cast<CAVIView*>(m_frame->activePlaybackView());
    m_frame->setStatusText(QStringLiteral("Melding data and video..."));
    Outcome outcome = Outcome::NotWritten;
    // A file shown in a window stays as it is shown: a second integrated video to the first one's
    // name, or the source itself (as a save over an open video).
    const QStringList open = m_frame->openWindowPaths();
    if (std::any_of(open.begin(), open.end(), [this](const QString& p) { return videosave::SameFile(p, destinationPath); })) {
        fw::prompt().show(QString::fromLatin1(kOpenText), QString::fromLatin1(kAbortCaption), fw::Prompt::Buttons::Ok,
                          fw::Prompt::Icon::Warning);
        outcome = Outcome::Declined;
    } else if (QFileInfo::exists(destinationPath) && m_frame->promptBeforeOverwrite()
        && fw::prompt().show(QString::fromLatin1(kOverwriteText), QStringLiteral("Warning"), fw::Prompt::Buttons::YesNo,
                             fw::Prompt::Icon::Warning) != fw::Answer::Yes) {
        outcome = Outcome::Declined;
    } else if (!m_frame->beginProcessing(QStringLiteral("Melding in Progress"), QStringLiteral("Please wait..."))) {
        fw::prompt().message(QString::fromLatin1(kBusyText));
        outcome = Outcome::Busy;
    } else {
        outcome = meldVideo(asked) ? Outcome::Written : Outcome::NotWritten;
        m_frame->endProcessing();
    }
    m_frame->setStatusText(QString());
    return outcome;
}

bool CMeldVideo::build(CAVIView& view, ChannelDataLink& data)
{
    const int totalScans = data.totalScans();
    m_scansPerFrame = data.scansPerFrame();
    if (totalScans < 1) {
        m_said = kNoScansText;
        return false;
    }

    PAVISTREAM source = view.readStream();
    int32_t formatBytes = 0;
    if (!source || AVIStreamReadFormat(source, 0, nullptr, &formatBytes) != AVIERR_OK
        || formatBytes < dibformat::kInfoHeaderBytes) {
        m_said = kUnreadableText;
        return false;
    }
    std::vector<uint8_t> format(static_cast<size_t>(formatBytes));
    if (AVIStreamReadFormat(source, 0, format.data(), &formatBytes) != AVIERR_OK) {
        m_said = kUnreadableText;
        return false;
    }
    const BitmapInfoHeader header = BitmapInfoHeader::load(format.data());
    const int width = header.biWidth;
    const int height = std::abs(header.biHeight);
    const int length = AVIStreamLength(source);
    m_firstFrame = 0;
    // Each frame gets the values the data hold for it, as the data's graph shows them: the data
    // may begin before the video (a recording's pre-trigger data) or after it. A frame is stamped
    // with its first scan, which every frame must have (a last frame cut short still has it).
    m_frameZeroScan = data.frameFirstScan(m_firstFrame, view.zeroFrame());
    if (m_frameZeroScan < 0 || m_frameZeroScan + int64_t(m_scansPerFrame) * (length - 1) >= totalScans) {
        m_said = kTooFewScansText;
        return false;
    }
    m_bytesPerPixel = header.biBitCount / 8;
    if (m_bytesPerPixel < 1 || m_bytesPerPixel > 4 || header.biBitCount % 8 != 0) {
        m_said = kDepthText;
        return false;
    }

    m_glyph = m_settings.glyphSizeFor(width);
    // Channels by their numbers: data recorded with a channel switched off hold the later ones at
    // earlier positions.
    m_selected.clear();
    m_positions.clear();
    for (int p = 0; p < data.channelCount(); ++p) {
        const int c = data.channelNumber(p);
        if (c >= 0 && c < StampingSettings::kChannels && m_frame->acquisitionChannelOn(c)) {
            m_selected.push_back(c);
            m_positions.push_back(p);
        }
    }
    const int bands = int(m_selected.size());
    if (bands == 0) {
        // A copy of the video without a band is not what Meld was asked for.
        m_said = kNoChannelText;
        return false;
    }

    // The space the integrated video itself needs, on the disk it goes to.
    const int64_t bytes = EstimatedBytes(length, width, height + m_glyph.height * bands, m_bytesPerPixel);
    if (!m_frame->checkDiskSpace(bytes / 1024, QFileInfo(destinationPath).absolutePath(), true))
        return false;

    // The rate the video was recorded at, as a save of it reports; the file's own without one.
    FrameSourceStream::Rate rate;
    AVISTREAMINFO info;
    if (AVIStreamInfo(source, &info, int32_t(sizeof info)) == AVIERR_OK && info.dwRate > 0 && info.dwScale > 0)
        rate = {info.dwRate, info.dwScale};
    if (view.recordedRate() > 0)
        rate = {uint32_t(view.recordedRate()), 1};

    m_data = &data;
    const StreamRef stream(CreateFrameSourceStream(source, length - m_firstFrame, m_firstFrame, rate, width, height,
                                                   bands, m_glyph.height, m_bytesPerPixel,
                                                   [this](int32_t f, uint8_t* buffer, int32_t w) {
                                                       return stampFrame(f, buffer, w);
                                                   }));
    if (!stream) {
        m_said = kUnreadableText;
        return false;
    }
    const AVICOMPRESSOPTIONS none;
    const HRESULT hr = AVISave(
        destinationPath, nullptr, [this](int percent) { return m_frame->stepProcessing(percent) ? 0 : 1; }, 1,
        stream.get(), &none);
    if (hr == AVIERR_USERABORT) {
        m_said = kAbortedText;
        return false;
    }
    if (hr != AVIERR_OK) {
        m_said = kSaveFailedText;
        return false;
    }
    return true;
}

bool CMeldVideo::stampFrame(int32_t frame, uint8_t* buffer, int32_t width)
{
    if (!m_data)
        return true;
    const int64_t stride = dibformat::strideBytes(width, 8 * m_bytesPerPixel);
    const int64_t scan = m_frameZeroScan + int64_t(m_scansPerFrame) * frame;
    const int n = int(m_selected.size());
    for (int k = 0; k < n; ++k) {
        const int c = m_selected[size_t(k)];
        const StampingChannel& ch = m_settings.channel(c);
        // The first channel's band lies directly under the image.
        const StampTarget band{buffer + int64_t(n - 1 - k) * m_glyph.height * stride, stride, width, m_bytesPerPixel};
        int x = DrawStampText(band, 0, ch.label + QLatin1Char(' '), m_glyph);
        if (std::fabs(ch.factor) > 1e-10f) {
            const float raw = scan >= 0 && scan <= INT32_MAX ? m_data->sample(m_positions[size_t(k)], int(scan)) : 0.0f;
            x = DrawStampText(band, x, QString::asprintf("%8.2f ", double(ch.scaled(raw))), m_glyph);
        }
        DrawStampText(band, x, ch.units, m_glyph);
    }
    return true;
}
