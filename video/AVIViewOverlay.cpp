// What the video view draws over its frame and reads from it while painting: the overlays, the
// values under the reticle, the Color Map's palette and the playback-error report.
#include "video/AVIView.h"

#include "platform/framework/Prompt.h"
#include "video/ColorMapDlg.h"
#include "video/PixelValues.h"
#include "video/SequenceStreamBase.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

overlays::VideoOverlayState CAVIView::overlayState() const
{
    overlays::VideoOverlayState s;
    s.reticleOn = m_reticleOn;
    s.reticle = m_reticle;
    s.selection = m_selection;
    s.hasZoomRegion = m_hasZoomRegion;
    s.zoomRegion = m_zoomRegion;
    // The tracking document's regions of this frame, while it shows the current frame's features.
    const bool tracked = m_tracking && m_tracking->hasTrackingDocument()
                         && m_tracking->option(TrackingLink::Option::ShowCurrentFrameFeatures);
    if (tracked)
        s.featureRegions = m_tracking->featureRegions(m_currentFrame);
    if (m_tracking) {
        overlays::SheetMarks sheet = m_tracking->sheetMarks(m_currentFrame);
        s.calibrationPoints = std::move(sheet.calibrationPoints);
        s.analysisPoints = std::move(sheet.points);
        s.analysisRegions = std::move(sheet.regions);
    }
    s.noteIndicator = m_currentFrame < m_notes.GetFrameCount() && m_notes.HasFrameNote(m_currentFrame);
    return s;
}

void CAVIView::paintOverlays(QPainter& painter, const QImage* picture)
{
    // A view whose stream failed shows nothing more, overlays included.
    if (!m_getFrame || m_playbackError)
        return;
    overlays::DrawVideoOverlays(painter, overlayState(), Geometry(), clientRect().size(), picture);
    if (m_tracking && m_tracking->hasTrackingDocument())
        m_tracking->drawOverlays(painter, m_currentFrame, overlays::MappingOf(Geometry()), clientRect(), false);
    DrawNavigatorBox(&painter, m_navigatorCorner);
}

void CAVIView::readReticleValues(const void* packed, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(packed);
    // The raw value is the stored one: an 8-bit pixel's index, not its table colour, since the
    // index is what the pixel scaling turns into a measured value.
    const PixelValue raw = pixelvalues::ReadPackedPixel(p, bytes, m_reticle.x(), m_reticle.y(), false);
    m_reticleRaw = Pixel{};
    m_reticleRaw.channels = raw.channels;
    m_reticleRaw.grey = raw.value[2];
    m_reticleRaw.red = raw.value[2];
    m_reticleRaw.green = raw.value[1];
    m_reticleRaw.blue = raw.value[0];

    m_reticleShown = Pixel{};
    if (const std::optional<QRgb> shown = m_pipeline.DisplayedPixel(packed, bytes, m_reticle.x(), m_reticle.y())) {
        const int r = qRed(*shown), g = qGreen(*shown), b = qBlue(*shown);
        m_reticleShown.channels = m_pipeline.ShowsGrey() && r == g && g == b ? 1 : 3;
        m_reticleShown.grey = r;
        m_reticleShown.red = r;
        m_reticleShown.green = g;
        m_reticleShown.blue = b;
    }
}

bool CAVIView::SampleReticle(int frame, bool paint)
{
    if (!m_reticleOn || !m_getFrame || m_playbackError || m_frameCount <= 0)
        return false;
    frame = std::clamp(frame, 0, m_frameCount - 1);
    // A filtered pixel depends on its neighbours as the paint filtered them: paint that frame.
    if (paint || m_filter != FramePipeline::kUnfiltered) {
        showFrame(frame);
        if (m_heldIndex == frame && m_heldFrame)
            return true;  // the paint read the values
    }
    // Not painted (hidden window, or not asked to): read the frame here, leaving the current one.
    const void* packed = fetchFrame(frame);
    if (!packed)
        return false;
    readReticleValues(packed, m_heldBytes);
    return true;
}

void CAVIView::notePaintedFrame(const void* packed, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(packed);
    const BitmapInfoHeader h = BitmapInfoHeader::load(p);
    const int entries = h.biBitCount == 8 && h.biClrUsed == 0 ? 256 : int(std::min<uint32_t>(h.biClrUsed, 256));
    m_lastTableEntries = entries;
    m_lastImageBytes = dibformat::strideBytes(h.biWidth, h.biBitCount) * std::abs(int64_t(h.biHeight));

    if (m_reticleOn)
        readReticleValues(packed, bytes);

    if (m_colorMap && m_colorMap->isVisible()) {
        if (h.biBitCount == 8) {
            // The colours the indices show as now; handed over only when they changed.
            RgbQuad shown[256];
            const uint32_t* pal = m_pipeline.DisplayPalette8();
            for (int i = 0; i < 256; ++i)
                shown[i] = RgbQuad{uint8_t(qBlue(pal[i])), uint8_t(qGreen(pal[i])), uint8_t(qRed(pal[i])), 0};
            const RgbQuad* held = m_colorMap->colours();
            bool same = m_colorMap->GetCount() == entries;
            for (int i = 0; i < entries && same; ++i)
                same = held[i].blue == shown[i].blue && held[i].green == shown[i].green && held[i].red == shown[i].red;
            if (!same)
                m_colorMap->SetPalette(shown, entries);
        } else if (m_colorMap->GetCount() >= 0) {
            m_colorMap->SetPalette(nullptr, -1);
        }
    }
}

void CAVIView::reportPlaybackError()
{
    emit playbackFailed();
    // Why the frame could not be read, when a sequence's reader knows (a depth or layout it does
    // not handle): taken now, while it is the failed read's.
    const QString why = SequenceStreamReadFailure(m_paddedSequence ? m_paddedSequence : m_groupedSequence);
    // Painting must not throw or open a modal loop: the messages come once, after this paint.
    QTimer::singleShot(0, this, [this, why] {
        // A camera that does not answer says so itself, and that its recording is kept: telling
        // the user to close it would contradict that. The frames read again once it answers.
        if (m_camera && m_camera->saysItDoesNotAnswer()) {
            m_playbackError = false;
            return;
        }
        if (!why.isEmpty())
            fw::prompt().warn(why);
        fw::prompt().warn(QString::fromLatin1(kPlaybackErrorText));
    });
}
