// The measurements grid's layout and texts, calibrated and not, and the graph window's stored place.
#include "AnalysisTestVideo.h"

#include "analysis/AnalysisBasicView.h"
#include "analysis/GraphWindow.h"
#include "common/TestFiles.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

struct Grid {
    TestVideo video;
    CAnalysisBasicDoc doc;
    // The view is made with new and freed by ~Grid only after being detached from the document.
    CAnalysisBasicView* view = new CAnalysisBasicView;

    explicit Grid(int features)
    {
        doc.addView(view);
        doc.AttachVideo(&video);
        // The view is added and the video attached before the feature sets are built for the given
        // count.
        doc.RebuildFeatureSets(features);
    }
    ~Grid()
    {
        view->detachFromDocument();
        delete view;
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = view->grid()->item(row, column);
        // An absent item reads as an empty string, so an empty cell compares equal to "".
        return item ? item->text() : QString();
    }
};

} // namespace

TEST(MeasurementsGrid, TextsCalibratedAndNot)
{
    // Feature 1 at (10, 20) px on frame 0 and 10 px further right on frame 5, at 100 frames a second.
    struct Case {
        bool calibrated;
        int units;
        const char* coordinates;
        const char* distance;
        const char* displacement;
        const char* velocity;
    } cases[] = {
        {false, -1, "20.0, 20.0", "28.284", "10.000", "200.000"},
        // 10 px per inch, shown in centimetres.
        {true, units::kCentimeters, "5.1, 5.1", " 7.184", " 2.540", "50.800"},
    };
    for (const Case& c : cases) {
        Grid g(1);
        // Positions are in tenths: (100, 200) is (10, 20) px.
        PickAt(g.doc, g.video, 0, 0, 100, 200);
        PickAt(g.doc, g.video, 5, 0, 200, 200);
        if (c.calibrated) {
            CCalibrationRecord r;
            r.scale = 10.0;
            r.units = units::kInches;
            r.type = 1;
            g.doc.SetCalibrationRecord(r);
            ASSERT_TRUE(g.doc.SetMeasurementMode(c.units));
        }
        // At frame 5 the point is (20, 20) px. Its distance is √800 = 28.284, and it moved 10 px
        // in 0.05 s, so 200. Calibrated, 20 px is 2 in, 5.08 cm, so 7.184, 2.540 and 50.800.
        g.view->Refresh();
        // Rows are coordinates, distance, displacement and velocity.
        EXPECT_EQ(g.view->grid()->rowCount(), 4);
        EXPECT_EQ(g.view->grid()->horizontalHeaderItem(0)->text(), "1");
        EXPECT_EQ(g.cell(0, 0), c.coordinates);
        EXPECT_EQ(g.cell(1, 0), c.distance);
        EXPECT_EQ(g.cell(2, 0), c.displacement);
        EXPECT_EQ(g.cell(3, 0), c.velocity);
        // The first point has no earlier one: no displacement nor velocity.
        g.video.current = 0;
        g.view->FillCells();
        EXPECT_EQ(g.cell(2, 0), "");
        EXPECT_EQ(g.cell(3, 0), "");
    }
}

TEST(MeasurementsGrid, ColumnsFollowVisibleFeaturesAndTheSelectedHeadingIsRed)
{
    Grid none(0);
    none.view->Refresh();
    // With no features the grid still keeps one row and one column.
    EXPECT_EQ(none.view->grid()->rowCount(), 1);
    EXPECT_EQ(none.view->grid()->columnCount(), 1);

    Grid g(3);
    CFeatureDef def;
    g.doc.GetFeatureDef(1, def);
    def.visible = 0;
    g.doc.SetFeatureDef(1, def);
    g.doc.SetSelectedFeature(2, false);
    g.view->Refresh();
    ASSERT_EQ(g.view->grid()->columnCount(), 2);
    // featureColumns maps each feature to its column, -1 for hidden feature 1, so the selected
    // feature 2 sits in column 1 headed "3".
    EXPECT_EQ(g.view->featureColumns(), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(g.view->grid()->horizontalHeaderItem(1)->text(), "3");
    EXPECT_EQ(g.view->grid()->horizontalHeaderItem(1)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(g.view->grid()->horizontalHeaderItem(0)->foreground().color(), QColor(0, 0, 0));
}

TEST(GraphWindow, PlacementIsStoredAndRestoredInsideTheClient)
{
    TestDir dir;
    // Settings go to a file in a test directory, so the stored placement stays within this run.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
    fw::MainFrame main;
    main.resize(900, 700);
    main.show();
    const auto open = [&] {
        auto* frame = new CGraphFrame;
        auto* view = new CGraphView;
        frame->setView(view);
        QMdiSubWindow* sub = main.addChildFrame(frame);
        sub->show();
        return std::pair{sub, view};
    };

    // A saved rectangle left and above the client comes back at its corner, its size kept.
    CGraphView::SaveRect(QRect(QPoint(-30, -10), QPoint(370, 290)));
    auto [sub, view] = open();
    view->RestorePlacement();
    // (-30, -10)-(370, 290) is 400 x 300; it is moved to the client's corner with that size.
    EXPECT_EQ(sub->geometry(), QRect(0, 0, 400, 300));

    // Closed where it was moved, it is saved, as a position and a size; maximised, it is not.
    sub->setGeometry(50, 60, 320, 240);
    sub->close();
    // SavedRect's second corner is position plus size, (370, 300), while the settings hold x, y,
    // width and height.
    EXPECT_EQ(CGraphView::SavedRect(), QRect(QPoint(50, 60), QPoint(370, 300)));
    const fw::Settings stored = fw::Settings::tavro();
    namespace g = fw::keys::Graphing;
    EXPECT_EQ((std::vector<int>{stored.readInt(g::Group, g::XPos, 0), stored.readInt(g::Group, g::YPos, 0),
                                stored.readInt(g::Group, g::Width, 0), stored.readInt(g::Group, g::Height, 0)}),
              (std::vector<int>{50, 60, 320, 240}));
    auto [maxed, maxedView] = open();
    maxedView->RestorePlacement();
    EXPECT_EQ(maxed->geometry(), QRect(50, 60, 320, 240));
    // Closing while maximised leaves the saved placement as it was.
    maxed->showMaximized();
    maxed->close();
    EXPECT_EQ(CGraphView::SavedRect(), QRect(QPoint(50, 60), QPoint(370, 300)));
}
