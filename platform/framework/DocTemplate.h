#pragma once
// Ties a document kind to its frame and view kinds, its resource id (menus) and its file
// extensions, and opens documents of that kind.
#include "platform/framework/CommandTarget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace fw {

class ChildFrame;
class Document;
class MainFrame;
class View;

class DocTemplate : public QObject, public CommandTarget {
    Q_OBJECT
public:
    struct Factories {
        std::function<Document*()> document;
        std::function<ChildFrame*()> frame;
        std::function<View*()> view;
    };
    // Fields of the document string, separated by '\n'.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    DocTemplate(int resourceId, QString docString, QStringList extensions, Factories factories,
                QObject* parent = nullptr);
    ~DocTemplate() override;

    int resourceId() const { return m_resourceId; }
    QString docString(DocStringIndex index) const;
    // Extensions without their period, lower case.
    const QStringList& extensions() const { return m_extensions; }
    // Whether the path's extension is one of ours, without regard to case.
    bool matchesExtension(const QString& path) const;

    void setMainFrame(MainFrame* frame) { m_mainFrame = frame; }
    MainFrame* mainFrame() const { return m_mainFrame; }

    // Opens path (an empty path makes a new document) in a new frame; null when the document
    // refused the file, in which case nothing stays open, or when a view could not show it, in
    // which case its window goes from the event loop.
    virtual Document* openDocumentFile(const QString& path, bool makeVisible = true);
    // A new document whose new frame is handed to prepare before its views' first update: what
    // they are to show when it is not a file.
    Document* openNewDocument(const std::function<void(Document&)>& prepare, bool makeVisible = true);
    // A further frame with a new view on an open document.
    virtual ChildFrame* createNewFrame(Document* document);
    virtual void initialUpdateFrame(ChildFrame* frame, Document* document, bool makeVisible = true);

    const QList<Document*>& documents() const { return m_documents; }

private:
    Document* open(const QString& path, bool makeVisible, const std::function<void(Document&)>& prepare);

public:
    void addDocument(Document* document);
    void removeDocument(Document* document);

private:
    int m_resourceId;
    QString m_docString;
    QStringList m_extensions;
    Factories m_factories;
    MainFrame* m_mainFrame = nullptr;
    QList<Document*> m_documents;
};

} // namespace fw
