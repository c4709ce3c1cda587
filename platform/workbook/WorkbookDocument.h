#pragma once
// A document that holds one workbook: any change marks it modified; it opens .xlsx and .xls files
// and saves .xlsx. A failed open or save says why, naming what the workbook is to the user.
#include "platform/framework/Document.h"
#include "platform/workbook/Workbook.h"

namespace wb {

class WorkbookDocument : public fw::Document {
    Q_OBJECT
public:
    // what: the workbook as messages name it ("the analysis").
    explicit WorkbookDocument(QString what, QObject* parent = nullptr);
    Workbook& workbook() { return m_book; }

    bool onOpenDocument(const QString& path) override;
    // The path written (.xls becomes .xlsx) becomes the document's; the workbook stays modified
    // when the save fails, so nothing is lost silently.
    bool onSaveDocument(const QString& path) override;

private:
    Workbook m_book;
    QString m_what;
};

} // namespace wb
