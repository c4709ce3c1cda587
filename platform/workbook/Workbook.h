#pragma once
// The spreadsheet workbook a document holds: ordered, uniquely named sheets and an active one.
// It stands where documents used to embed a live spreadsheet object; computations happen in the
// program, never in the workbook. Every change is signalled, so a document can set its modified
// flag and a table view can repaint.
//
// Files: load() reads .xlsx and legacy .xls, chosen by the file's first bytes, not its name.
// save() always writes .xlsx: a name ending in .xls (or .xlt/.xlw) is written with that ending
// changed to .xlsx (savePathFor), and the path actually written is answered.
#include "platform/workbook/CellRange.h"
#include "platform/workbook/Sheet.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace wb {

struct LoadedBook;

class Workbook : public QObject {
    Q_OBJECT

public:
    enum class FileKind { Unknown, Xlsx, Xls };

    // A blank book with one empty sheet, "Sheet1".
    explicit Workbook(QObject* parent = nullptr);
    ~Workbook() override;

    int sheetCount() const { return int(m_sheets.size()); }
    Sheet* sheet(int index) const;
    // Sheet names compare without regard to case, as in the spreadsheet program.
    Sheet* sheet(QStringView name) const;
    int indexOf(const Sheet* sheet) const;

    Sheet* activeSheet() const { return m_sheets[size_t(m_active)].get(); }
    int activeSheetIndex() const { return m_active; }
    bool setActiveSheet(int index);

    // Appends a sheet; an empty name picks the next free "SheetN". Null for an invalid or taken name.
    Sheet* addSheet(const QString& name = {});
    // The last remaining sheet cannot be removed.
    bool removeSheet(int index);
    bool renameSheet(int index, const QString& name);
    // 1..31 characters, none of : \ / ? * [ ], not starting or ending with an apostrophe.
    static bool isValidSheetName(QStringView name);

    // Back to a blank book; not a modification.
    void clear();

    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // Replaces the whole content with the file's; on failure the book is left as it was and
    // *error says why. A loaded book is not modified.
    bool load(const QString& path, QString* error = nullptr);
    // The same for an .xlsx held by an open, seekable device.
    bool loadXlsx(QIODevice* device, QString* error = nullptr);
    static FileKind detectFileKind(const QString& path);

    // Writes .xlsx to savePathFor(path) through a temporary file renamed over the target, so a
    // failed save leaves any old file untouched. Clears the modified flag on success.
    bool save(const QString& path, QString* error = nullptr, QString* writtenPath = nullptr);
    static QString savePathFor(const QString& path);

signals:
    // Any change of content, layout or sheets.
    void changed();
    void cellsChanged(wb::Sheet* sheet, const wb::CellRange& range);
    // Column widths or merged ranges of the sheet.
    void layoutChanged(wb::Sheet* sheet);
    // Sheets added, renamed or the active one changed; existing Sheet pointers stay valid.
    // Only adding and renaming are modifications.
    void sheetsChanged();
    // Around removals and loads: Sheet pointers taken before may be gone after.
    void sheetsAboutToBeReset();
    void sheetsReset();

private:
    friend class Sheet;

    void sheetCellsChanged(Sheet* sheet, const CellRange& range);
    void sheetLayoutChanged(Sheet* sheet);
    void markChanged();
    QString freeSheetName() const;
    void adopt(LoadedBook&& book);

    std::vector<std::unique_ptr<Sheet>> m_sheets;
    int m_active = 0;
    bool m_modified = false;
};

} // namespace wb
