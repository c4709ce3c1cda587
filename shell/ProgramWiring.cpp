#include "shell/ProgramWiring.h"

#include "camera/CameraChildFrame.h"
#include "camera/CameraDoc.h"
#include "camera/CameraRig.h"
#include "camera/CameraView.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/ResourceIds.h"
#include "shell/TavroApp.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/ImageSettingsDlg.h"
#include "video/NotesDoc.h"
#include "video/NotesFormView.h"
#include "video/NotesFrame.h"
#include "video/PlayPanel.h"
#include "video/ZoomDoc.h"
#include "video/ZoomFrame.h"
#include "video/ZoomView.h"

static_assert(CNotesDoc::kTemplateId == ids::IDR_NOTES);

void RegisterSubsystems(CTavroApp& app)
{
    // Views are made once the frame exists; each reports to it.
    app.kindFactories[ids::IDR_VIDEO] = {[] { return new CAVIDoc; }, [] { return new CChildFrame; },
                                         [&app] { return new CAVIView(app.mainFrame()); }};
    // A video's notes window; the video links itself to the form it opened.
    app.kindFactories[ids::IDR_NOTES] = {[] { return new CNotesDoc; }, [] { return new CNotesFrame; },
                                         [] { return new CNotesFormView; }};
    static_assert(CZoomView::kTemplateId == ids::IDR_ZOOM);
    app.kindFactories[ids::IDR_ZOOM] = {[] { return new CZoomDoc; }, [] { return new CZoomFrame; },
                                        [] { return new CZoomView; }};
    // Cameras: the emulated heads stand in for camera hardware; the rig lives as long as the
    // factories that make camera windows over it.
    auto rig = std::make_shared<CCameraRig>();
    rig->Configure(CCameraRig::ConfiguredList());
    app.cameras.clear();
    for (const CameraSlot& slot : rig->cameraSlots())
        app.cameras.push_back({slot.type, slot.number, slot.label});
    app.kindFactories[ids::IDR_CAMERA] = {[] { return new CCameraDoc; }, [] { return new CCameraChildFrame; },
                                          [&app, rig] { return new CCameraView(app.mainFrame(), *rig); }};
    app.imageSettingsFactory = [](QWidget* frame) { return new CImageSettingsDlg(frame); };
    app.pageFactories[CControlPanelBar::PagePlay] = [](FrameLink* frame) { return new CPlayPanel(frame); };
}
