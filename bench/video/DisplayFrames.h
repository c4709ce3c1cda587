#pragma once
// The 1280 x 1024 frames the display benchmarks draw, as our pipeline reads them (packed, rows
// bottom-up) and as OpenCV reads them (top-down Mats), with the look-up tables of both sides:
// 8-bit grey with a non-identity LUT 2, and 24-bit with a non-identity LUT 1 on every channel.
#include "video/BasicLut.h"

#include "platform/avi/BitmapInfo.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace benchframes {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

inline uint8_t sample(int x, int y, int c) { return uint8_t((x * (3 + c) + y * 5 + c * 40) ^ (x >> 4)); }

struct Frames {
    Frames()
    {
        grey = make(8);
        colour = make(24);
        CBasicLutParams g;
        g.contrast[0] = 40;
        g.gamma[0] = 1.8;
        greyLut.Build(g, true);
        CBasicLutParams c;
        c.brightness[0] = 12;
        c.gamma[1] = 2.2;
        c.expLog[2] = -30;
        colourLut.Build(c, false);
        // The same tables as OpenCV LUT inputs.
        lut8 = cv::Mat(1, 256, CV_8UC1);
        lut24 = cv::Mat(1, 256, CV_8UC3);
        for (int i = 0; i < 256; ++i) {
            lut8.at<uint8_t>(0, i) = greyLut.Palette()[i].red;
            const RgbQuad& q = colourLut.Palette()[i];
            lut24.at<cv::Vec3b>(0, i) = cv::Vec3b(q.blue, q.green, q.red);
        }
        // Top-down pictures for the library (our frames are bottom-up).
        greyMat = cv::Mat(kHeight, kWidth, CV_8UC1);
        colourMat = cv::Mat(kHeight, kWidth, CV_8UC3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                greyMat.at<uint8_t>(y, x) = sample(x, y, 0);
                colourMat.at<cv::Vec3b>(y, x) = cv::Vec3b(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2));
            }
    }

    static std::vector<uint8_t> make(int bits)
    {
        const int entries = bits == 8 ? 256 : 0;
        const int64_t stride = dibformat::strideBytes(kWidth, bits);
        std::vector<uint8_t> out(size_t(40 + 4 * entries + stride * kHeight));
        BitmapInfoHeader h;
        h.biWidth = kWidth;
        h.biHeight = kHeight;
        h.biBitCount = uint16_t(bits);
        h.biClrUsed = uint32_t(entries);
        h.store(out.data());
        for (int i = 0; i < entries; ++i)
            dibformat::putLe32(out.data() + 40 + 4 * i, uint32_t(i) * 0x010101u);
        uint8_t* bitsStart = out.data() + 40 + 4 * entries;
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = bitsStart + stride * (kHeight - 1 - y);
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < bits / 8; ++c)
                    row[x * (bits / 8) + c] = sample(x, y, c);
        }
        return out;
    }

    std::vector<uint8_t> grey, colour;
    CBasicLUT greyLut, colourLut;
    cv::Mat lut8, lut24, greyMat, colourMat;
};

inline Frames& frames()
{
    static Frames f;
    return f;
}

} // namespace benchframes
