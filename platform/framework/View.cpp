/*
 * A view keeps a guarded pointer to its document and removes itself from it on destruction. Its
 * default update only schedules a repaint.
 */
#include "platform/framework/View.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"

namespace fw {

View::View(QWidget* parent) : QWidget(parent) {}

View::~View() { detachFromDocument(); }

void View::detachFromDocument()
{
    if (m_document)
        m_document->removeView(this);
}

ChildFrame* View::parentFrame() const
{
    // Walks up every parent, so a view nested inside other widgets still finds its frame.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = qobject_cast<ChildFrame*>(w))
            return f;
    return nullptr;
}

void View::onInitialUpdate() { onUpdate(nullptr, 0, nullptr); }

void View::onUpdate(View*, qint64, QObject*) { update(); }

} // namespace fw
