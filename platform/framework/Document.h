#pragma once
// Base of every document: title, path, modified flag, its views, and the open/save/close life cycle
// the templates drive. A document closes itself when its last view goes away.
#include "platform/framework/CommandTarget.h"
#include "platform/framework/WindowLifetime.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace fw {

class ChildFrame;
class DocTemplate;
class Document;
class View;

// The documents agreed to go during one close (a window's, or several together): when that
// close does not go after all, they are kept open and asked again by the next.
class CloseAgreements {
public:
    CloseAgreements();
    ~CloseAgreements();
    CloseAgreements(const CloseAgreements&) = delete;
    CloseAgreements& operator=(const CloseAgreements&) = delete;
    void keep();

private:
    friend class Document;
    QList<QPointer<Document>> m_documents;
    CloseAgreements* m_outer;
    static CloseAgreements* s_current;
};

class Document : public QObject, public CommandTarget {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString pathName() const { return m_pathName; }
    // Sets the path and, by default, the title to the path's file name.
    virtual void setPathName(const QString& path, bool setTitleFromPath = true);

    bool isModified() const { return m_modified; }
    void setModifiedFlag(bool modified = true) { m_modified = modified; }

    DocTemplate* docTemplate() const { return m_template; }
    const QList<View*>& views() const { return m_views; }
    QList<ChildFrame*> frames() const;

    void addView(View* view);
    void removeView(View* view);
    // Calls onUpdate on every view but the sender.
    void updateAllViews(View* sender, qint64 hint = 0, QObject* hintObject = nullptr);

    virtual bool onNewDocument();
    virtual bool onOpenDocument(const QString& path);
    // Reads path into a document just made and takes its name; when the read fails the document
    // closes with its windows, asking nothing, and the answer is false.
    bool openOrClose(const QString& path);
    virtual bool onSaveDocument(const QString& path);
    // Closes every frame of the document, then the document itself; while a box is up, its frames
    // are hidden and it leaves its template's list at once, and the rest waits for the last box
    // to be answered (platform/framework/WindowLifetime.h).
    virtual void onCloseDocument();
    // The one question before a document's changes go, whichever way it closes: its last window's
    // close (canCloseFrame), Close All and Exit (DocManager::saveAllModified), a close the program
    // asks for. True to go on closing: nothing to lose, saved, or let go by the user.
    virtual bool saveModified();
    // Whether the given frame may close: a refusal first (refusesClose), then agreesToClose. Not
    // virtual: a question asked only here would be skipped by the closes that go through the
    // document manager.
    bool canCloseFrame(ChildFrame* frame);
    // The question for the frame's close: asked for the document's last frame (askToSave); a
    // close that comes while the document's question is up takes it, asking nothing more.
    bool agreesToClose(ChildFrame* frame);
    // saveModified, once per close: marked as asking while its question is up and as agreed once
    // answered to go. A second question asked meanwhile (Close All or Exit while the document's
    // own question is up) is refused, not asked again.
    bool askToSave();
    CloseState closeState() const { return m_state; }
    // In the order windows and documents are born: the boxes that went up before it do not hold it.
    quint64 bornSerial() const { return m_born; }
    // A close that asked it did not go: the next close asks again.
    void keepOpen();
    virtual void deleteContents() {}

    // Closing, or every window of it closed and waiting for a box to be answered before it goes.
    bool isClosing() const;
    // A view that cannot show the document's file says so here while the document opens; the open
    // then counts as failed (the view closes its window once control is back in the event loop).
    void setOpenFailed() { m_openFailed = true; }
    bool openFailed() const { return m_openFailed; }

Q_SIGNALS:
    void titleChanged(const QString& title);

protected:
    // A document that cannot close now says why and answers true (a camera while it records).
    virtual bool refusesClose() { return false; }
    // Called when a view was added or removed; closes the document when none is left.
    virtual void onChangedViewList();

private:
    void finishClose();

    friend class DocTemplate;
    friend class ChildFrame;
    QString m_title;
    QString m_pathName;
    bool m_modified = false;
    CloseState m_state = CloseState::Open;
    quint64 m_born;
    bool m_openFailed = false;
    DocTemplate* m_template = nullptr;
    QList<View*> m_views;
};

} // namespace fw
