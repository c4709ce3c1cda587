#include "platform/framework/DocManager.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"

#include <QFileInfo>

namespace fw {

DocManager::DocManager(MainFrame* mainFrame, QObject* parent) : QObject(parent), m_mainFrame(mainFrame) {}

void DocManager::setMainFrame(MainFrame* frame)
{
    m_mainFrame = frame;
    for (DocTemplate* t : m_templates)
        t->setMainFrame(frame);
}

void DocManager::addTemplate(DocTemplate* t)
{
    t->setParent(this);
    t->setMainFrame(m_mainFrame);
    m_templates.append(t);
}

DocTemplate* DocManager::templateFor(const QString& path) const
{
    for (DocTemplate* t : m_templates)
        if (t->matchesExtension(path))
            return t;
    return m_templates.value(0);
}

Document* DocManager::findOpenDocument(const QString& path) const
{
    const QFileInfo wanted(path);
    for (Document* d : documents()) {
        // One whose view could not show the file is on its way out.
        if (d->pathName().isEmpty() || d->openFailed())
            continue;
        const QFileInfo have(d->pathName());
        if (have == wanted || (have.exists() && have.canonicalFilePath() == wanted.canonicalFilePath()))
            return d;
    }
    return nullptr;
}

Document* DocManager::openDocumentFile(const QString& path)
{
    if (Document* open = findOpenDocument(path)) {
        const QList<ChildFrame*> frames = open->frames();
        if (!frames.isEmpty() && m_mainFrame)
            m_mainFrame->activateFrame(frames.first());
        return open;
    }
    DocTemplate* t = templateFor(path);
    return t ? t->openDocumentFile(path) : nullptr;
}

QList<Document*> DocManager::documents() const
{
    QList<Document*> out;
    for (DocTemplate* t : m_templates)
        out += t->documents();
    return out;
}

bool DocManager::saveAllModified()
{
    for (Document* d : documents())
        if (!d->isLeaving() && !d->askToSave())
            return false;
    return true;
}

void DocManager::closeAllDocuments()
{
    for (Document* d : documents())
        d->onCloseDocument();
}

} // namespace fw
