// tavro: a second start with a file hands it to the running copy and ends at once; otherwise the
// program starts in full.
#include "platform/framework/DisplayCheck.h"
#include "platform/handover/Sender.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TavroApp.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/PlayPanel.h"
#include "video/PlaybackWiring.h"
#include "video/ChildFrm.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CTavroApp::StartOptions options = CTavroApp::ParseCommandLine(arguments);

    // Before anything heavy: a running copy takes the file and this one is done.
    if (!options.file.isEmpty() &&
        handover::sendFiles({QFileInfo(options.file).absoluteFilePath()}, QStringLiteral("quarvel")))
        return 0;

    if (!fw::checkDisplay(argc, argv))
        return 1;
    QApplication app(argc, argv);
    CTavroApp::SetApplicationIdentity();

    CTavroApp theApp;
    theApp.kindFactories[ids::IDR_VIDEO] = {[] { return new CAVIDoc; }, [] { return new CChildFrame; },
                                            [] { return new CAVIView; }};
    CAVIView::openOptions = [&theApp] {
        VideoOpenOptions o;
        if (CMainFrame* frame = theApp.mainFrame()) {
            o.missingAsRepeat = frame->systemConfig().MissingAsRepeat();
            o.labelImageSequences = frame->systemConfig().LabelImageSequences();
            o.loadSimilarSequences = frame->loadSimilarSequences;
            frame->loadSimilarSequences = false;  // a one-shot choice
        }
        return o;
    };
    // Client size of the last video window closed, for the next one; static because windows still
    // close while the application object goes.
    static QSize playerWindowSize;
    CAVIView::storePlayerWindowSize = [](QSize size) {
        playerWindowSize = size;
        SavePlayerWindowSize(size.width(), size.height());
    };
    CAVIView::viewOptions = [&theApp] {
        VideoViewOptions o;
        o.playerWindowSize = playerWindowSize;
        if (CMainFrame* frame = theApp.mainFrame()) {
            const CSystemConfigDlg& config = frame->systemConfig();
            o.autoEnableReticle = config.AutoEnableReticle();
            o.autoDisplayTextTiming = config.AutoDisplayTextTiming();
            o.autoDisplayTextTrigger = config.AutoDisplayTextTrigger();
        }
        return o;
    };
    CControlPanelBar::setPageFactory(CControlPanelBar::PagePlay, [] { return new CPlayPanel; });
    if (!theApp.InitInstance(options))
        return 1;
    if (CMainFrame* frame = theApp.mainFrame())
        wirePlayback(frame);
    const int result = QApplication::exec();
    theApp.ExitInstance();
    unwirePlayback();
    return result;
}
