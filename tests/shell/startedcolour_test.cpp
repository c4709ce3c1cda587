// The program as it ships: an 8-bit Bayer AVI with a colour-coefficient file beside it opens in
// colour, and its frames are the colour bars the mosaic was made from.
#include "platform/AviTestSupport.h"
#include "shell/StartedAppTest.h"
#include "shell/SystemConfigDlg.h"
#include "video/AVIView.h"
#include "video/ClrFile.h"
#include "video/CameraColorAdjustDlg.h"
#include "video/ColorConvertStream.h"
#include "video/ImageSettingsDlg.h"
#include "video/ViewCommandIds.h"
#include "video/ViewMenuModel.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

#include <array>

namespace {

class StartedColourTest : public StartedAppTest {
protected:
    StartedColourTest() { withSubsystems = true; }

    // Writes an 8-bit AVI of one mosaic frame (grey palette) with its .clr beside it, and opens it.
    CAVIView* open(const QString& path, int w, int h, const avitest::Bytes& frame, const colorlib::Matrix& rows,
                   fw::Document*& doc)
    {
        avitest::Bytes grey;
        for (int i = 0; i < 256; ++i)
            grey.insert(grey.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        if (avitest::writeAvi(path, w, h, 8, {frame}, 30, grey) != avi::AVIERR_OK ||
            !WriteClrFile(QFileInfo(path).path() + "/" + QFileInfo(path).completeBaseName() + ".clr", rows))
            return nullptr;
        doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
};

}  // namespace

TEST_F(StartedColourTest, BayerAviWithClrShowsItsColourBars)
{
    // Eight bars of 8 columns: black, blue, green, cyan, red, magenta, yellow, white at level 200.
    const int w = 64, h = 16;
    const auto bar = [](int x) { return x / 8; };
    const auto level = [&](int x, int channel) { return (bar(x) >> channel) & 1 ? 200 : 0; };  // 0 b, 1 g, 2 r
    // Phase 0 mosaic, top-down: even rows G R G R, odd rows B G B G; the AVI stores it bottom-up.
    avitest::Bytes frame(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int channel = (x + y) % 2 == 0 ? 1 : (y % 2 == 0 ? 2 : 0);
            frame[size_t(h - 1 - y) * w + x] = uint8_t(level(x, channel));
        }
    fw::Document* doc = nullptr;
    CAVIView* view = open(dir.file("bars.AVI"), w, h, frame, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, doc);
    ASSERT_TRUE(view && view->hasSource());
    EXPECT_TRUE(rec.calls().empty());
    ColorConvertStream* stream = view->colorStream();
    ASSERT_TRUE(stream);
    EXPECT_TRUE(view->pipeline().FrameIsColor());

    // Level 200 expands (scaled full 10 bits) to 8 x 200 - 1024 = 576; a unit matrix gives a
    // quarter of it. Inside a bar (two columns from its edges) every pixel is the bar's colour.
    const int stride = (3 * w + 3) & ~3;
    std::vector<uint8_t> colour(size_t(stride) * h);
    ASSERT_EQ(stream->Read(0, 1, colour.data(), int32_t(colour.size()), nullptr, nullptr), avi::AVIERR_OK);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            if (x % 8 < 2 || x % 8 > 5)
                continue;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(colour[size_t(row) * stride + 3 * x + c], level(x, c) ? 144 : 0)
                    << "row " << row << " x " << x << " channel " << c;
        }
}

namespace {

// Means of the colour frame's pixels in a rectangle of the picture (rows from the top).
std::array<double, 3> regionMeans(ColorConvertStream* stream, int w, int h, const QRect& r)
{
    const int stride = (3 * w + 3) & ~3;
    std::vector<uint8_t> colour(size_t(stride) * h);
    std::array<double, 3> sum{};
    if (stream->Read(0, 1, colour.data(), int32_t(colour.size()), nullptr, nullptr) != avi::AVIERR_OK)
        return sum;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            for (int c = 0; c < 3; ++c)
                sum[size_t(c)] += colour[size_t(h - 1 - y) * stride + 3 * x + c];
    for (double& s : sum)
        s /= double(r.width() * r.height());
    return sum;
}

}  // namespace

TEST_F(StartedColourTest, DisplayAsBayerAndAGreyRegionBalance)
{
    // A grey patch (level 200 everywhere) through a tinted matrix: red too strong, blue too weak.
    const int w = 32, h = 16;
    avitest::Bytes frame(size_t(w) * h, 200);
    fw::Document* doc = nullptr;
    CAVIView* view = open(dir.file("patch.avi"), w, h, frame, {{{1.2f, 0, 0}, {0, 1, 0}, {0, 0, 0.8f}}}, doc);
    ASSERT_TRUE(view && view->hasSource() && view->colorStream());
    ASSERT_TRUE(view->pipeline().FrameIsColor());

    // Display as Bayer shows the mosaic (8-bit frames), checked; again, colour.
    const auto checked = [&] { return viewmenu::StateOf(vcmd::ID_DISPLAY_AS_BAYER, view->menuState())->check; };
    EXPECT_EQ(checked(), 0);
    ASSERT_TRUE(view->handlesCommand(vcmd::ID_DISPLAY_AS_BAYER));
    view->executeCommand(vcmd::ID_DISPLAY_AS_BAYER);
    QApplication::processEvents();
    EXPECT_FALSE(view->pipeline().FrameIsColor());
    EXPECT_FALSE(view->GetColorDisplay());
    EXPECT_EQ(checked(), 1);
    view->executeCommand(vcmd::ID_DISPLAY_AS_BAYER);
    QApplication::processEvents();
    EXPECT_TRUE(view->pipeline().FrameIsColor());
    EXPECT_EQ(checked(), 0);

    // Balanced through the dialog while the mosaic is shown: the means come out equal and the
    // mosaic stays.
    const QRect patch(8, 4, 12, 8);
    const auto before = regionMeans(view->colorStream(), w, h, patch);
    EXPECT_GT(before[2], before[0] + 20);  // red (index 2 of blue, green, red) over blue
    view->executeCommand(vcmd::ID_DISPLAY_AS_BAYER);
    view->executeCommand(vcmd::ID_COLOR_DECODING);
    CCameraColorAdjustDlg* dlg = view->colorAdjustDialog();
    ASSERT_TRUE(dlg && dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), doc->title() + " - Color (Bayer) Adjustment");
    EXPECT_EQ(viewmenu::StateOf(vcmd::ID_COLOR_DECODING, view->menuState())->check, 1);
    dlg->press(1482);  // Select Region
    EXPECT_TRUE(view->regionSelectMode());
    view->setSelectedRegion(patch);
    dlg->press(1488);  // Apply Now
    QApplication::processEvents();
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_FALSE(view->regionSelectMode());
    EXPECT_FALSE(view->GetColorDisplay());
    EXPECT_FALSE(view->pipeline().FrameIsColor());
    view->SetColorDisplay(true);
    const auto after = regionMeans(view->colorStream(), w, h, patch);
    EXPECT_NEAR(after[0], after[1], 1.0);
    EXPECT_NEAR(after[2], after[1], 1.0);

    // "Apply Now" of the channel percentages scales the rows the dialog opened with (the .clr's),
    // not the balanced ones, and the view decodes with the result.
    const char* percents[] = {"50", "100", "200"};
    for (int k = 0; k < 3; ++k)
        dlg->findChild<QLineEdit*>(fw::ctrlName(1024 + k))->setText(QLatin1String(percents[k]));
    dlg->press(1486);
    const colorlib::Matrix scaled = view->GetMatrix(0);
    const colorlib::Matrix want{{{0.6f, 0, 0}, {0, 1, 0}, {0, 0, 1.6f}}};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(scaled[r][c], want[r][c], 1e-6f) << r << "," << c;
}

// "Show Color File As Bayer" in the System Configuration: the same kind of file opens on its
// mosaic, grey, until Display as Bayer turns the colour on.
TEST_F(StartedColourTest, ShowColorFileAsBayerOpensOnTheMosaic)
{
    // The option is stored as the dialog stores it, then read back.
    const auto storeOption = [this](bool on) {
        {
            fw::Settings s = fw::Settings::tavro();
            s.writeInt(fw::keys::SystemConfiguration::Group, fw::keys::SystemConfiguration::ShowColorFileAsBayer,
                       on ? 1 : 0);
        }
        frame->systemConfig().Load();
    };
    storeOption(true);
    ASSERT_TRUE(frame->systemConfig().ShowColorFileAsBayer());
    fw::Document* doc = nullptr;
    const avitest::Bytes mosaic(size_t(16) * 8, 100);
    CAVIView* view = open(dir.file("raw.avi"), 16, 8, mosaic, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, doc);
    storeOption(false);
    ASSERT_TRUE(view && view->hasSource() && view->colorConverted());
    EXPECT_FALSE(view->GetColorDisplay());
    EXPECT_FALSE(view->pipeline().FrameIsColor());
    EXPECT_EQ(viewmenu::StateOf(vcmd::ID_DISPLAY_AS_BAYER, view->menuState())->check, 1);
    // Image Settings open over the mosaic: the black-and-white layout.
    ASSERT_TRUE(view->executeCommand(vcmd::ID_IMAGE_SETTINGS));
    auto* settings = qobject_cast<CImageSettingsDlg*>(frame->imageSettingsWindow());
    ASSERT_TRUE(settings && settings->isVisible() && settings->owner() == view);
    EXPECT_EQ(settings->GetCurrentPageIndex(), CImageSettingsDlg::kBwPage);
    view->executeCommand(vcmd::ID_DISPLAY_AS_BAYER);
    QApplication::processEvents();
    EXPECT_TRUE(view->GetColorDisplay());
    EXPECT_TRUE(view->pipeline().FrameIsColor());

    // The window took the colour at once: a brightness typed there keeps the frames in colour.
    EXPECT_EQ(settings->GetCurrentPageIndex(), CImageSettingsDlg::kColourPage);
    QLineEdit* red = settings->edit(ImageSettingsModel::Brightness, 0);
    red->setText(QStringLiteral("30"));
    emit red->editingFinished();
    QApplication::processEvents();
    EXPECT_EQ(view->lutParams(1).brightness[0], 30);
    EXPECT_EQ(view->lutParams(1).grayDisplay, 0);
    EXPECT_FALSE(view->shownFrameSettings().showColorAsGray);
    EXPECT_TRUE(view->pipeline().FrameIsColor());
    EXPECT_TRUE(rec.calls().empty());
}
