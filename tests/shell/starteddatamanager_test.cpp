// The Data Manager page over the sample's data in the started program: graphs made, listed,
// brought up and removed; the data exported and read back as an analog-data file and as a sheet;
// refusals without data.
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataManagerPanel.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/ControlPanelBar.h"
#include "shell/ModalAnswerer.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"

#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QPushButton>

namespace {

class StartedDataManagerTest : public StartedAppTest {
protected:
    StartedDataManagerTest() { withSubsystems = true; }
    CDataManagerPanel* page()
    {
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
        return qobject_cast<CDataManagerPanel*>(frame->controlPanel()->page(CControlPanelBar::PageDataManager));
    }
    void click(CDataManagerPanel* p, int id) { fw::control<QPushButton>(p, id)->click(); }
    void activateVideo()
    {
        frame->mdiArea()->setActiveSubWindow(frame->mdiArea()->subWindowList().first());
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(StartedDataManagerTest, GraphsAndTheDataBothWays)
{
    CAVIView* video = openSample();
    ASSERT_TRUE(video);
    CDataManagerPanel* manager = page();
    ASSERT_TRUE(manager);
    // No data yet: both exports refuse.
    for (int id : {int(CDataManagerPanel::IDC_EXPORT_TEXT), int(CDataManagerPanel::IDC_EXPORT_SHEET)}) {
        rec.clear();
        click(manager, id);
        EXPECT_EQ(rec.lastText(), "No data associated with this video.") << id;
    }

    // The sample's data file imported.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    manager->chooseFile = [&](const QString& title, const QString&, bool save) {
        return title == "Save Data" ? dir.file("copy.au2") : save ? QString() : dir.file("sample.au2");
    };
    rec.clear();
    click(manager, CDataManagerPanel::IDC_IMPORT_TEXT);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data && data->m_totalScans > 0) << rec.texts().join("; ").toStdString();
    activateVideo();
    auto* graphs = fw::control<QComboBox>(manager, CDataManagerPanel::IDC_GRAPHS);
    page();
    EXPECT_EQ(graphs->count(), 1);

    ModalAnswerer modal;
    modal.handle = [](QDialog* d) { d->accept(); };
    click(manager, CDataManagerPanel::IDC_NEW_GRAPH);
    EXPECT_EQ(modal.titles, QStringList{"Create New Graph"});
    activateVideo();
    page();
    EXPECT_EQ(graphs->count(), 2);
    click(manager, CDataManagerPanel::IDC_ACTIVATE);
    click(manager, CDataManagerPanel::IDC_REMOVE);
    QApplication::processEvents();
    activateVideo();
    page();
    EXPECT_EQ(graphs->count(), 1);

    // Written out and read back the same.
    click(manager, CDataManagerPanel::IDC_EXPORT_TEXT);
    CChannelData back;
    ASSERT_TRUE(back.readText(dir.file("copy.au2"), false));
    EXPECT_EQ(back.m_totalScans, data->m_totalScans);
    ASSERT_EQ(back.m_channelArrays.size(), data->m_channelArrays.size());
    for (size_t j = 0; j < back.m_channelArrays.size(); ++j)
        for (size_t s = 0; s < back.m_channelArrays[j].size(); s += 97)
            EXPECT_NEAR(back.m_channelArrays[j][s], data->m_channelArrays[j][s], 1e-6);

    // The sheet: a data window over the video's data.
    const int windows = frame->mdiArea()->subWindowList().size();
    click(manager, CDataManagerPanel::IDC_EXPORT_SHEET);
    EXPECT_GT(frame->mdiArea()->subWindowList().size(), windows) << rec.texts().join("; ").toStdString();
    click(manager, CDataManagerPanel::IDC_IMPORT_SHEET);  // cancelled: nothing happens

    // More scans than a sheet's rows hold below its header: refused, nothing opened.
    activateVideo();
    data->setChannels(data->m_channelPresent, CDataManagerPanel::kMaxSheetScans + 1);
    const int before = frame->mdiArea()->subWindowList().size();
    click(manager, CDataManagerPanel::IDC_EXPORT_SHEET);
    EXPECT_EQ(rec.lastText(), "Number of scans exceeds limits of Excel.");
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), before);
}
