/*
 * Owns the document templates and resolves files through them. An open first looks for a live
 * document on the same file and activates its first frame. Otherwise it hands the path to the
 * template chosen by extension. Document lists are gathered across templates, in registration
 * order, on each call.
 */
#include "platform/framework/DocManager.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"

#include <QFileInfo>

#include <algorithm>

namespace fw {

DocManager::DocManager(MainFrame* mainFrame, QObject* parent) : QObject(parent), m_mainFrame(mainFrame) {}

void DocManager::setMainFrame(MainFrame* frame)
{
    m_mainFrame = frame;
    // Templates added earlier follow the new main frame.
    for (DocTemplate* t : m_templates)
        t->setMainFrame(frame);
}

void DocManager::addTemplate(DocTemplate* t)
{
    // Reparenting makes the manager own it; it gets the current main frame at once.
    t->setParent(this);
    t->setMainFrame(m_mainFrame);
    m_templates.append(t);
}

DocTemplate* DocManager::templateFor(const QString& path) const
{
    for (DocTemplate* t : m_templates)
        if (t->matchesExtension(path))
            return t;
    // value(0) is null with no templates, so openDocumentFile then answers null.
    return m_templates.value(0);
}

Document* DocManager::findOpenDocument(const QString& path) const
{
    const QFileInfo wanted(path);
    for (Document* d : documents()) {
        // One whose view could not show the file, or that is closing, is on its way out: the
        // file opens anew.
        if (d->pathName().isEmpty() || d->openFailed() || d->isClosing())
            continue;
        const QFileInfo have(d->pathName());
        // Equal file infos, or the same canonical path when the open file exists, so a relative
        // and an absolute spelling, or a symlink, find the same document.
        if (have == wanted || (have.exists() && have.canonicalFilePath() == wanted.canonicalFilePath()))
            return d;
    }
    return nullptr;
}

Document* DocManager::openDocumentFile(const QString& path)
{
    if (Document* open = findOpenDocument(path)) {
        const QList<ChildFrame*> frames = open->frames();
        // The first frame is activated only when a main frame is set.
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
    // Asked, not closed: each is asked again by the next close.
    CloseAgreements asked;
    const QList<Document*> all = documents();
    // all_of stops at the first cancel, so later documents are not asked.
    const bool go = std::all_of(all.begin(), all.end(), [](Document* d) { return d->askToSave(); });
    // Runs whether or not a question was cancelled.
    asked.keep();
    return go;
}

void DocManager::closeAllDocuments()
{
    // documents() returns a fresh list, so closing one does not disturb the loop.
    for (Document* d : documents())
        d->onCloseDocument();
}

} // namespace fw
