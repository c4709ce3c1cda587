#pragma once
// Base of every view: a widget that shows one document inside a child frame.
#include "platform/framework/CommandTarget.h"
#include "platform/framework/Document.h"

#include <QPointer>
#include <QWidget>

namespace fw {

class ChildFrame;

class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    Document* document() const { return m_document; }
    // The child frame this view lives in, or null.
    ChildFrame* parentFrame() const;

    // After the frame is built and the document loaded; by default an update with no hint.
    virtual void onInitialUpdate();
    virtual void onUpdate(View* sender, qint64 hint, QObject* hintObject);
    virtual void onActivateView(bool activate, View* activated, View* deactivated) {}

    // Detaches from the document now, before the widget goes (the document may close).
    void detachFromDocument();

private:
    friend class Document;
    QPointer<Document> m_document;
};

} // namespace fw
