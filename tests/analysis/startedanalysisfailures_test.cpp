// Analysis work that meets a file it cannot write or a frame it cannot read, in the program as it
// ships: the user is told which, what was done before stays, and nothing half-written stands under
// a name the program would open as whole.
#include "analysis/PixelDialogs.h"
#include "common/StartedAnalysisPageTest.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/ModalAnswerer.h"
#include "shell/XYPositionDlg.h"
#include "video/AVIView.h"

#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using StartedAnalysisFailuresTest = StartedAnalysisPageTest;

} // namespace

// The video saved with its analysis beside it, where a folder already takes the workbook's name:
// the video is written, the analysis is named as not written and why, it stays open as it was, and
// the recent-file list names only what was written.
TEST_F(StartedAnalysisFailuresTest, AnAnalysisThatCannotBeSavedBesideTheVideoIsNamedAndKept)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    CAnalysisView* sheet = newAnalysis(video);
    ASSERT_TRUE(sheet);
    wb::Workbook& book = sheet->GetDocument()->workbook();
    book.sheet(0)->setText(30, 0, QStringLiteral("kept"));
    const QString saved = dir.file("shot.avi"), workbook = dir.file("shot.xlsx");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shot.xlsx")));

    ChoiceAsker asker;
    asker.choice.path = saved;
    asker.choice.type = SaveFormat::Avi;
    asker.choice.rangeFrames = true;
    asker.choice.rangeFrom = -video->zeroFrame();
    asker.choice.rangeTo = 4 - video->zeroFrame();
    asker.choice.saveSpreadsheet = true;
    video->GetDocument()->setSaveAsker(&asker);
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    QApplication::processEvents();
    video->GetDocument()->setSaveAsker(nullptr);

    const QString native = QDir::toNativeSeparators(workbook);
    EXPECT_EQ(rec.texts(),
              QStringList({"Could not save the analysis as " + workbook + ".\nCannot save the workbook: " + workbook
                               + " is a folder.",
                           QDir::toNativeSeparators(saved) + " was saved, but these files that go with it were not "
                                                             "written:\n" + native}));
    EXPECT_EQ(FfprobeFrameCount(saved), 5);
    EXPECT_TRUE(QDir(workbook).isEmpty());
    EXPECT_EQ(VideoSheet::of(video)->analysisView(), sheet);
    EXPECT_EQ(book.sheet(0)->cell(30, 0).toText(), "kept");
    EXPECT_FALSE(app->recentFiles().files().contains(native)) << app->recentFiles().files().join('|').toStdString();
}

// A sequence whose sixth picture is cut short: the Time History keeps the five frames before it for
// plot and export, and names the frame as the video counts it from its zero frame.
TEST_F(StartedAnalysisFailuresTest, AFrameThatCannotBeReadEndsTheTimeHistoryAtTheFrameTheUserSees)
{
    constexpr int kWidth = 64, kHeight = 48, kFrames = 8;
    for (int k = 0; k < kFrames; ++k) {
        QImage picture(kWidth, kHeight, QImage::Format_Grayscale8);
        picture.fill(20 * k);
        ASSERT_TRUE(picture.save(dir.file(QStringLiteral("shot_%1.bmp").arg(k, 4, 10, QLatin1Char('0')))));
    }
    QFile cut(dir.file("shot_0005.bmp"));
    ASSERT_TRUE(cut.resize(cut.size() - 200));

    showMainWindow(QSize(1200, 900));
    fw::Document* opened = app->OpenDocumentFile(dir.file("shot_0000.bmp"));
    QApplication::processEvents();
    auto* video = opened ? qobject_cast<CAVIView*>(opened->views().value(0)) : nullptr;
    ASSERT_TRUE(video && video->hasSource());
    ASSERT_EQ(video->frameCount(), kFrames);
    video->SetZeroFrame(2);
    frame->routeCommand(ids::ID_SHOW_RETICLE_POSITION);
    CXYPositionDlg* readout = frame->reticleWindow();
    ASSERT_TRUE(readout && video->IsReticleOn());
    video->SetReticlePosition({10, 10});
    video->showFrame(0);
    QApplication::processEvents();
    fw::IdleDispatcher::instance()->markDirty();
    fw::IdleDispatcher::instance()->runIfDirty();

    int kept = -1;
    QStringList said;
    QByteArray exported;
    {
        ModalAnswerer modal;
        modal.handle = [&](QDialog* d) {
            auto* dlg = qobject_cast<CTimeHistoryDlg*>(d);
            if (!dlg)
                return d->reject();
            dlg->setChoices(PixelHistory::Raw, PixelHistory::FrameIndex);
            fw::control<QPushButton>(dlg, 1536)->click();  // Compile
            said = rec.texts();
            kept = dlg->history().frames();
            dlg->chooseExportPath = [&](const QString&) { return dir.file("history.txt"); };
            fw::control<QPushButton>(dlg, 1378)->click();  // Export
            exported = readAll(dir.file("history.txt"));
            fw::control<QPushButton>(dlg, 1)->click();
        };
        fw::control<QPushButton>(readout, 1528)->click();
        EXPECT_EQ(modal.titles, QStringList{"Time History"});
    }
    ASSERT_EQ(said, QStringList{"Frame 3 could not be read; the values stop before it."});
    EXPECT_EQ(kept, 5);
    EXPECT_EQ(exported, "-2, 0\n-1, 20\n0, 40\n1, 60\n2, 80\n");
}
