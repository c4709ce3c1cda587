// The File Open dialog tells which file kind was chosen: a text data file goes elsewhere than a video.
#include "shell/LoadVideoDlg.h"

#include "platform/framework/DocManager.h"

#include "shell/StartedAppTest.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

namespace {

class LoadVideoDlgTest : public StartedAppTest {};

} // namespace

TEST_F(LoadVideoDlgTest, TheChosenFilterIsReported)
{
    writeAll(dir.file("run.au2"), "1\n");
    for (const auto& [filter, textData] : {std::pair{0, false}, std::pair{1, true}, std::pair{2, false}}) {
        SCOPED_TRACE(filter);
        CLoadVideoDlg dlg(frame, frame->systemConfig());
        QTimer::singleShot(0, [&dlg, filter = filter, this] {
            QFileDialog* d = dlg.dialog();
            d->selectNameFilter(d->nameFilters()[filter]);
            d->selectFile(dir.file("run.au2"));
            QMetaObject::invokeMethod(d, "accept");
        });
        ASSERT_TRUE(dlg.run());
        EXPECT_EQ(dlg.textDataFilterChosen(), textData);
    }
}

// A file of a kind the program does not open, picked in File Open (typed, or with the filter's
// pattern typed over): the user is told, rather than nothing happening at all.
TEST_F(LoadVideoDlgTest, FileOpenSaysWhenThePickedFileIsOfNoKindItOpens)
{
    for (const QString name : {QStringLiteral("run0000.png"), QStringLiteral("table.csv"), QStringLiteral("clip.avi.txt")}) {
        SCOPED_TRACE(name.toStdString());
        writeAll(dir.file(name), "x");
        rec.clear();
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->selectFile(dir.file(name));
            QMetaObject::invokeMethod(d, "accept");
            answered = true;
        });
        frame->commandAction(ids::ID_FILE_OPEN)->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(answered);
        ASSERT_EQ(rec.calls().size(), 1u);
        EXPECT_EQ(rec.calls()[0].text,
                  name + "\nFiles of this kind cannot be opened. Tavro opens AVI files (.avi), analog data files "
                         "(.au2), numbered BMP, TIFF and JPEG sequences (.bmp, .tif, .tiff, .jpg, .jpeg), raw "
                         "camera files (.raw, .pvi) and workbooks (.xls, .xlsx).");
        EXPECT_TRUE(app->docManager()->documents().isEmpty());
    }
}
