// Colour decoding of the video view: a colour file through its converting stream, a colour
// camera's memory through the view's own settings, which start from the camera's coefficients.
#include "video/AVIView.h"

#include "platform/avi/BitmapInfo.h"
#include "video/CameraMemoryStream.h"
#include "video/CameraColorAdjustDlg.h"
#include "video/ColorConvertStream.h"
#include "video/ImageSettingsDlg.h"

#include <algorithm>
#include <cstring>

using namespace avi;

bool CAVIView::hasColorState() const { return m_colorStream || m_decode.decodeEnabled; }

colorlib::Matrix CAVIView::cameraRows(const ColorRows& rows) const
{
    colorlib::Matrix m = rows;
    if (m_cameraType == 2)
        std::swap(m[0], m[2]);
    return m;
}

void CAVIView::reopenFrameGetter()
{
    if (m_getFrame)
        AVIStreamGetFrameClose(m_getFrame);
    m_getFrame = m_read ? AVIStreamGetFrameOpen(m_read.get(), nullptr) : nullptr;
    m_heldFrame = nullptr;
    m_heldIndex = -1;
    m_heldBytes = 0;
}

bool CAVIView::GetColorDisplay() const
{
    if (m_colorStream)
        return m_colorStream->enabled();
    return m_decode.decodeEnabled && m_decode.colorDisplay;
}

void CAVIView::SetColorDisplay(bool on)
{
    if (!hasColorState())
        return;
    if (m_colorStream) {
        if (m_colorStream->enabled() == on)
            return;
        // The stream's frames change between 8 and 24 bits: the getter must follow.
        m_colorStream->setEnabled(on);
        reopenFrameGetter();
    } else {
        m_decode.colorDisplay = on;
        // A Veloxa camera decodes its recording itself: its frames change between 8 and 24 bits.
        if (m_cameraType == 2 && VeloxaStreamSetColorOutput(m_cameraStream, on))
            reopenFrameGetter();
    }
    m_displayColorFlag = on ? 1 : 0;
    m_lutParams1.grayDisplay = on ? 0 : 1;
    m_colorLut.Build(m_lutParams1, false);
    RedrawFrame();
    // An Image Settings window serving this view hands its records back at its next edit: it must
    // hold the grey switch set just now, not the one it was given before.
    if (CImageSettingsDlg* dlg = imageSettingsDialog(); dlg && dlg->owner() == this)
        LinkImageSettings(on);
}

int CAVIView::GetDepthFormat() const
{
    if (m_colorStream)
        return m_colorStream->depthMode();
    if (m_decode.decodeEnabled && m_cameraType == 2)
        return VeloxaStreamGetDepthMode(m_cameraStream);
    return -1;
}

void CAVIView::SetDepthFormat(int code)
{
    if (m_colorStream)
        m_colorStream->setDepthMode(code);
    else if (m_decode.decodeEnabled && m_cameraType == 2)
        VeloxaStreamSetDepthMode(m_cameraStream, code);
    else
        return;
    RedrawFrame();
}

bool CAVIView::GetFiltering() const
{
    if (m_colorStream)
        return m_colorStream->filtering();
    return m_decode.decodeEnabled && m_decode.filtering;
}

void CAVIView::SetFiltering(bool on)
{
    if (m_colorStream)
        m_colorStream->setFiltering(on);
    else if (m_decode.decodeEnabled)
        m_decode.filtering = on;
    else
        return;
    RedrawFrame();
}

colorlib::Matrix CAVIView::GetMatrix(int which) const
{
    if (m_colorStream)
        return which == 0 ? m_colorStream->matrix() : m_colorStream->givenMatrix();
    if (!m_decode.decodeEnabled)
        return {};
    if (which == 0)
        return m_decode.coefficients;
    return m_camera ? cameraRows(m_camera->colorCoefficients(true)) : colorlib::Matrix{};
}

colorlib::Matrix CAVIView::fileRows(const colorlib::Matrix& working) const
{
    // A colour file's stream decodes with its file's rows as they stand.
    if (m_colorStream || !m_decode.decodeEnabled)
        return working;
    return cameraRows(working);
}

void CAVIView::SetMatrix(const colorlib::Matrix& m)
{
    if (m_colorStream) {
        m_colorStream->setMatrix(m);
    } else if (m_decode.decodeEnabled) {
        // The playback's own: the camera decodes each read with the rows handed with it, and its
        // own coefficients (which it keeps as its defaults) stay as they are.
        m_decode.coefficients = m;
        if (m_cameraType == 2)
            VeloxaStreamSetMatrix(m_cameraStream, cameraRows(m));
    } else {
        return;
    }
    RedrawFrame();
}

void CAVIView::ScaleMatrix(float p0, float p1, float p2, colorlib::Matrix& rows)
{
    const float p[3] = {p0, p1, p2};
    for (size_t k = 0; k < 3; ++k)
        for (float& v : rows[k])
            v *= p[k] * 0.01f;
    SetMatrix(rows);
}

void CAVIView::SetWhiteBalance(int red, int green, int blue)
{
    if (!hasColorState())
        return;
    colorlib::Matrix m;
    {
        // A file's gains act on the matrix it was given; a camera's on its working rows.
        colorlib::ColorLibGuard lib;
        lib->SetColorMatrix(m_colorStream ? m_colorStream->givenMatrix() : m_decode.coefficients);
        lib->SetWhiteBalance(red, green, blue);
        m = lib->GetColorMatrix();
    }
    SetMatrix(m);
}

int CAVIView::WhiteBalanceRegion(const QRect& region, int means[3])
{
    means[0] = means[1] = means[2] = 0;
    if (!hasColorState() || !m_read)
        return colorlib::kRegionOutside;
    const QRect r = region.normalized();
    const bool kept = GetColorDisplay();
    int rc = colorlib::kRegionOutside;
    colorlib::Matrix result{};
    if (m_colorStream) {
        // Measured on the current frame in colour, whatever is shown.
        m_colorStream->setEnabled(true);
        std::vector<uint8_t> colour(size_t(std::max(m_colorStream->frameBytes(), 0)));
        if (m_colorStream->Read(m_currentFrame, 1, colour.data(), int32_t(colour.size()), nullptr, nullptr) ==
            AVIERR_OK)
            rc = m_colorStream->whiteBalanceRegion(r.left(), r.top(), r.width(), r.height());
        m_colorStream->setEnabled(kept);
        m_colorStream->whiteBalanceMeans(means[0], means[1], means[2]);
        result = m_colorStream->matrix();
    } else {
        // A camera frame: 24-bit rows padded to 4 bytes, or an 8-bit mosaic, in the order its header says.
        size_t bytes = 0;
        const auto* packed = static_cast<const uint8_t*>(shownFrame(bytes));
        if (!packed || bytes < size_t(dibformat::kInfoHeaderBytes))
            return colorlib::kRegionOutside;
        const BitmapInfoHeader h = BitmapInfoHeader::load(packed);
        const int w = h.biWidth, height = std::abs(h.biHeight);
        const int bpp = h.biBitCount / 8;
        if (w <= 0 || height <= 0 || (bpp != 1 && bpp != 3))
            return colorlib::kRegionOutside;
        const size_t palette = bpp == 1 ? size_t(h.biClrUsed ? h.biClrUsed : 256) * 4 : 0;
        const int64_t stride = dibformat::strideBytes(w, h.biBitCount);
        const uint8_t* bits = packed + h.biSize + palette;
        if (h.biSize + palette + size_t(stride) * size_t(height) > bytes)
            return colorlib::kRegionOutside;
        // Row by row: the frame's rows are padded, the library's are not.
        std::vector<uint8_t> top(size_t(w) * size_t(height) * size_t(bpp));
        for (int y = 0; y < height; ++y)
            std::memcpy(top.data() + size_t(y) * size_t(w) * size_t(bpp),
                        bits + int64_t(h.biHeight > 0 ? height - 1 - y : y) * stride,
                        size_t(w) * size_t(bpp));
        std::vector<uint8_t> colour;
        colorlib::ColorLibGuard lib;
        lib->SetColorMatrix(m_decode.coefficients);
        if (bpp == 1) {
            colour.resize(top.size() * 3);
            const int mode = MapVeloxaDepthMode(std::max(GetDepthFormat(), 0), DepthCoding::HeadToInterface) & 0xFF;
            lib->MonoToRgb(w, height, mode, 0, !m_decode.filtering, top.data(), colour.data());
        } else {
            colour = std::move(top);
        }
        if (lib->AllocBuffers(w, height) == 0)
            rc = lib->WhiteBalanceRegion(r.left(), r.top(), r.width(), r.height(), colour.data());
        lib->GetWhiteBalance(&means[0], &means[1], &means[2]);
        result = lib->GetColorMatrix();
    }
    if (rc == colorlib::kRegionOutside) {
        means[0] = means[1] = means[2] = 0;
        return rc;
    }
    SetMatrix(result);
    return rc;
}

void CAVIView::SetRegionSelectMode(bool on)
{
    m_balanceRegionMode = on;
    m_balanceRegion = QRect();
    if (on) {
        m_mouse.BeginRegionSelection();
        Geometry().ClearModes();
        OnSetCursor();
    } else {
        RedrawNow();
    }
}

std::vector<ColorAdjustOwner::Preset> CAVIView::colorPresets() const
{
    if (m_colorStream || !m_decode.decodeEnabled || !m_camera)
        return {};
    return {{QStringLiteral("Factory Preset"), cameraRows(m_camera->colorCoefficients(true))}};
}

QString CAVIView::videoPath() const
{
    const CAVIDoc* doc = GetDocument();
    if (!doc)
        return {};
    // A camera's memory has no file yet: it is named as its window.
    return doc->pathName().isEmpty() ? doc->GetBaseTitle().trimmed() : doc->pathName();
}

CCameraColorAdjustDlg* CAVIView::colorAdjustDialog() const { return m_colorAdjust.data(); }

void CAVIView::OnColorAdjust()
{
    if (!hasColorState())
        return;
    if (!m_colorAdjust)
        m_colorAdjust = new CCameraColorAdjustDlg(this, this);
    m_colorAdjust->open();
}
