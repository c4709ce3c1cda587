// The File Open dialog tells which file kind was chosen: a text data file goes elsewhere than a video.
#include "shell/LoadVideoDlg.h"

#include "shell/StartedAppTest.h"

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
