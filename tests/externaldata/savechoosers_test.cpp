// The save dialogs of the mount's samples, the data sheet, the data file, the analysis sheet and the
// tracking export, answered as a user does: a name typed without its extension is the file of that
// type, the filter shown lists it, and one already there is asked about.
#include "analysis/AnalysisView.h"
#include "analysis/TrackingExport.h"
#include "analysis/VideoSheet.h"
#include "externaldata/analog/DataManagerPanel.h"
#include "externaldata/analog/DataSheet.h"
#include "externaldata/timing/TrackingMountDlg.h"

#include "common/TestFiles.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/widgets/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs f once on the first modal window of the given kind.
template <class W>
void onModal(std::function<void(W*)> f)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start();
}

TEST(SaveChoosers, ANameTypedWithoutItsExtensionIsThatTypesFileAndAskedAboutWhenThere)
{
    struct Case {
        const char* what;
        QString existing;
        std::function<QString()> choose;
    };
    const Case cases[] = {
        {"mount samples", QStringLiteral("track.dat"), [] { return AskMountSavePath(); }},
        {"data sheet", QStringLiteral("RunData.xlsx"), [] { return ChooseDataSheetSavePath(QStringLiteral("RunData")); }},
        {"data file", QStringLiteral("Run.au2"),
         [] { return ChooseDataFile(QStringLiteral("Save Data"), QStringLiteral("Text File (*.au2);;All Files (*.*)"), true); }},
        {"analysis sheet", QStringLiteral("trial2.xlsx"), [] { return ChooseSheetSavePath(QString()); }},
        {"tracking export", QStringLiteral("trial2.xlsx"), [] { return ChooseTrackingExportPath(nullptr, QString()); }},
    };
    for (const Case& c : cases) {
        TestDir dir;
        writeAll(dir.file(c.existing), "kept");
        fw::RecordingPrompt rec;
        rec.setDefaultAnswer(fw::Answer::Yes);
        fw::ScopedPrompt scoped(rec);
        QString filter;
        onModal<QFileDialog>([&](QFileDialog* files) {
            filter = files->selectedNameFilter();
            files->setDirectory(dir.path());
            files->selectFile(QFileInfo(c.existing).completeBaseName());
            QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
        });
        const QString chosen = c.choose();
        const QString asked = rec.texts().join('|');
        EXPECT_EQ(chosen.toStdString(), dir.file(c.existing).toStdString()) << c.what;
        EXPECT_TRUE(asked.contains(c.existing)) << c.what << ": " << asked.toStdString();
        EXPECT_TRUE(filter.contains(QStringLiteral("*.") + QFileInfo(c.existing).suffix())) << c.what << ": " << filter.toStdString();
    }
}

// The window a save belongs to goes while the replace question is up: whatever the answer, no
// name comes back for a window that is no longer there, and no dialog comes back over nothing.
TEST(SaveChoosers, AWindowGoneUnderTheReplaceQuestionGetsNoName)
{
    struct ClosingPrompt : fw::RecordingPrompt {
        QWidget* window = nullptr;
        fw::Answer answer = fw::Answer::Yes;
        fw::Answer present(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                           int defaultButton) override
        {
            delete window;
            window = nullptr;
            RecordingPrompt::present(text, caption, buttons, icon, defaultButton);
            return answer;
        }
    };
    for (const fw::Answer answer : {fw::Answer::Yes, fw::Answer::No}) {
        TestDir dir;
        writeAll(dir.file(QStringLiteral("run.dat")), "kept");
        ClosingPrompt rec;
        rec.window = new QWidget;
        rec.answer = answer;
        fw::ScopedPrompt scoped(rec);
        int dialogs = 0;
        onModal<QFileDialog>([&](QFileDialog* files) {
            ++dialogs;
            files->selectFile(dir.file(QStringLiteral("run.dat")));
            QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
        });
        const QString chosen = ChooseFileWithDialog(
            rec.window, {true, QStringLiteral("Save Samples"), QStringLiteral("dat"), QStringLiteral("Data (*.dat)"),
                         dir.file(QStringLiteral("run.dat")), true});
        EXPECT_TRUE(chosen.isEmpty()) << chosen.toStdString();
        EXPECT_EQ(rec.calls().size(), 1u);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(readAll(dir.file(QStringLiteral("run.dat"))), QByteArray("kept"));
    }
}

}  // namespace
