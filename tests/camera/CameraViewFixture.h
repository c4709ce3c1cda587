#pragma once
// Camera windows over emulated cameras with a fake frame, for tests of their commands: open
// camera windows by slot, in chain order, and a Record page that drives them as its buttons do.
#include "camera/CameraDoc.h"
#include "camera/CameraView.h"
#include "platform/framework/RecordingPrompt.h"
#include "core/RecordPageLink.h"
#include "common/FakeFrameLink.h"
#include "CameraTestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <map>
#include <memory>

// Records what the camera windows ask of the Record page; its buttons record, trigger and stop
// every open camera window as the page would.
struct FakeRecordPage : RecordPageLink {
    std::map<int, CCameraView*>* chain = nullptr;
    QStringList calls;
    std::function<void(int cameras)> recordBegins;  // told before Record arms the cameras, when set
    void selectRate(int fps) override { calls << QStringLiteral("rate %1").arg(fps); }
    void slowToRateEntry(int index) override { calls << QStringLiteral("rate entry %1").arg(index); }
    void selectResolution(int w, int h) override { calls << QStringLiteral("size %1x%2").arg(w).arg(h); }
    void selectShutter(int ns) override { calls << QStringLiteral("shutter %1").arg(ns); }
    void setTriggerPercent(int p) override { calls << QStringLiteral("trigger %1").arg(p); }
    void AdditionalSettings() override { calls << QStringLiteral("AdditionalSettings"); }
    int discardAnswer = -1;
    int ConfirmDiscardPlayback() override
    {
        calls << QStringLiteral("ConfirmDiscardPlayback");
        return discardAnswer;
    }
    void ReinitDaqControls() override { calls << QStringLiteral("ReinitDaqControls"); }
    void Record() override
    {
        calls << QStringLiteral("Record");
        if (recordBegins)
            recordBegins(int(chain->size()));
        for (auto& [position, view] : *chain)
            if (!view->StartRecording())
                return;
    }
    void TriggerStop() override
    {
        calls << QStringLiteral("TriggerStop");
        if (chain->count(0))
            chain->at(0)->SendTrigger();
    }
    void Stop() override
    {
        calls << QStringLiteral("Stop");
        for (auto& [position, view] : *chain)
            view->StopRecording();
    }
};

struct CameraViewFixture : ::testing::Test {
    explicit CameraViewFixture(const QString& list = QStringLiteral("board,board-colour,control")) : rig(list)
    {
        rig.StartBoardHeads();
    }
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, rig.dir.file("settings"));
        recording = std::make_unique<TestSession>(link, makeSaver(), rig.manual);
        page.chain = &chain;
        link.recordPageLink = &page;
    }
    void TearDown() override
    {
        for (auto& v : views)
            // A window a test closed has left the chain already, or is gone.
            if (v && v->recorder()) {
                chain.erase(v->recorder()->chainPosition());
                v->OnDestroy();
            }
    }
    // Opens the camera of a slot of the rig as the next link of the chain.
    CCameraView* open(int slot, int length = 100, int percent = 50)
    {
        const CameraSlot& s = rig.rig.cameraSlots().at(size_t(slot));
        const int position = int(chain.size());
        docs.push_back(std::make_unique<CCameraDoc>());
        views.push_back(OpenCameraView(link, session(), rig.rig, *docs.back(), {slot, s.type, s.number, s.label, position}));
        CCameraView* view = views.back().get();
        chain[position] = view;
        if (view->recorder()->device())
            view->recorder()->device()->SetMaxFrames(length);
        view->recorder()->setTriggerPosition(percent);
        return view;
    }
    CRecordingSession& session() { return recording->session; }
    // How the session's automatic download saves; from camera memory unless a fixture says otherwise.
    virtual std::unique_ptr<RecordingSaver> makeSaver() { return nullptr; }
    // Lets posted messages arrive until pred holds or twenty seconds went by (a cap for a loaded machine).
    template <class Pred>
    bool waitUntil(Pred pred)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && !pred())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return pred();
    }

    TestRig rig;
    FakeFrameLink link;
    std::unique_ptr<TestSession> recording;
    FakeRecordPage page;
    std::vector<std::unique_ptr<CCameraDoc>> docs;
    std::vector<std::unique_ptr<CCameraView>> views;
    std::map<int, CCameraView*> chain;
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
};
