// Every print command of the program's windows, found in the menu bar as it shows with each window
// beside the bundled sample active (the video, its data graph, the data sheet, the analysis sheet
// and the tracking windows): cancelled at the first dialog it brings up, then run again and
// accepted. The cancelled run prints nothing and leaves no preview open; the accepted one prints,
// or previews, every page.
#include "common/LiveCommands.h"
#include "common/PdfCheck.h"
#include "common/StartedAnalysisPageTest.h"
#include "externaldata/analog/DataSheet.h"
#include "shell/ProcessingDlg.h"
#include "shell/StartedTrackPage.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace {

// Answers each dialog once the code that showed it has gone on. A cancelled run cancels the first
// and closes any later one, noting a preview still open by then; an accepted run accepts each, the
// progress left to its work, and counts a preview's pages.
class DialogAnswers : public QObject {
public:
    DialogAnswers() { qApp->installEventFilter(this); }
    ~DialogAnswers() override { qApp->removeEventFilter(this); }

    void startRun(bool cancelFirst)
    {
        cancel = cancelFirst;
        shown.clear();
        previewLeftOpen = false;
        previewPages = -1;
    }

    bool cancel = false;
    QStringList shown;
    bool previewLeftOpen = false;
    int previewPages = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || !dialog || !dialog->isWindow())
            return false;
        shown << dialog->windowTitle();
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>(); preview && !cancel)
            previewPages = preview->pageCount();
        const bool first = shown.size() == 1;
        QMetaObject::invokeMethod(
            this,
            [this, first, guard = QPointer<QDialog>(dialog)] {
                if (!guard || !guard->isVisible())
                    return;
                if (cancel) {
                    previewLeftOpen = previewLeftOpen || (!first && guard->inherits("QPrintPreviewDialog"));
                    guard->reject();
                } else if (!qobject_cast<CProcessingDlg*>(guard)) {
                    guard->accept();
                }
            },
            Qt::QueuedConnection);
        return false;
    }
};

class StartedPrintCommandsTest : public StartedAnalysisPageTest {
protected:
    static QString kindOf(QMdiSubWindow* w)
    {
        auto* child = qobject_cast<fw::ChildFrame*>(w->widget());
        fw::View* view = child ? child->activeView() : nullptr;
        return view ? QString::fromLatin1(view->metaObject()->className()) : QString();
    }
};

} // namespace

TEST_F(StartedPrintCommandsTest, EachPrintCommandCancelledAtItsFirstDialogPrintsEveryPageWhenRunAgain)
{
    showMainWindow(QSize(1400, 1000));
    CAVIView* video = openSample();
    ASSERT_TRUE(video);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    app->OpenDocumentFile(dir.file("sample.au2"));
    settle();
    CTavroDataView* sheet = OpenDataSheetForVideo(*frame, *video);
    ASSERT_TRUE(sheet);
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    ASSERT_TRUE(newAnalysis(video));
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    ASSERT_TRUE(PressStartAnalysis(frame));
    settle();

    struct PrintCommand {
        QPointer<QMdiSubWindow> window;
        QString path;
        int id;
    };
    std::vector<PrintCommand> found;
    QStringList kinds;
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList()) {
        frame->mdiArea()->setActiveSubWindow(w);
        settle();
        kinds << kindOf(w);
        for (const livecommands::Command& c : livecommands::menuBarCommands(frame, kindOf(w) + ':'))
            if (c.path.section('/', -1).contains(QRegularExpression(QStringLiteral("Print|Page Set"))))
                found.push_back({w, c.path, c.id});
    }
    for (const char* kind : {"CAVIView", "CGraphView", "CTavroDataView", "CAnalysisView", "CAnalysisBasicView"})
        EXPECT_TRUE(kinds.contains(QLatin1String(kind))) << kind << " not open: " << kinds.join(' ').toStdString();
    ASSERT_FALSE(found.empty());

    // Each window with a print command prints into a file here; the pages of an uninterrupted
    // print are the measure.
    QString noPrinter;
    fw::Printer* printer = sheet->printing().printer(&noPrinter);
    ASSERT_TRUE(printer) << noPrinter.toStdString();
    printer->qtPrinter().setOutputFormat(QPrinter::PdfFormat);
    printer->qtPrinter().setOutputFileName(dir.file("whole.pdf"));
    ASSERT_TRUE(sheet->printing().printDirect());
    const int pages = PdfPageCount(dir.file("whole.pdf"));
    ASSERT_GT(pages, 1);

    DialogAnswers answers;
    int run = 0;
    for (const PrintCommand& c : found) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(c.window);
        frame->mdiArea()->setActiveSubWindow(c.window);
        settle();
        ASSERT_EQ(frame->activeView(), sheet) << "a print command of a window the test does not print into a file";
        const auto runOnce = [&](bool cancel) {
            const QString pdf = dir.file(QStringLiteral("run%1.pdf").arg(++run));
            printer->qtPrinter().setOutputFileName(pdf);
            answers.startRun(cancel);
            EXPECT_TRUE(livecommands::triggerShownBarEntry(frame, c.id));
            settle();
            return pdf;
        };

        const QString cancelled = runOnce(true);
        EXPECT_FALSE(answers.shown.isEmpty());
        EXPECT_FALSE(QFile::exists(cancelled));
        EXPECT_FALSE(answers.previewLeftOpen) << answers.shown.join("; ").toStdString();

        const QString accepted = runOnce(false);
        EXPECT_EQ(answers.previewPages >= 0 ? answers.previewPages : PdfPageCount(accepted), pages)
            << answers.shown.join("; ").toStdString();
    }
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join("; ").toStdString();
}
