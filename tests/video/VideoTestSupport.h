#pragma once
// Video windows for tests without the program: the video kind registered with a document manager,
// and a counter of events a widget receives.
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/VideoFileWriter.h"

#include <QEvent>
#include <QObject>
#include <QStringList>

// The video kind (template 237) for files with these extensions, in frames of kind Frame (the
// program's video frame with its bars, or a plain child frame); its views report to link, or are
// lone views without one. Their documents save through writer.
template <class Frame = CChildFrame>
fw::DocTemplate* addVideoTemplate(fw::DocManager& docs, FrameLink* link,
                                  const QStringList& extensions = {QStringLiteral("avi")},
                                  VideoFileWriter& writer = DiskVideoWriter())
{
    auto* t = new fw::DocTemplate(237, QString(), extensions,
                                  {[&writer] { return new CAVIDoc(writer); }, [] { return new Frame; },
                                   [link] { return new CAVIView(link); }});
    docs.addTemplate(t);
    return t;
}

// Counts the events of one type a watched object receives.
struct EventCounter : QObject {
    explicit EventCounter(QEvent::Type counted) : type(counted) {}
    QEvent::Type type;
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == type)
            ++count;
        return false;
    }
};
