/*
 * A document keeps its title, path, modified flag and views, and drives its own close. addView and
 * removeView keep each view's back pointer in step with the list, and an emptied list closes the
 * document. Closing has two steps. onCloseDocument marks it Going; if a box holds it, it also
 * leaves its template and its frames are marked closed, and finishClose is handed to
 * whenNoBoxHolds. finishClose then deletes the frames, detaches the views and deletes the
 * document. askToSave moves the state through Asking to Agreed or Open, and the innermost live
 * CloseAgreements records agreed documents so that keep() can reopen them.
 */
#include "platform/framework/Document.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "platform/framework/WindowLifetime.h"

#include <QFileInfo>

#include <utility>

#include <algorithm>
#include <QMdiSubWindow>

namespace fw {

// The serial comes from the counter windows also draw from, so bornSerial orders documents and
// windows together by birth.
Document::Document(QObject* parent) : QObject(parent), m_born(detail::nextWindowSerial()) {}

Document::~Document()
{
    // Each remaining view's back pointer is cleared so that none still points here once the
    // document is gone.
    for (View* v : m_views)
        v->m_document = nullptr;
    if (m_template)
        m_template->removeDocument(this);
}

void Document::setTitle(const QString& title)
{
    // An unchanged title returns early: no frame is retitled and no titleChanged is emitted.
    if (m_title == title)
        return;
    m_title = title;
    for (ChildFrame* f : frames())
        f->onUpdateFrameTitle();
    Q_EMIT titleChanged(title);
}

void Document::setPathName(const QString& path, bool setTitleFromPath)
{
    m_pathName = path;
    if (setTitleFromPath)
        setTitle(QFileInfo(path).fileName());
}

QList<ChildFrame*> Document::frames() const
{
    QList<ChildFrame*> out;
    // A frame holding several of the document's views is listed once, and views with no parent
    // frame are skipped.
    for (View* v : m_views)
        if (ChildFrame* f = v->parentFrame(); f && !out.contains(f))
            out.append(f);
    return out;
}

void Document::addView(View* view)
{
    // Null or already listed views are ignored. A view of another document leaves that one first,
    // which closes it if that was its last view.
    if (!view || m_views.contains(view))
        return;
    if (view->m_document)
        view->m_document->removeView(view);
    m_views.append(view);
    view->m_document = this;
    onChangedViewList();
}

void Document::removeView(View* view)
{
    // A view not in the list changes nothing and triggers no close check.
    if (!m_views.removeOne(view))
        return;
    view->m_document = nullptr;
    onChangedViewList();
}

void Document::updateAllViews(View* sender, qint64 hint, QObject* hintObject)
{
    // The loop runs over a copy, because onUpdate may add or remove views.
    const QList<View*> views = m_views;
    for (View* v : views)
        if (v != sender)
            v->onUpdate(sender, hint, hintObject);
}

void Document::onChangedViewList()
{
    // The Going check keeps views that detach during finishClose from starting the close again.
    if (m_views.isEmpty() && m_state != CloseState::Going)
        onCloseDocument();
}

bool Document::onNewDocument()
{
    deleteContents();
    m_modified = false;
    return true;
}

bool Document::onOpenDocument(const QString& path)
{
    deleteContents();
    m_modified = false;
    // The base open only checks that the file exists; subclasses read the contents.
    return QFileInfo::exists(path);
}

bool Document::openOrClose(const QString& path)
{
    if (!onOpenDocument(path)) {
        // The flag is cleared first so that the close asks no save question.
        setModifiedFlag(false);
        onCloseDocument();
        return false;
    }
    setPathName(path);
    return true;
}

bool Document::onSaveDocument(const QString&)
{
    m_modified = false;
    return true;
}

bool Document::isClosing() const
{
    if (m_state == CloseState::Going)
        return true;
    const QList<ChildFrame*> all = frames();
    // With no frames the document counts as closing only when Going; with two frames it needs both
    // closed, not just one.
    return !all.isEmpty() && std::all_of(all.begin(), all.end(), [](const ChildFrame* f) { return f->isClosed(); });
}

void Document::onCloseDocument()
{
    // Setting Going at most once means finishClose is queued at most once.
    if (m_state == CloseState::Going)
        return;
    m_state = CloseState::Going;
    if (boxHolds(this)) {
        // Out of sight and out of the lists now; what the box's caller holds stays whole until then.
        if (m_template)
            m_template->removeDocument(this);
        for (ChildFrame* f : frames())
            f->markClosed(true);
    }
    whenNoBoxHolds(this, [this] { finishClose(); });
}

void Document::finishClose()
{
    // Close the frames first; their views detach from us as they go.
    for (ChildFrame* f : frames()) {
        f->markClosed(false);
        for (View* v : f->findChildren<View*>())
            if (v->document() == this)
                v->detachFromDocument();
        // A frame inside a subwindow goes with that subwindow, which owns it; otherwise the frame
        // itself is deleted.
        if (QMdiSubWindow* sub = f->subWindow())
            sub->deleteLater();
        else
            f->deleteLater();
    }
    // The loop runs over a copy, so it is unaffected if detaching changes m_views.
    for (View* v : QList<View*>(m_views))
        v->detachFromDocument();
    deleteContents();
    if (m_template)
        m_template->removeDocument(this);
    deleteLater();
}

bool Document::saveModified()
{
    if (!m_modified)
        return true;
    // An empty title is shown as "Untitled" in the question.
    const QString name = m_title.isEmpty() ? QStringLiteral("Untitled") : m_title;
    switch (prompt().askYesNoCancel(QStringLiteral("Save changes to %1?").arg(name))) {
    case Answer::Cancel:
        return false;
    case Answer::No:
        return true;
    // Yes, or any other answer, saves to the current path; a failed save answers false and stops
    // the close.
    default:
        return onSaveDocument(m_pathName);
    }
}

bool Document::canCloseFrame(ChildFrame* frame)
{
    if (refusesClose())
        return false;
    return agreesToClose(frame);
}

bool Document::agreesToClose(ChildFrame* frame)
{
    if (m_state == CloseState::Asking)
        return true;  // its question is up: this close takes it, and asks nothing more
    for (ChildFrame* f : frames())
        if (f != frame && !f->isClosed())
            return true;  // another frame keeps the document open
    return askToSave();
}

bool Document::askToSave()
{
    switch (m_state) {
    case CloseState::Asking:
        return false;  // its question is up already: the close that asks again waits for its answer
    case CloseState::Agreed:
    case CloseState::Going:
        return true;
    default:
        break;
    }
    m_state = CloseState::Asking;
    // The prompt is modal, and the document may be deleted or closed while it is up.
    const QPointer<Document> self(this);
    const bool go = saveModified();
    // If the document was deleted or its state changed meanwhile, the state is left alone; the
    // answer is true when the user chose to go on or the document is already Going.
    if (!self || m_state != CloseState::Asking)
        return go || (self && m_state == CloseState::Going);
    m_state = go ? CloseState::Agreed : CloseState::Open;
    // The agreement is recorded only while some CloseAgreements is alive.
    if (go && CloseAgreements::s_current)
        CloseAgreements::s_current->m_documents.append(this);
    return go;
}

void Document::keepOpen()
{
    // Only Agreed goes back to Open; Asking and Going are left as they are.
    if (m_state == CloseState::Agreed)
        m_state = CloseState::Open;
}

CloseAgreements* CloseAgreements::s_current = nullptr;

// Instances form a stack: each one remembers the previous current one and restores it on
// destruction, so lifetimes must nest.
CloseAgreements::CloseAgreements() : m_outer(std::exchange(s_current, this)) {}

CloseAgreements::~CloseAgreements() { s_current = m_outer; }

void CloseAgreements::keep()
{
    // The list is emptied by the exchange, so a second keep() does nothing; documents already
    // deleted are skipped.
    for (const QPointer<Document>& d : std::exchange(m_documents, {}))
        if (d)
            d->keepOpen();
}

} // namespace fw
