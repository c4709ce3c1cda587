#pragma once
// The magnifiers' document template beside a test's video template, and the fake frame opening
// new documents of it as the main frame does.
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "video/ZoomDoc.h"
#include "video/ZoomFrame.h"
#include "video/ZoomView.h"
#include "common/FakeFrameLink.h"

inline void addMagnifierTemplate(fw::DocManager& docs, FakeFrameLink& link)
{
    docs.addTemplate(new fw::DocTemplate(CZoomView::kTemplateId, "", {},
                                         {[] { return new CZoomDoc; }, [] { return new CZoomFrame; },
                                          [] { return new CZoomView; }}));
    link.makeDocument = [&docs](int id) -> fw::Document* {
        for (fw::DocTemplate* t : docs.templates())
            if (t->resourceId() == id)
                return t->openDocumentFile(QString());
        return nullptr;
    };
}
