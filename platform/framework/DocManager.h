#pragma once
// The document templates in their order of registration, and opening a file through them.
#include <QList>
#include <QObject>
#include <QString>

namespace fw {

class DocTemplate;
class Document;
class MainFrame;

class DocManager : public QObject {
    Q_OBJECT
public:
    explicit DocManager(MainFrame* mainFrame, QObject* parent = nullptr);

    // The frame the templates put their windows in (templates may be added before it exists).
    void setMainFrame(MainFrame* frame);

    // Takes ownership; templates keep their order.
    void addTemplate(DocTemplate* t);
    const QList<DocTemplate*>& templates() const { return m_templates; }
    // The first template that claims the path's extension, else the first template.
    DocTemplate* templateFor(const QString& path) const;
    // A document already open on the same file is activated and answered; otherwise the file
    // opens through templateFor(path). Null when it could not be opened.
    Document* openDocumentFile(const QString& path);
    // The open document on the same file (one that failed to open does not count); null with none.
    Document* findOpenDocument(const QString& path) const;
    QList<Document*> documents() const;

    // Asks every modified document; false when the user cancelled.
    bool saveAllModified();
    void closeAllDocuments();

private:
    MainFrame* m_mainFrame;
    QList<DocTemplate*> m_templates;
};

} // namespace fw
