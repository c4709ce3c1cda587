// The camera window's colour operations on a monochrome and a colour board camera, and its
// "Camera Color Adjustment" dialog driving them.
#include "camera/CameraMenuModel.h"
#include "CameraViewFixture.h"
#include "platform/framework/CmdUI.h"
#include "video/CameraColorAdjustDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>
#include <functional>

using namespace cameracmd;

namespace {

// Adds two readers over the fixture's views. In the tests below, the fixture's open(0) gives the
// monochrome board camera and open(1) the colour one, with the fixture keeping the views.
class CameraViewColourTest : public CameraViewFixture {
protected:
    // Returns the device's raw depth word. As the cases below show, the low byte holds the depth
    // code and the second byte becomes 5 while one channel is shown.
    static int depthWord(CCameraView* view)
    {
        int word = 0;
        view->recorder()->device()->GetDepthMode(&word);
        return word;
    }
    // Reads the three coefficient rows into one array, at indices 0, 3 and 6. factory selects the
    // factory set in place of the current one.
    static std::array<float, 9> coefficients(CCameraView* view, bool factory = false)
    {
        std::array<float, 9> m{};
        view->recorder()->device()->GetColorCoefficients(m.data(), m.data() + 3, m.data() + 6, factory);
        return m;
    }
};

} // namespace

TEST_F(CameraViewColourTest, OperationsActOnlyOnAColourCamera)
{
    CCameraView* mono = open(0);
    CCameraView* colour = open(1);
    ASSERT_TRUE(mono->recorder()->device() && colour->recorder()->device());
    ASSERT_FALSE(mono->isColour());
    ASSERT_TRUE(colour->isColour());
    // Each case runs an operation and says what came of it, for both cameras.
    struct Case {
        const char* name;
        std::function<QString(CCameraView*)> run;
        QString mono, colour;
    };
    // Hex without a prefix, so the word 0x502 prints as "502".
    const auto hex = [](int v) { return QString::number(v, 16); };
    // Cases run in order, mono then colour, on the same two cameras, so each depth case starts
    // from the state the one before left. The colour word goes from 502 to 503 to 3, while mono
    // stays 2.
    const Case cases[] = {
        {"shown in full colour at first", [](CCameraView* v) { return QString::number(v->recorder()->GetDepthMode()); }, "0", "1"},
        {"depth code", [](CCameraView* v) { return QString::number(v->recorder()->IsColorDepthMode()); }, "-1", "2"},
        {"one channel shown: second byte OR 5",
         [&](CCameraView* v) {
             // Showing one channel sets the colour camera's second byte to 5 over code 2, giving
             // 0x502; the mono word is unchanged.
             v->recorder()->SetDepthMode(false);
             return hex(depthWord(v)) + QLatin1Char(' ') + QString::number(v->recorder()->GetDepthMode());
         },
         "2 0", "502 0"},
        {"a depth code keeps the second byte",
         [&](CCameraView* v) {
             // Code 3 replaces the low byte and leaves the 5 in place, giving 0x503.
             v->recorder()->ToggleColorDepthMode(3);
             return hex(depthWord(v)) + QLatin1Char(' ') + QString::number(v->recorder()->IsColorDepthMode());
         },
         "2 -1", "503 3"},
        {"full colour clears the second byte",
         [&](CCameraView* v) {
             // Full colour drops the second byte and keeps code 3.
             v->recorder()->SetDepthMode(true);
             return hex(depthWord(v));
         },
         "2", "3"},
        {"in-camera processing",
         [](CCameraView* v) {
             // Switched on and then off, reporting both states; only the colour camera takes the
             // on state.
             v->recorder()->SetColorProcessedInCamera(true);
             const bool on = v->recorder()->IsColorProcessedInCamera();
             v->recorder()->SetColorProcessedInCamera(false);
             return QStringLiteral("%1%2").arg(int(on)).arg(int(v->recorder()->IsColorProcessedInCamera()));
         },
         "00", "10"},
        {"filtering", [](CCameraView* v) { return QString::number(v->recorder()->GetFilteringState()); }, "0", "0"},
        {"rows scaled by percent, in single precision",
         [](CCameraView* v) {
             // The colour camera scales the red row by 50 percent, so {1,2,3} becomes {0.5,1,1.5}.
             // Green is scaled by 100 percent and stays as it was. Blue is multiplied by 300*0.01f
             // in float, and the expected text computes the same float products. The mono camera
             // leaves all three arrays alone and its coefficients read zero.
             float r[3] = {1, 2, 3}, g[3] = {-1, 0.5f, 4}, b[3] = {0.1f, 0.2f, 0.3f};
             const int result = v->recorder()->ScaleColorChannels(50, 100, 300, r, g, b);
             // Reads back what the scaling wrote to the camera, which on the colour camera equals
             // the scaled arrays.
             float cr[3] = {}, cg[3] = {}, cb[3] = {};
             v->recorder()->GetColorCoefficients(cr, cg, cb, false);
             QStringList out{QString::number(result)};
             for (const float* row : {r, g, b, cr, cg, cb})
                 out << QStringLiteral("%1,%2,%3").arg(row[0]).arg(row[1]).arg(row[2]);
             return out.join(QLatin1Char(' '));
         },
         "0 1,2,3 -1,0.5,4 0.1,0.2,0.3 0,0,0 0,0,0 0,0,0",
         QStringLiteral("0 0.5,1,1.5 -1,0.5,4 %1,%2,%3 0.5,1,1.5 -1,0.5,4 %1,%2,%3")
             .arg(0.1f * (300 * 0.01f))
             .arg(0.2f * (300 * 0.01f))
             .arg(0.3f * (300 * 0.01f))},
        {"an empty region measures nothing",
         [](CCameraView* v) {
             // Starts at 7 so that the zeroing of each mean is visible. Both cameras zero the
             // means but return different results, 0 and 2.
             int m[3] = {7, 7, 7};
             const int result = v->recorder()->WhiteBalanceRegion(20, 20, 20, 40, &m[0], &m[1], &m[2]);
             return QStringLiteral("%1 %2 %3 %4").arg(result).arg(m[0]).arg(m[1]).arg(m[2]);
         },
         "0 0 0 0", "2 0 0 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(mono), c.mono) << c.name;
        EXPECT_EQ(c.run(colour), c.colour) << c.name;
    }
}

TEST_F(CameraViewColourTest, GreyBalanceStartsFromTheCurrentCoefficients)
{
    CCameraView* view = open(1);
    // Diagonal rows 1, 2 and 4, so each balanced row has one non-zero entry to check.
    const float r[3] = {1, 0, 0}, g[3] = {0, 2, 0}, b[3] = {0, 0, 4};
    ASSERT_EQ(view->recorder()->SetColorCoefficients(r, g, b), kCameraOk);
    // Means 100, 200, 50: luminance 153.5, each row times luminance / its mean.
    ASSERT_EQ(view->recorder()->ApplyManualGrayBalance(100, 200, 50), kCameraOk);
    const auto m = coefficients(view);
    // 153.5 / 100 = 1.535 times 1 for red, 153.5 / 200 = 0.7675 times 2 for green, and 153.5 / 50
    // = 3.07 times 4 for blue.
    EXPECT_FLOAT_EQ(m[0], 1.535f);
    EXPECT_FLOAT_EQ(m[4], 2 * 0.7675f);
    EXPECT_FLOAT_EQ(m[8], 4 * 3.07f);
    // The factory set is not touched.
    EXPECT_NE(coefficients(view, true), m);

    // A region of the live picture: the means the balance measured come back.
    int means[3] = {-1, -1, -1};
    // Measuring a 64 by 64 region of the live picture balances again from what it measured.
    ASSERT_EQ(view->recorder()->WhiteBalanceRegion(0, 0, 64, 64, &means[0], &means[1], &means[2]), kCameraOk);
    int red = 0, green = 0, blue = 0;
    view->recorder()->device()->GetColorAdjustment(&red, &green, &blue);
    // The means returned are the same three values the device now holds as its colour adjustment.
    EXPECT_EQ(QList<int>({means[0], means[1], means[2]}), QList<int>({red, green, blue}));
    EXPECT_GT(means[1], 0);
    // The measured balance changed the coefficients that the manual balance left.
    EXPECT_NE(coefficients(view), m);
}

TEST_F(CameraViewColourTest, TheDialogOpensFromBothCommandsAndWorksTheCamera)
{
    CCameraView* mono = open(0);
    CCameraView* view = open(1);
    // A monochrome camera greys both and opens nothing.
    for (int id : {ID_COLOR_ADJUSTMENT, ID_DECODING_SETTINGS}) {
        fw::StateCmdUI ui(id);
        mono->updateCommand(ui);
        EXPECT_FALSE(ui.enabled) << id;
        mono->executeCommand(id);
    }
    EXPECT_FALSE(mono->colorAdjustDialog());

    // Also checks the command is enabled on the colour camera; check equal to 1 means shown
    // checked.
    const auto decodingChecked = [&] {
        fw::StateCmdUI ui(ID_DECODING_SETTINGS);
        view->updateCommand(ui);
        EXPECT_TRUE(ui.enabled);
        return ui.check == 1;
    };
    EXPECT_FALSE(decodingChecked());
    // Set before the dialog opens, so its in-camera box starts checked.
    view->recorder()->SetColorProcessedInCamera(true);
    ASSERT_TRUE(view->executeCommand(ID_COLOR_ADJUSTMENT));
    CCameraColorAdjustDlg* dlg = view->colorAdjustDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), view->recorder()->cameraLabel() + QStringLiteral(" [Camera] - Color Adjustment"));
    // The decoding command stays checked while the dialog is visible.
    EXPECT_TRUE(decodingChecked());
    auto* inCamera = dlg->findChild<QCheckBox*>(QStringLiteral("c1571"));
    EXPECT_TRUE(inCamera->isChecked());
    EXPECT_FALSE(dlg->findChild<QCheckBox*>(QStringLiteral("c1489"))->isChecked());
    EXPECT_EQ(dlg->findChild<QComboBox*>(QStringLiteral("c1500"))->itemText(1), QStringLiteral("Factory Preset"));

    // Display switches the camera's second depth byte; the depth list its code.
    auto* display = dlg->findChild<QPushButton*>(QStringLiteral("c1412"));
    EXPECT_EQ(display->text(), QStringLiteral("Display Bayer"));
    // The click sets the second depth byte to 5 and flips the button's text.
    display->click();
    EXPECT_EQ(depthWord(view) >> 8, 5);
    EXPECT_EQ(display->text(), QStringLiteral("Display Color"));
    auto* depth = dlg->findChild<QComboBox*>(QStringLiteral("c1114"));
    depth->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the test
    // emits it. Index 2 leaves code 3 under the 5, giving 0x503.
    emit depth->activated(2);
    EXPECT_EQ(depthWord(view), 0x503);
    // Unchecking the box turns in-camera processing off on the camera.
    inCamera->click();
    EXPECT_FALSE(view->recorder()->IsColorProcessedInCamera());

    // Grey balance over a region dragged on the picture: the window selects, the dialog measures.
    // Coefficients far from balanced, so the balance must change them.
    const float r[3] = {1, 0, 0}, g[3] = {0, 2, 0}, b[3] = {0, 0, 4};
    view->recorder()->SetColorCoefficients(r, g, b);
    // The window at the oriented image size, so the dragged window points are image points at
    // scale 1.
    view->resize(view->orientedImageSize());
    // The first button, 1482, puts the window into selection mode; the second, 1488, measures the
    // selected region.
    dlg->press(1482);
    EXPECT_TRUE(view->selectionMode());
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(40, 30));
    QTest::mouseMove(view, QPoint(100, 90));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 90));
    // The selection spans the press and release points.
    EXPECT_EQ(view->selectionRect(), QRect(QPoint(40, 30), QPoint(100, 90)));
    const auto before = coefficients(view);
    // Measuring ends the selection, clears the rectangle and changes the coefficients. The field
    // c1022 then shows the device's green adjustment.
    dlg->press(1488);
    EXPECT_FALSE(view->selectionMode());
    EXPECT_TRUE(view->selectionRect().isNull());
    EXPECT_NE(coefficients(view), before);
    int red = 0, green = 0, blue = 0;
    view->recorder()->device()->GetColorAdjustment(&red, &green, &blue);
    EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("c1022"))->text(), QString::number(green));
    // Nothing chosen: said so, nothing changed.
    rec.clear();
    // Selection starts but no region is dragged, so measuring prompts and leaves the coefficients
    // as they were.
    dlg->press(1482);
    const auto after = coefficients(view);
    dlg->press(1488);
    EXPECT_EQ(rec.texts(), QStringList("Region not selected."));
    EXPECT_EQ(coefficients(view), after);

    // Hiding ends the selection; the command is no longer checked.
    static_cast<QDialog*>(dlg)->reject();  // Close
    EXPECT_FALSE(view->selectionMode());
    EXPECT_FALSE(decodingChecked());
    // The second command shows the same dialog instance again.
    ASSERT_TRUE(view->executeCommand(ID_DECODING_SETTINGS));
    EXPECT_EQ(view->colorAdjustDialog(), dlg);
    EXPECT_TRUE(dlg->isVisible());

    // "Apply Now" of the channel percentages scales the rows the camera had when the dialog
    // opened and writes them to the camera.
    const auto opened = coefficients(view);
    // 200, 100 and 50 percent go into the fields c1024 to c1026, one per row.
    const char* percents[] = {"200", "100", "50"};
    for (int k = 0; k < 3; ++k)
        dlg->findChild<QLineEdit*>(QStringLiteral("c%1").arg(1024 + k))->setText(QLatin1String(percents[k]));
    dlg->press(1486);
    const auto scaled = coefficients(view);
    // Indices 0 to 2 form the first row (times 2), 3 to 5 the second (times 1) and 6 to 8 the
    // third (times 0.5), each of the rows read just before Apply Now.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(scaled[i], opened[i] * (i < 3 ? 2.0f : i < 6 ? 1.0f : 0.5f)) << i;
    view->HideColorAdjust();
    EXPECT_FALSE(dlg->isVisible());
}
