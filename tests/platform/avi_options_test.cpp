// The compression-options dialog of a save: what it offers, and the options it hands back.
#include "AviTestSupport.h"

#include "platform/avi/AviSaveOptionsDialog.h"
#include "common/ValuePairs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace avi;

namespace {

// The FOURCC tags that the compressor list carries as item data. Entries are found by these
// values, not by their visible text.
constexpr FOURCC kMjpg = mmioFOURCC('M', 'J', 'P', 'G');
constexpr FOURCC kFfv1 = mmioFOURCC('F', 'F', 'V', '1');

TEST(AviSaveOptions, OffersOurEncodersAndHandsBackTheChoice)
{
    // These flags ask for the key-frame, data-rate and preview choices. The dialog built with 0
    // further down shows that, without them, the key-frame and data-rate boxes are hidden.
    AviSaveOptionsDialog dialog(ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE | ICMF_CHOOSE_PREVIEW);
    auto* compressor = dialog.findChild<QComboBox*>("compressor");
    auto* quality = dialog.findChild<QSlider*>("quality");
    auto* keyFrames = dialog.findChild<QCheckBox*>("keyFrames");
    auto* every = dialog.findChild<QSpinBox*>("keyFrameEvery");
    auto* dataRate = dialog.findChild<QCheckBox*>("dataRate");
    ASSERT_TRUE(compressor && quality && keyFrames && every && dataRate);
    // Entry 0 carries 0, which stands for no compressor. So a findData result of at least 1 means
    // MJPG is offered after it.
    EXPECT_EQ(compressor->itemData(0).toUInt(), 0u) << "uncompressed first";
    EXPECT_GE(compressor->findData(QVariant::fromValue(uint32_t(kMjpg))), 1);

    // The save's own defaults: no compressor, default quality.
    AVICOMPRESSOPTIONS start;
    start.fccType = streamtypeVIDEO;
    start.dwQuality = 0xFFFFFFFFu;
    start.dwKeyFrameEvery = 0xFFFFFFFFu;
    dialog.setOptions(start);
    EXPECT_EQ(compressor->currentIndex(), 0);
    EXPECT_FALSE(quality->isEnabled());
    AVICOMPRESSOPTIONS o = dialog.options();
    EXPECT_EQ(o.fccHandler, 0u);
    // With no compressor chosen, neither the key-frame flag nor the data-rate flag is handed back.
    EXPECT_EQ(o.dwFlags & (AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE), 0u);

    start.fccHandler = kMjpg;
    start.dwQuality = 8000;
    start.dwFlags = AVICOMPRESSF_KEYFRAMES;
    start.dwKeyFrameEvery = 5;
    dialog.setOptions(start);
    EXPECT_TRUE(quality->isEnabled());
    // Checking the data-rate box while no rate was given hands back a default of 300 KiB per
    // second. That is 300 * 1024 = 307200 bytes.
    dataRate->setChecked(true);
    EXPECT_FALSE(quality->isEnabled()) << "a data rate decides the quality";
    o = dialog.options();
    EXPECT_EQ(o.fccHandler, kMjpg);
    EXPECT_EQ(o.dwKeyFrameEvery, 5u);
    EXPECT_EQ(o.dwFlags & AVICOMPRESSF_KEYFRAMES, AVICOMPRESSF_KEYFRAMES);
    EXPECT_EQ(o.dwFlags & AVICOMPRESSF_DATARATE, AVICOMPRESSF_DATARATE);
    EXPECT_EQ(o.dwBytesPerSecond, 300u * 1024u);

    const int lossless = compressor->findData(QVariant::fromValue(uint32_t(kFfv1)));
    // FFV1 may not be offered, so this is checked only when findData finds it. Choosing it
    // disables quality and data rate, and it clears the data-rate flag even though the box was
    // left checked.
    if (lossless > 0) {
        compressor->setCurrentIndex(lossless);
        EXPECT_FALSE(quality->isEnabled());
        EXPECT_FALSE(dataRate->isEnabled());
        EXPECT_EQ(dialog.options().dwFlags & AVICOMPRESSF_DATARATE, 0u);
    }

    // The quality and its figure, swept as the program's windows are.
    compressor->setCurrentIndex(compressor->findData(QVariant::fromValue(uint32_t(kMjpg))));
    // With MJPG chosen again and the data rate unchecked, the quality slider is enabled again. The
    // sweep then expects exactly one pair, moved at least once, with no faults.
    dataRate->setChecked(false);
    const valuepairs::Sweep swept = valuepairs::PairSweep(&dialog, QStringLiteral("Video Compression")).run();
    EXPECT_EQ(swept.pairs, 1);
    EXPECT_GT(swept.moves, 0);
    EXPECT_TRUE(swept.faults.isEmpty()) << swept.faults.join('\n').toStdString();

    AviSaveOptionsDialog plain(0);
    EXPECT_TRUE(plain.findChild<QCheckBox*>("keyFrames")->isHidden());
    EXPECT_TRUE(plain.findChild<QCheckBox*>("dataRate")->isHidden());
}

TEST(AviSaveOptions, TheCallFillsTheOptionsOnOkOnly)
{
    avitest::Bytes frame = avitest::pattern(4, 4, 24, 0);
    // Any video stream will do: a file written for the purpose.
    QTemporaryDir dir;
    const QString path = dir.filePath("s.avi");
    ASSERT_EQ(avitest::writeAvi(path, 4, 4, 24, {frame}), AVIERR_OK);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFile(&s, path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    AVICOMPRESSOPTIONS opts;
    opts.fccHandler = kMjpg;
    opts.dwQuality = 0xFFFFFFFFu;  // the codec's default
    AVICOMPRESSOPTIONS* list[] = {&opts};

    // AVISaveOptions blocks in its modal dialog. The zero-delay timer fires inside that loop and
    // closes whichever modal dialog is active, so it must be queued before each call.
    auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                ok ? d->accept() : d->reject();
        });
    };
    answer(false);
    EXPECT_FALSE(AVISaveOptions(nullptr, ICMF_CHOOSE_KEYFRAME, 1, &s, list));
    EXPECT_EQ(opts.dwFlags, 0u) << "Cancel changes nothing";
    answer(true);
    EXPECT_TRUE(AVISaveOptions(nullptr, ICMF_CHOOSE_KEYFRAME, 1, &s, list));
    EXPECT_EQ(opts.fccHandler, kMjpg);
    // The 0xFFFFFFFF quality given in opts comes back as 7500 on OK.
    EXPECT_EQ(opts.dwQuality, 7500u);
    EXPECT_EQ(opts.dwFlags & AVICOMPRESSF_VALID, AVICOMPRESSF_VALID);
    // The counts the call accepts are shown only so far: a stream count of two is refused.
    EXPECT_FALSE(AVISaveOptions(nullptr, 0, 2, &s, list)) << "one stream only";
    AVIStreamRelease(s);
}

} // namespace
