/*
 * Fills the static hooks of the video views and the mini play dialog with lambdas that reach one
 * main frame, and empties them again. wirePlayback also points the active-video module at the
 * frame and gives the frame a getter for the Play page sink. unwirePlayback nulls the module's
 * frame and every view and dialog hook, but leaves the frame's play panel getter set.
 */
#include "video/PlaybackWiring.h"

#include "platform/framework/ChildFrame.h"
#include "shell/MainFrm.h"
#include "shell/MiniPlayDlg.h"
#include "video/AVIView.h"
#include "video/ActiveVideo.h"
#include "video/PlayPageSink.h"

#include <optional>

void wirePlayback(CMainFrame* frame)
{
    activevideo::setMainFrame(frame);
    frame->playPanel() = [] { return static_cast<PlayPanelLink*>(PlayPageSink::instance()); };
    // These lambdas capture the frame pointer, so unwirePlayback must run before the frame is
    // destroyed.
    CAVIView::dispatchPlayCommand = [frame](CAVIView* view, int command) { frame->DispatchPlayCommand(view, command); };
    CAVIView::syncedPlaybackRate = [frame] { return frame->syncPlayback().wantedRate(); };
    CMiniPlayDlg::activeVideo = []() -> std::optional<MiniPlayTransport> {
        const CAVIView* view = GetActiveAVIView();
        // With no active video view the mini player gets no transport at all.
        if (!view)
            return std::nullopt;
        const CAVIView::PlayEnables& e = view->playEnables();
        // The reverse button stays available except while playing backwards.
        return MiniPlayTransport{e.rewind, e.play, e.stop, e.back, e.forward, e.fastForward, view->isReverse(), false};
    };
    CAVIView::syncedPeer = [frame](CAVIView* view) -> PlaybackViewLink* {
        // The frame's child windows are searched in order, and the first synced active view other
        // than the asking one wins; null when there is none.
        for (fw::ChildFrame* child : frame->childFrames()) {
            auto* other = dynamic_cast<PlaybackViewLink*>(child->activeView());
            if (other && other != view && other->isSynced())
                return other;
        }
        return nullptr;
    };
}

void unwirePlayback()
{
    activevideo::setMainFrame(nullptr);
    CAVIView::dispatchPlayCommand = nullptr;
    CAVIView::syncedPlaybackRate = nullptr;
    CAVIView::syncedPeer = nullptr;
    CMiniPlayDlg::activeVideo = nullptr;
}
