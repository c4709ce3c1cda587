#include "platform/framework/DocTemplate.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/View.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace fw {

DocTemplate::DocTemplate(int resourceId, QString docString, QStringList extensions, Factories factories,
                         QObject* parent)
    : QObject(parent), m_resourceId(resourceId), m_docString(std::move(docString)),
      m_factories(std::move(factories))
{
    for (QString& e : extensions) {
        if (e.startsWith('.'))
            e.remove(0, 1);
        m_extensions.append(e.toLower());
    }
}

DocTemplate::~DocTemplate()
{
    for (Document* d : m_documents)
        d->m_template = nullptr;
}

QString DocTemplate::docString(DocStringIndex index) const
{
    const QStringList parts = m_docString.split('\n');
    return index < parts.size() ? parts[index] : QString();
}

bool DocTemplate::matchesExtension(const QString& path) const
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf('.');
    return dot >= 0 && m_extensions.contains(name.mid(dot + 1).toLower());
}

void DocTemplate::addDocument(Document* document)
{
    if (!m_documents.contains(document)) {
        m_documents.append(document);
        document->m_template = this;
    }
}

void DocTemplate::removeDocument(Document* document)
{
    if (m_documents.removeOne(document))
        document->m_template = nullptr;
}

ChildFrame* DocTemplate::createNewFrame(Document* document)
{
    ChildFrame* frame = m_factories.frame ? m_factories.frame() : new ChildFrame;
    View* view = m_factories.view();
    frame->setView(view);
    document->addView(view);
    if (m_mainFrame)
        m_mainFrame->addChildFrame(frame);
    return frame;
}

void DocTemplate::initialUpdateFrame(ChildFrame* frame, Document* document, bool makeVisible)
{
    for (View* v : frame->findChildren<View*>())
        if (v->document() == document)
            v->onInitialUpdate();
    frame->onUpdateFrameTitle();
    if (makeVisible) {
        if (QMdiSubWindow* sub = frame->subWindow())
            sub->show();
        else
            frame->show();
        if (View* v = frame->activeView())
            v->setFocus();
    }
}

Document* DocTemplate::openDocumentFile(const QString& path, bool makeVisible)
{
    return open(path, makeVisible, nullptr);
}

Document* DocTemplate::openNewDocument(const std::function<void(Document&)>& prepare, bool makeVisible)
{
    return open(QString(), makeVisible, prepare);
}

Document* DocTemplate::open(const QString& path, bool makeVisible, const std::function<void(Document&)>& prepare)
{
    // What the user was looking at, kept through an open that fails.
    QMdiArea* mdi = m_mainFrame ? m_mainFrame->mdiArea() : nullptr;
    const QPointer<QMdiSubWindow> wasActive = mdi ? mdi->activeSubWindow() : nullptr;
    Document* document = m_factories.document();
    addDocument(document);
    // The document stays open while its frame is built even though it has no view yet.
    ChildFrame* frame = createNewFrame(document);
    if (prepare)
        prepare(*document);
    const bool ok = path.isEmpty() ? document->onNewDocument() : document->onOpenDocument(path);
    if (!ok) {
        // The frame leaves the workspace now, not when it is deleted later: going then, it would
        // hand the window's focus to another video, which the window's next activation raises.
        if (QMdiSubWindow* sub = mdi ? frame->subWindow() : nullptr) {
            mdi->removeSubWindow(sub);
            if (wasActive && mdi->activeSubWindow() != wasActive)
                mdi->setActiveSubWindow(wasActive);
        }
        document->setModifiedFlag(false);
        document->onCloseDocument();
        return nullptr;
    }
    if (path.isEmpty())
        document->setTitle(docString(docName).isEmpty() ? QStringLiteral("Untitled") : docString(docName));
    else
        document->setPathName(path);
    initialUpdateFrame(frame, document, makeVisible);
    // A view that could not show the file has already told the user and closes its window.
    return document->openFailed() ? nullptr : document;
}

} // namespace fw
