#pragma once
// The program as it ships, on its emulated cameras (two board cameras, monochrome and colour, and
// a Scopira camera), its main window shown; camera windows open from the "Open Camera" menu.
#include "camera/CameraView.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"

#include <QElapsedTimer>

class StartedCameraProgram : public StartedAppTest {
protected:
    StartedCameraProgram() { withSubsystems = true; }
    void SetUp() override
    {
        qputenv("TAVRO_CAMERAS", "board,board-colour,control");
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
    // Runs the event loop until pred holds or ms went by; whether it holds.
    template <class Pred>
    bool waitUntil(Pred pred, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !pred())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return pred();
    }
};
