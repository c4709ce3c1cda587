#pragma once
// The program as it ships, on its emulated cameras (by default two board cameras, monochrome and
// colour, and a Scopira camera), its main window shown; camera windows open from the "Open Camera"
// menu.
#include "camera/CameraView.h"
#include "camera/RecordOptionsDlg.h"
#include "camera/RecordPanel.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/ModalAnswerer.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"

#include <QAbstractButton>
#include <QPushButton>

class StartedCameraProgram : public StartedAppTest {
protected:
    StartedCameraProgram() { withSubsystems = true; }
    void SetUp() override
    {
        qputenv("TAVRO_CAMERAS", cameras);
        StartedAppTest::SetUp();
        showMainWindow(QSize(1400, 1000));
    }
    // The window of the camera entry index, now the active one; none when it did not open.
    CCameraView* open(int index)
    {
        frame->commandAction(ids::ID_CAMERA_1 + index)->trigger();
        QApplication::processEvents();
        return qobject_cast<CCameraView*>(frame->activeView());
    }
    // The camera's window, set for short recordings of small frames.
    CCameraView* openSmallCamera()
    {
        CCameraView* camera = open(0);
        if (camera) {
            camera->SetImageSize(256, 128);
            camera->recorder()->device()->SetMaxFrames(10);
        }
        return camera;
    }
    // A control of the Record page.
    template <class T = QWidget>
    T* recordControl(int id)
    {
        return fw::control<T>(frame->controlPanel()->page(CControlPanelBar::PageRecord), id);
    }
    // The window made the active one, and the Record page shown for it.
    void makeActive(fw::View* view)
    {
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        qobject_cast<CRecordPanel*>(frame->controlPanel()->page(CControlPanelBar::PageRecord))->RefreshPage();
    }
    // Record and Trigger Stop on the Record page for the camera's window; the playback the end of
    // the recording opened, or none.
    CAVIView* recordAndTrigger(CCameraView* view)
    {
        makeActive(view);
        recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        if (!waitUntil([&] { return view->isRecording(); }))
            return nullptr;
        recordControl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
        waitUntil([&] { return !view->isRecording() && view->playbackView(); });
        return qobject_cast<CAVIView*>(view->playbackView());
    }
    // A record mode (the index of its radio button) chosen in Record Options, and OK.
    void chooseRecordMode(int mode)
    {
        ModalAnswerer modal;
        modal.handle = [mode](QDialog* d) {
            fw::control<QAbstractButton>(d, CRecordOptionsDlg::kModeButtons[mode])->setChecked(true);
            d->accept();
        };
        frame->commandAction(ids::ID_RECORD_OPTIONS)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(modal.titles, QStringList{"Record Options"});
    }
    // Runs the event loop until pred holds or ms went by; whether it holds.
    template <class Pred>
    bool waitUntil(Pred pred, int ms = 20000)
    {
        return waitFor(pred, ms);
    }

    // The emulated cameras the program offers; a derived constructor may choose others.
    const char* cameras = "board,board-colour,control";
};
