// Picks by mouse in the program as it ships: with a spreadsheet analysis that advances by itself,
// the click its selection option names writes the pick's rows (a left press for one-step
// selection, a right click at the reticle for two-step), the other click writes nothing, and the
// row a pick goes to follows the frame that Fwd and Back step to. After the main frame's track
// request a click in the region magnifier picks as well.
#include "analysis/AnalysisView.h"
#include "analysis/VideoSheet.h"
#include "common/StartedAnalysisPageTest.h"
#include "platform/workbook/Workbook.h"
#include "shell/ModalAnswerer.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"
#include "video/ZoomRegion.h"
#include "video/ZoomView.h"

#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

namespace {

class StartedSheetClicksTest : public StartedAnalysisPageTest {
protected:
    // "Options" on the page, the selection chosen by its text, OK.
    void chooseSelection(CSpreadsheetAnalysisPanel* panel, const QString& text)
    {
        ModalAnswerer modal;
        modal.handle = [text](QDialog* d) {
            for (QRadioButton* r : d->findChildren<QRadioButton*>())
                if (r->text() == text)
                    r->setChecked(true);
            d->accept();
        };
        click(panel, 1054);
        EXPECT_EQ(modal.titles, QStringList{"Spreadsheet Analysis Options"});
    }
    static void mouseClick(CAVIView* video, Qt::MouseButton button, QPoint image)
    {
        QTest::mouseClick(video->viewport(), button, {}, video->ImageToClient(image, 1));
        // The right button's menu would follow on a later turn.
        QApplication::processEvents();
    }
    static void step(CAVIView* video, int id)
    {
        qobject_cast<CChildFrame*>(video->parentFrame())->playBar()->button(id)->click();
        QApplication::processEvents();
    }
};

const QString kOneStep = QStringLiteral("One-Step Selection: Single Left Mouse Click");
const QString kTwoStep = QStringLiteral("Two-Step Selection: Left Click + (\"Select Feature\" or Right Click)");

} // namespace

TEST_F(StartedSheetClicksTest, TheClickTheSelectionOptionNamesWritesThePickWhereTheFrameStands)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CAnalysisView* view = trackingAnalysis(video, 2);
    ASSERT_TRUE(view);
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    SheetAnalysis& a = *view->analysis();
    ASSERT_TRUE(a.options.autoAdvance && a.options.autoAdvanceFrame);
    ASSERT_EQ(video->currentFrame(), 0);
    const wb::Sheet& sheet = *view->GetDocument()->workbook().sheet(0);
    const auto cell = [&](const char* name) { return sheet.cell(QString::fromLatin1(name)).toText(); };
    // Uncalibrated, a point reads in pixels from the lower-left corner of the 480-line image.
    const auto y = [](int row) { return QString::number(479 - row); };

    // One-step: the press picks where it puts the reticle, and a drag after it moves nothing.
    ASSERT_NO_FATAL_FAILURE(chooseSelection(panel, kOneStep));
    QWidget* vp = video->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, video->ImageToClient({100, 200}, 1));
    QTest::mouseMove(vp, video->ImageToClient({300, 300}, 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, video->ImageToClient({300, 300}, 1));
    QApplication::processEvents();
    EXPECT_EQ(*video->reticlePosition(), QPoint(100, 200));
    EXPECT_EQ(cell("A16"), "0");
    EXPECT_EQ(cell("C16"), "100");
    EXPECT_EQ(cell("D16"), y(200));
    EXPECT_EQ(a.currentFeature, 2);
    // The right click is not the pick then, and brings no menu.
    mouseClick(video, Qt::RightButton, {150, 250});
    EXPECT_TRUE(cell("E16").isEmpty());
    EXPECT_FALSE(video->openPopup());
    // The last feature's pick moves on to the next frame.
    mouseClick(video, Qt::LeftButton, {150, 250});
    EXPECT_EQ(cell("E16"), "150");
    EXPECT_EQ(cell("F16"), y(250));
    EXPECT_EQ(video->currentFrame(), 1);
    EXPECT_EQ(a.currentFeature, 1);

    // Two-step: the left click only puts the reticle, the right click picks there.
    ASSERT_NO_FATAL_FAILURE(chooseSelection(panel, kTwoStep));
    mouseClick(video, Qt::LeftButton, {120, 210});
    EXPECT_TRUE(cell("C17").isEmpty());
    mouseClick(video, Qt::RightButton, {400, 400});
    EXPECT_EQ(cell("A17"), "1");
    EXPECT_EQ(cell("C17"), "120");
    EXPECT_EQ(cell("D17"), y(210));
    EXPECT_FALSE(video->openPopup());
    ASSERT_EQ(a.currentFeature, 2);

    // Fwd and Back: the next pick goes to the row of the frame stepped to, and Fwd shows the
    // analysis's state on the page again (the feature typed there and never applied is gone).
    auto* feature = fw::control<QLineEdit>(panel, 3007);
    ASSERT_TRUE(feature);
    feature->setText(QStringLiteral("1"));
    step(video, CAVIView::ID_STEP_FORWARD);
    EXPECT_EQ(feature->text(), "2");
    step(video, CAVIView::ID_STEP_FORWARD);
    step(video, CAVIView::ID_STEP_BACK);
    ASSERT_EQ(video->currentFrame(), 2);
    mouseClick(video, Qt::LeftButton, {130, 220});
    mouseClick(video, Qt::RightButton, {130, 220});
    EXPECT_EQ(cell("A18"), "2");
    EXPECT_EQ(cell("E18"), "130");
    EXPECT_EQ(cell("F18"), y(220));
    EXPECT_TRUE(cell("C18").isEmpty());
    // The pick stepped on to frame 3; back to frame 0, whose row takes feature 1 anew.
    ASSERT_EQ(video->currentFrame(), 3);
    for (int k = 0; k < 3; ++k)
        step(video, CAVIView::ID_STEP_BACK);
    ASSERT_EQ(video->currentFrame(), 0);
    mouseClick(video, Qt::LeftButton, {110, 190});
    mouseClick(video, Qt::RightButton, {110, 190});
    EXPECT_EQ(cell("C16"), "110");
    EXPECT_EQ(cell("D16"), y(190));
    EXPECT_EQ(cell("E16"), "150");
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedSheetClicksTest, AfterTheTrackRequestAClickInTheRegionMagnifierPicksThere)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    // The region magnifier first: with the analysis on, the drag's press would be a pick.
    video->executeCommand(CAVIView::ID_SELECT_ZOOM_REGION);
    QWidget* vp = video->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, video->ImageToClient({140, 100}, 1));
    QTest::mouseMove(vp, video->ImageToClient({180, 140}, 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, video->ImageToClient({180, 140}, 1));
    QApplication::processEvents();
    CZoomView* zoom = video->magnifier();
    ASSERT_TRUE(zoom);
    const QRect region = video->zoomRegion();
    CAnalysisView* view = trackingAnalysis(video, 2);
    ASSERT_TRUE(view);
    SheetAnalysis& a = *view->analysis();
    ASSERT_TRUE(a.options.autoAdvance && a.options.autoAdvanceFrame);
    ASSERT_TRUE(video->IsReticleOn());
    const wb::Sheet& sheet = *view->GetDocument()->workbook().sheet(0);
    const auto cell = [&](const char* name) { return sheet.cell(QString::fromLatin1(name)).toText(); };
    const auto at = [&](QPoint image) {
        return zoomregion::ImageToClient(image, region, zoom->size(), zoomregion::kCentre);
    };
    const auto clickZoom = [&](QPoint image) {
        QTest::mouseClick(zoom, Qt::LeftButton, {}, at(image));
        QApplication::processEvents();
    };

    // Before the request the magnifier only moves the reticle.
    clickZoom({150, 110});
    EXPECT_EQ(*video->reticlePosition(), QPoint(150, 110));
    EXPECT_TRUE(cell("C16").isEmpty());

    ASSERT_TRUE(frame->routeCommand(ids::ID_TRACK_REQUEST));
    ASSERT_EQ(rec.texts(), QStringList{"track"});
    EXPECT_TRUE(rec.calls()[0].caption.isEmpty());
    // Then each click is a pick where it puts the reticle, advancing as the options say.
    clickZoom({160, 120});
    EXPECT_EQ(*video->reticlePosition(), QPoint(160, 120));
    EXPECT_EQ(cell("A16"), "0");
    EXPECT_EQ(cell("C16"), "160");
    EXPECT_EQ(cell("D16"), QString::number(479 - 120));
    EXPECT_EQ(a.currentFeature, 2);
    // The press picks and ends the reticle's drag: moving on before the release moves nothing.
    QTest::mousePress(zoom, Qt::LeftButton, {}, at({170, 130}));
    QTest::mouseMove(zoom, at({145, 105}));
    QTest::mouseRelease(zoom, Qt::LeftButton, {}, at({145, 105}));
    QApplication::processEvents();
    EXPECT_EQ(*video->reticlePosition(), QPoint(170, 130));
    EXPECT_EQ(cell("E16"), "170");
    EXPECT_EQ(cell("F16"), QString::number(479 - 130));
    EXPECT_EQ(video->currentFrame(), 1);
    EXPECT_EQ(a.currentFeature, 1);
    EXPECT_EQ(rec.calls().size(), 1u) << rec.texts().join('|').toStdString();
}

TEST_F(StartedSheetClicksTest, WithFeatureTrackingOffAClickOnlyMovesTheReticle)
{
    // "Select" is greyed while feature tracking is off; the clicks that stand for it pick nothing
    // then either: no row is written and the video stays on its frame (a click to place a
    // calibration point is not a pick).
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CAnalysisView* view = trackingAnalysis(video, 1);
    ASSERT_TRUE(view);
    CSpreadsheetAnalysisPanel* panel = analysisPage();
    ASSERT_TRUE(view->analysis()->options.autoAdvance);
    click(panel, 3010);
    ASSERT_FALSE(view->analysis()->trackingEnabled);
    const wb::Sheet& sheet = *view->GetDocument()->workbook().sheet(0);
    for (const QString& selection : {kOneStep, kTwoStep}) {
        ASSERT_NO_FATAL_FAILURE(chooseSelection(panel, selection));
        mouseClick(video, Qt::LeftButton, {100, 200});
        mouseClick(video, Qt::RightButton, {100, 200});
        if (QMenu* menu = video->openPopup())
            menu->close();
        EXPECT_EQ(*video->reticlePosition(), QPoint(100, 200));
        EXPECT_EQ(video->currentFrame(), 0) << selection.toStdString();
        EXPECT_TRUE(sheet.cell(QStringLiteral("C16")).toText().isEmpty()) << selection.toStdString();
    }
}
