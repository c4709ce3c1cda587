/*
 * Ties a Workbook to the framework's document. Each changed() from the book sets the document's
 * modified flag. Open and save delegate to the book's load and save, and report failures in a
 * prompt that names the workbook by m_what.
 */
#include "platform/workbook/WorkbookDocument.h"

#include "platform/framework/Prompt.h"

namespace wb {

WorkbookDocument::WorkbookDocument(QString what, QObject* parent) : fw::Document(parent), m_what(std::move(what))
{
    connect(&m_book, &Workbook::changed, this, [this] { setModifiedFlag(true); });
}

bool WorkbookDocument::onOpenDocument(const QString& path)
{
    QString error;
    if (!m_book.load(path, &error)) {
        fw::prompt().error(QStringLiteral("Could not open %1.\n%2").arg(path, error));
        return false;
    }
    setModifiedFlag(false);
    return true;
}

bool WorkbookDocument::onSaveDocument(const QString& path)
{
    QString error, written;
    if (!m_book.save(path, &error, &written)) {
        fw::prompt().error(QStringLiteral("Could not save %1 as %2.\n%3").arg(m_what, path, error));
        return false;
    }
    // The document takes the path actually written, so after saving an .xls it refers to the
    // .xlsx.
    setPathName(written);
    setModifiedFlag(false);
    return true;
}

} // namespace wb
