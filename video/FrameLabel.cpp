/*
 * Writes a line of text into the top-left corner of a raw frame buffer. The header is checked
 * first, and the whole image must fit in the buffer. The text is then drawn black on white into a
 * small RGB32 image with an unsmoothed font, clipped to the frame's size. Each of its pixels is
 * copied into the frame's rows, converted to the frame's depth, with the row order taken from the
 * sign of the height.
 */
#include "video/FrameLabel.h"

#include "platform/avi/BitmapInfo.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

using namespace dibformat;

namespace {

QFont labelFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(16);
    // Two colours only, as the frame's own drawing had: no grey fringes in 8-bit frames.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

bool DrawFrameLabel(const void* format, void* buffer, int64_t size, const QString& text)
{
    // Drawing text with QFont and QPainter needs a GUI application; under a core application the
    // frame is left alone.
    if (!format || !buffer || text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const BitmapInfoHeader h = BitmapInfoHeader::load(static_cast<const uint8_t*>(format));
    const int bits = h.biBitCount;
    // A height of INT32_MIN is refused because its absolute value does not fit in 32 bits.
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || h.biWidth <= 0 || h.biHeight == 0
        || h.biHeight == INT32_MIN)
        return false;
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    const int64_t stride = strideBytes(h.biWidth, bits);
    if (stride * rows > size)
        return false;

    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    // The box is clipped to the frame, so a long label is cut at the right edge and nothing is
    // written past a row or the last row.
    const int boxWidth = int(std::min<int64_t>(metrics.horizontalAdvance(text), h.biWidth));
    const int boxHeight = int(std::min<int64_t>(metrics.height(), rows));
    if (boxWidth <= 0 || boxHeight <= 0)
        return false;

    QImage box(boxWidth, boxHeight, QImage::Format_RGB32);
    box.fill(Qt::white);
    {
        QPainter painter(&box);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The baseline sits at the ascent, so the tops of the glyphs meet the top edge of the box.
        painter.drawText(0, metrics.ascent(), text);
    }

    auto* frame = static_cast<uint8_t*>(buffer);
    const int bytesPerPixel = bits / 8;
    for (int y = 0; y < boxHeight; ++y) {
        // y counts from the top of the picture; bottom-up frames keep the top row last.
        const int64_t row = h.biHeight > 0 ? rows - 1 - y : y;
        uint8_t* dst = frame + row * stride;
        const auto* src = reinterpret_cast<const QRgb*>(box.constScanLine(y));
        for (int x = 0; x < boxWidth; ++x) {
            const QRgb c = src[x];
            uint8_t* p = dst + int64_t(x) * bytesPerPixel;
            switch (bits) {
            case 8:
                p[0] = uint8_t(qGray(c));
                break;
            case 16: {
                // Five bits per field, red highest, top bit 0: white packs to 0x7FFF and black to
                // 0.
                const uint16_t v = uint16_t(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
                break;
            }
            default:
                p[0] = uint8_t(qBlue(c));
                p[1] = uint8_t(qGreen(c));
                p[2] = uint8_t(qRed(c));
                if (bits == 32)
                    p[3] = 0;
                break;
            }
        }
    }
    return true;
}
