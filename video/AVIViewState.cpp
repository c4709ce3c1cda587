// The video view's display state: construction of its tables, what it sets up at the end of opening
// (reticle, text lines, the kept window size, the Color Map), its accessors and its going away.
#include "video/AVIView.h"

#include "platform/framework/Prompt.h"

#include "platform/framework/ChildFrame.h"
#include "platform/util/Numeric.h"
#include "video/ChildFrm.h"
#include "video/ClrFile.h"
#include "video/ColorConvertStream.h"
#include "video/ColorMapDlg.h"
#include "video/CompanionFiles.h"
#include "video/SequenceNames.h"

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTimer>

#include <cmath>

using namespace avi;

void CAVIView::initViewState()
{
    m_data.addSection(&m_notesSection);
    m_lutParams1.Reset();
    m_lutParams2.Reset();
    m_colorLut.Build(m_lutParams1, false);
    m_grayLut.Build(m_lutParams2, true);
}

QString CAVIView::ColorCoefficientFile(const QString& videoPath)
{
    const QFileInfo info(videoPath);
    QString stem, extension;
    seqnames::splitExtension(info.fileName(), stem, extension);
    seqnames::NumberedName parts;
    const bool numbered = extension.compare(QLatin1String(".avi"), Qt::CaseInsensitive) != 0 &&
                          seqnames::splitNumberedName(info.fileName(), parts);
    if (numbered)
        stem = parts.prefix;
    const QString found = FindCompanionFile(info.path() + QLatin1Char('/') + stem + QStringLiteral(".clr"));
    // A saved sequence shot_00.bmp has its colours under the base name, shot.clr, which is also
    // the name Save Settings proposes.
    if (found.isEmpty() && extension.compare(QLatin1String(".avi"), Qt::CaseInsensitive) != 0)
        return FindCompanionFile(ProposedClrName(videoPath));
    return found;
}

StreamRef CAVIView::convertColour(StreamRef source, const QString& path)
{
    // Only an 8-bit stream holds a Bayer pattern; colour sources stay as they are.
    int32_t size = 0;
    AVIStreamReadFormat(source.get(), 0, nullptr, &size);
    std::vector<uint8_t> format(static_cast<size_t>(std::max(size, 0)));
    if (size < dibformat::kInfoHeaderBytes || AVIStreamReadFormat(source.get(), 0, format.data(), &size) != AVIERR_OK)
        return source;
    const BitmapInfoHeader h = BitmapInfoHeader::load(format.data());
    if (h.biBitCount != 8)
        return source;
    const QString clr = ColorCoefficientFile(path);
    if (clr.isEmpty())
        return source;
    // A .clr that cannot be used leaves the video showing its mosaic, and the user is told why.
    QString why;
    // The converting stream takes the source's reference over.
    StreamRef converted(CreateColorConvertStream(source.get(), clr, h.biWidth, std::abs(h.biHeight), &why));
    if (!converted) {
        fw::prompt().message(QStringLiteral("Error loading color coefficients from file.  Bad format or unreadable.") +
                             QStringLiteral("\n") + clr + (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return source;
    }
    (void)source.release();
    m_colorConverted = true;
    m_colorStream = static_cast<ColorConvertStream*>(converted.get());
    return converted;
}

void CAVIView::detectSourceColour()
{
    // A grey 8-bit source opens with colour display off; any other with it on.
    int32_t size = 0;
    AVIStreamReadFormat(m_read.get(), 0, nullptr, &size);
    bool grey = false;
    if (size >= dibformat::kInfoHeaderBytes) {
        std::vector<uint8_t> format(static_cast<size_t>(size));
        if (AVIStreamReadFormat(m_read.get(), 0, format.data(), &size) == AVIERR_OK) {
            const BitmapInfoHeader h = BitmapInfoHeader::load(format.data());
            if (h.biBitCount == 8 && h.biSize <= uint32_t(size)) {
                const int64_t room = (int64_t(size) - h.biSize) / dibformat::kColorEntryBytes;
                int64_t used = h.biClrUsed ? int64_t(h.biClrUsed) : 256;
                used = std::min<int64_t>({used, room, 256});
                grey = true;
                for (int64_t i = 0; i < used && grey; ++i) {
                    const uint8_t* q = format.data() + h.biSize + i * dibformat::kColorEntryBytes;
                    grey = q[0] == q[1] && q[1] == q[2];
                }
            }
        }
    }
    m_displayColorFlag = grey ? 0 : 1;
    m_lutParams1.grayDisplay = grey ? 1 : 0;
    m_colorLut.Build(m_lutParams1, false);
}

void CAVIView::applyOpenDisplaySettings(const QString& path)
{
    const VideoViewOptions options = m_frameLink ? m_frameLink->videoViewOptions() : VideoViewOptions{};
    m_openedFromFile = true;
    const QString ext = QFileInfo(path).suffix().toLower();
    // Similar automatic-download bitmaps loaded as one video count from their first file.
    if (ext == QLatin1String("bmp") && !m_paddedSequence)
        m_state.zeroFrame = 0;

    m_reticle = QPoint(m_width / 2, m_height / 2);
    m_reticleOn = options.autoEnableReticle;
    m_textInfo.timing = options.autoDisplayTextTiming;
    m_textInfo.trigger = options.autoDisplayTextTrigger;
    m_textInfo.shown = m_textInfo.timing || m_textInfo.trigger;
    ApplyTextInfo();

    if (!m_colorMap)
        m_colorMap = new CColorMapDlg(this);
    m_colorMap->SetTitle(path);
    m_colorMap->SetValues(m_pixelScale.scale, m_pixelScale.offset);

    // Snapped to the image's proportions; a maximised frame shows the whole image fitted instead.
    if (auto* frame = qobject_cast<CChildFrame*>(parentFrame()))
        frame->ResizeByDrag();
    const auto fitWhenMaximised = [this] {
        if (QMdiSubWindow* sub = subWindow(); sub && sub->isMaximized() && !IsWindowZoom()) {
            SetWindowZoom(true);
            viewport()->update();
        }
    };
    fitWhenMaximised();
    // The MDI area maximises a new window only once it is shown.
    QTimer::singleShot(0, this, fitWhenMaximised);

    const QSize stored = options.playerWindowSize;
    if (stored.width() > 0 && stored.height() > 0) {
        m_zoomCentre = QPoint(stored.width() / 2, stored.height() / 2);
        applyStoredWindowSize(stored);
        // After the deferred fit to the image, which would undo it.
        QTimer::singleShot(0, this, [this, stored] { applyStoredWindowSize(stored); });
    }
    viewport()->update();
    // A video whose binary data file holds notes shows them at once.
    if (m_notes.HasNotes())
        ShowNotesWindow();
}

void CAVIView::applyStoredWindowSize(const QSize& stored)
{
    if (m_height <= 0)
        return;
    // The last window's height at this image's proportions, as far as the main window holds it.
    const double aspect = double(m_width) / m_height;
    SizeFrameToClient(QSize(saturatingTrunc(stored.height() * aspect), stored.height()));
}

CColorMapDlg* CAVIView::colorMap() const { return m_colorMap; }

void CAVIView::EnableReticle(bool on)
{
    if (m_reticleOn == on)
        return;
    m_reticleOn = on;
    viewport()->update();
}

void CAVIView::SetReticlePosition(QPoint image)
{
    if (m_width <= 0 || m_height <= 0)
        return;
    image.setX(std::clamp(image.x(), 0, m_width - 1));
    image.setY(std::clamp(image.y(), 0, m_height - 1));
    // Put anywhere, even onto the pixel it was on, the reticle is the user's pick.
    m_reticleOnChosenRegion = false;
    if (image == m_reticle)
        return;
    m_reticle = image;
    // The values under the new point come with the next paint.
    m_reticleRaw = m_reticleShown = Pixel{};
    viewport()->update();
}

std::optional<QPoint> CAVIView::reticlePosition() const
{
    if (!m_reticleOn)
        return std::nullopt;
    return m_reticle;
}

bool CAVIView::GetReticlePosition(QPoint& out) const
{
    out = m_reticleOn ? m_reticle : QPoint(0, 0);
    return m_reticleOn;
}

ImageViewInfo::Pixel CAVIView::displayedPixel(QPoint image) const
{
    return m_reticleOn && image == m_reticle ? m_reticleShown : Pixel{};
}

ImageViewInfo::Pixel CAVIView::rawPixel(QPoint image) const
{
    return m_reticleOn && image == m_reticle ? m_reticleRaw : Pixel{};
}

bool CAVIView::GetZoomRegion(QRect& out) const
{
    const bool attached = magnifier() != nullptr;
    out = attached ? m_zoomRegion : QRect();
    return attached;
}

void CAVIView::SetSelectionRect(const QRect& image)
{
    m_selection = image;
    viewport()->update();
}

void CAVIView::SetFilterMode(int mode)
{
    if (mode < FramePipeline::kUnfiltered || mode > FramePipeline::kSharpen || mode == m_filter)
        return;
    m_filter = mode;
    viewport()->update();
}

void CAVIView::SetNavigatorCorner(int corner)
{
    if (corner < -1 || corner > 3 || corner == m_navigatorCorner)
        return;
    m_navigatorCorner = corner;
    viewport()->update();
}

void CAVIView::GetPixelScaling(double& scale, double& offset) const
{
    scale = m_pixelScale.scale;
    offset = m_pixelScale.offset;
}

void CAVIView::SetPixelScaling(double scale, double offset)
{
    m_pixelScale.scale = scale;
    m_pixelScale.offset = offset;
    if (m_colorMap)
        m_colorMap->SetValues(scale, offset);
}

void CAVIView::SetPixelScaleLabel(const QString& label) { m_pixelScale.label = label; }

void CAVIView::ApplyImageSettings(const CBasicLutParams& colour, const CBasicLutParams& grey)
{
    m_lutParams1 = colour;
    m_lutParams2 = grey;
    m_colorLut.Build(m_lutParams1, false);
    m_grayLut.Build(m_lutParams2, true);
    RedrawFrame();
}

DisplaySettings CAVIView::displaySettings() const
{
    DisplaySettings settings;
    settings.filter = m_filter;
    settings.colorLut = &m_colorLut;
    settings.grayLut = &m_grayLut;
    settings.showColorAsGray = m_lutParams1.grayDisplay != 0;
    settings.grayCurve = m_grayMode;
    settings.grayGrowth = m_grayGrowth;
    return settings;
}

int64_t CAVIView::EstimateSaveSize(int format, int64_t frames, int64_t imageBytes, int tableEntries)
{
    if (imageBytes < 0)
        return -1;
    const int64_t table = 4 * int64_t(tableEntries);
    switch (format) {
    case int(SaveFormat::Avi):
        return frames * imageBytes + 212 + table;
    case int(SaveFormat::Bitmaps):
        return frames * (imageBytes + 40 + table);
    case int(SaveFormat::Tiffs):
        return frames * (imageBytes + 2048 + table);
    case int(SaveFormat::Jpegs):
        return -1;
    default:
        return frames * imageBytes;
    }
}

int64_t CAVIView::EstimateSaveSize(int format, int frames) const
{
    // Below 0: the play range, between the markers that are set.
    const int64_t first = m_rangeStart.value_or(0);
    const int64_t last = m_rangeEnd.value_or(m_frameCount - 1);
    const int64_t count = frames < 0 ? std::max<int64_t>(last - first + 1, 0) : int64_t(frames);
    // The frames painted last, or before any paint the stream's format.
    if (m_lastImageBytes >= 0)
        return EstimateSaveSize(format, count, m_lastImageBytes, m_lastTableEntries);
    return EstimateSaveSize(format, count, m_formatImageBytes, m_formatTableEntries);
}

void CAVIView::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    closeNotesWindow();
    // A window that never showed a video keeps no size for the next one.
    if (m_frameCount > 0 && m_frameLink) {
        const QSize client = clientRect().size();
        if (client.width() > 0 && client.height() > 0)
            m_frameLink->storePlayerWindowSize(client);
    }
    m_frameCount = 1;
    m_currentFrame = 0;
    CloseMagnifiers();
    // The spreadsheet analysis reads this view through the video's part of it: it lets go now,
    // and its window closes.
    if (SpreadsheetLink* sheet = std::exchange(m_spreadsheet, nullptr))
        sheet->videoClosing();
}
