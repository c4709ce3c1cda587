// make_sample [output.avi] [frames]: writes the bundled sample video, 640 x 480 8-bit grey at
// 1000 frames per second, uncompressed, through the suite's own AVI writer, and beside it the
// configuration file a recording carries, so the player shows its recorded rate and times in
// seconds.
#include "SampleScene.h"

#include "platform/avi/AviFile.h"
#include "video/CfgFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace avi;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString out = args.size() > 1 ? args[1] : QStringLiteral("resources/tavro/sample/sample.avi");
    // QString::toInt gives 0 for text that is not a number, so a mistyped count fails the positive
    // check below instead of writing an empty video.
    const int frames = args.size() > 2 ? args[2].toInt() : 60;
    if (frames <= 0) {
        std::fprintf(stderr, "make_sample: frame count must be positive\n");
        return 2;
    }
    // The output's folder is created first so that the AVI file can be created in it.
    QDir().mkpath(QFileInfo(out).absolutePath());

    BitmapInfoHeader h;
    h.biWidth = sample::kWidth;
    h.biHeight = sample::kHeight;
    h.biBitCount = 8;
    // 640 x 480 one-byte pixels: 307200 bytes. A row of 640 bytes is already a multiple of 4, so
    // rows carry no padding.
    h.biSizeImage = uint32_t(sample::kWidth * sample::kHeight);
    h.biClrUsed = 256;
    // The stream format is the 40-byte header followed by 256 palette entries of 4 bytes. The loop
    // fills each entry's first three bytes with its own index, a grey ramp; the fourth byte stays
    // 0 from the vector's initialisation. For example, entry 200 fills bytes 840 to 842 with 200.
    std::vector<uint8_t> format(40 + 1024);
    h.store(format.data());
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            format[size_t(40 + 4 * i + c)] = uint8_t(i);

    AVIFileInit();
    PAVIFILE file = nullptr;
    HRESULT hr = AVIFileOpen(&file, out, OF_CREATE | OF_WRITE, nullptr);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = sample::kRateFps;
    info.rcFrame = {0, 0, sample::kWidth, sample::kHeight};
    const char16_t name[] = u"Sample";
    std::copy(std::begin(name), std::end(name), info.szName);
    PAVISTREAM stream = nullptr;
    // Each step runs only while hr still holds AVIERR_OK, so the first failure skips the rest and
    // is reported once the handles are released.
    if (hr == AVIERR_OK)
        hr = AVIFileCreateStream(file, &stream, &info);
    if (hr == AVIERR_OK)
        hr = AVIStreamSetFormat(stream, 0, format.data(), int32_t(format.size()));
    std::vector<uint8_t> bits(size_t(sample::kWidth) * sample::kHeight);
    // Writing stops at the first frame that fails.
    for (int k = 0; hr == AVIERR_OK && k < frames; ++k) {
        const std::vector<uint8_t> rows = sample::renderFrame(k);
        // Source row y goes to row kHeight - 1 - y, so the top row 0 lands in row 479.
        for (int y = 0; y < sample::kHeight; ++y)  // stored bottom-up
            std::copy_n(rows.begin() + long(y) * sample::kWidth, sample::kWidth,
                        bits.begin() + long(sample::kHeight - 1 - y) * sample::kWidth);
        // Frame k goes to stream position k as one sample, marked as a key frame since every frame
        // is stored whole.
        hr = AVIStreamWrite(stream, k, 1, bits.data(), int32_t(bits.size()), AVIIF_KEYFRAME, nullptr, nullptr);
    }
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    AVIFileExit();
    if (hr != AVIERR_OK) {
        std::fprintf(stderr, "make_sample: writing %s failed (0x%08x)\n", qPrintable(out), unsigned(hr));
        return 1;
    }
    std::printf("%s: %d frames\n", qPrintable(out), frames);

    // Trigger at the first frame, not segmented; every frame exposed for its whole period.
    CCfgFileInfo record;
    record.FileName = QFileInfo(out).fileName();
    record.FrameRate = sample::kRateFps;
    // 1e9 / 1000 = 1,000,000 ns, one whole frame period at 1000 fps.
    record.ExposureNs = 1'000'000'000 / sample::kRateFps;
    record.BurstOffset = -1;
    record.Decimation = 1;
    const QString cfg = SaveConfigPath(out, QString());
    if (!WriteSequenceConfigFile(cfg, record, false)) {
        std::fprintf(stderr, "make_sample: writing %s failed\n", qPrintable(cfg));
        return 1;
    }
    std::printf("%s\n", qPrintable(cfg));
    return 0;
}
