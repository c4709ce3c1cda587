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

}  // namespace
