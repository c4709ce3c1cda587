#include "video/ActiveVideo.h"

#include "platform/framework/MainFrame.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"

#include <QApplication>
#include <QPointer>
#include <map>

namespace {

QPointer<fw::MainFrame>& mainFrameSlot()
{
    static QPointer<fw::MainFrame> frame;
    return frame;
}

std::map<int, activevideo::Resolver>& resolvers()
{
    static std::map<int, activevideo::Resolver> list;
    return list;
}

fw::MainFrame* findMainFrame()
{
    if (fw::MainFrame* frame = mainFrameSlot())
        return frame;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<fw::MainFrame*>(w))
            return frame;
    return nullptr;
}

} // namespace

namespace activevideo {

void setMainFrame(fw::MainFrame* frame) { mainFrameSlot() = frame; }

int addResolver(Resolver resolver)
{
    static int next = 0;
    resolvers().emplace(++next, std::move(resolver));
    return next;
}

void removeResolver(int handle) { resolvers().erase(handle); }

} // namespace activevideo

CAVIView* GetActiveAVIView()
{
    fw::MainFrame* main = findMainFrame();
    fw::ChildFrame* child = main ? main->activeChildFrame() : nullptr;
    if (!child)
        return nullptr;
    if (auto* video = qobject_cast<CChildFrame*>(child))
        return qobject_cast<CAVIView*>(video->activeView());
    for (const auto& [handle, resolve] : resolvers())
        if (CAVIView* view = resolve(child))
            return view;
    return nullptr;
}

CAVIView* TrackActiveAVIView(bool& changed)
{
    // One remembered view for the whole program; QPointer so a closed view is not compared by a
    // stale address that a new view may reuse.
    static QPointer<CAVIView> previous;
    static bool hadPrevious = false;
    CAVIView* view = GetActiveAVIView();
    const bool same = view == previous.data() && (previous || !hadPrevious);
    if (!same)
        changed = true;
    previous = view;
    hadPrevious = view != nullptr;
    return view;
}
