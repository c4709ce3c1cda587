/*
 * Keeps the ordered sheets and the active index, and turns each change into Qt signals. Public
 * edits emit their specific signal and then call markChanged, which sets the modified flag and
 * emits changed(). sheetCellsChanged and sheetLayoutChanged do the same for cell and layout edits.
 * Loading parses into a LoadedBook and only then calls adopt, which replaces every sheet, makes
 * the names valid and unique, and leaves the book unmodified. Saving hands the book to the .xlsx
 * writer.
 */
#include "platform/workbook/Workbook.h"

#include "platform/workbook/LoadedBook.h"
#include "platform/workbook/WorkbookLimits.h"
#include "platform/workbook/XlsLoad.h"
#include "platform/workbook/XlsxLoad.h"
#include "platform/workbook/XlsxSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace wb {

namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Makes a name read from a file acceptable to the writer: other programs are more lenient.
QString sanitizedName(const QString& name)
{
    // Control characters and the characters isValidSheetName rejects become '_', so "Q1/Q2" turns
    // into "Q1_Q2". Apostrophes at either end are then stripped, and the name is cut to the
    // maximum length.
    QString s = name;
    for (QChar& ch : s)
        if (QStringView(u":\\/?*[]").contains(ch) || ch.unicode() < 0x20)
            ch = u'_';
    while (s.startsWith(u'\''))
        s.remove(0, 1);
    while (s.endsWith(u'\''))
        s.chop(1);
    if (s.size() > kMaxSheetNameLength)
        s.truncate(kMaxSheetNameLength);
    // Truncation can split a surrogate pair, so a dangling high surrogate at the end is dropped
    // rather than kept as half a character.
    if (!s.isEmpty() && s.back().isHighSurrogate())
        s.chop(1);
    return s;
}

} // namespace

Workbook::Workbook(QObject* parent) : QObject(parent)
{
    // Each sheet carries a pointer back to its book, and the constructor, addSheet and adopt each
    // set it.
    m_sheets.push_back(std::make_unique<Sheet>(QStringLiteral("Sheet1")));
    m_sheets.back()->m_book = this;
}

Workbook::~Workbook() = default;

Sheet* Workbook::sheet(int index) const
{
    return index >= 0 && index < sheetCount() ? m_sheets[size_t(index)].get() : nullptr;
}

Sheet* Workbook::sheet(QStringView name) const
{
    for (const auto& s : m_sheets)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

int Workbook::indexOf(const Sheet* sheet) const
{
    for (int i = 0; i < sheetCount(); ++i)
        if (m_sheets[size_t(i)].get() == sheet)
            return i;
    return -1;
}

bool Workbook::setActiveSheet(int index)
{
    if (index < 0 || index >= sheetCount())
        return false;
    // Only a real change signals, and it never touches the modified flag.
    if (index != m_active) {
        // Switching tabs is not an edit of the book.
        m_active = index;
        emit sheetsChanged();
    }
    return true;
}

bool Workbook::isValidSheetName(QStringView name)
{
    if (name.isEmpty() || name.size() > kMaxSheetNameLength)
        return false;
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return false;
    for (QChar ch : name)
        if (QStringView(u":\\/?*[]").contains(ch))
            return false;
    return true;
}

QString Workbook::freeSheetName() const
{
    // Counts up from the sheet count plus one until no sheet has the name, so with Sheet1..Sheet3
    // present it gives Sheet4.
    for (int n = sheetCount() + 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        if (!sheet(name))
            return name;
    }
}

Sheet* Workbook::addSheet(const QString& name)
{
    const QString n = name.isEmpty() ? freeSheetName() : name;
    // Uniqueness ignores case, so "sheet1" counts as taken while "Sheet1" exists.
    if (!isValidSheetName(n) || sheet(n) || sheetCount() >= kMaxSheets)
        return nullptr;
    m_sheets.push_back(std::make_unique<Sheet>(n));
    m_sheets.back()->m_book = this;
    emit sheetsChanged();
    markChanged();
    return m_sheets.back().get();
}

bool Workbook::removeSheet(int index)
{
    if (index < 0 || index >= sheetCount() || sheetCount() == 1)
        return false;
    emit sheetsAboutToBeReset();
    m_sheets.erase(m_sheets.begin() + index);
    // Keeps the same sheet active when one before it goes. When the active last sheet goes, the
    // one before it becomes active: with three sheets and index 2 active, removing 2 leaves 1
    // active.
    if (m_active > index || m_active >= sheetCount())
        --m_active;
    emit sheetsReset();
    markChanged();
    return true;
}

bool Workbook::renameSheet(int index, const QString& name)
{
    Sheet* s = sheet(index);
    if (!s || !isValidSheetName(name))
        return false;
    const Sheet* other = sheet(name);
    // Finding the sheet itself is allowed, so a change of case alone, such as "data" to "Data",
    // succeeds.
    if (other && other != s)
        return false;
    if (s->m_name != name) {
        s->m_name = name;
        emit sheetsChanged();
        markChanged();
    }
    return true;
}

void Workbook::clear()
{
    LoadedBook blank;
    blank.sheets.push_back(std::make_unique<Sheet>(QStringLiteral("Sheet1")));
    // Goes through adopt, so a cleared book fires the reset signals and ends unmodified, just as
    // after a load.
    adopt(std::move(blank));
}

void Workbook::adopt(LoadedBook&& book)
{
    // Signalled before the move, because the assignment destroys the old sheets that earlier
    // pointers refer to.
    emit sheetsAboutToBeReset();
    m_sheets = std::move(book.sheets);
    if (m_sheets.empty())
        m_sheets.push_back(std::make_unique<Sheet>(QStringLiteral("Sheet1")));
    QSet<QString> taken;
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        Sheet& s = *m_sheets[i];
        s.m_book = this;
        QString base = sanitizedName(s.m_name);
        // A name that sanitizes to nothing falls back to its 1-based position, so the third sheet
        // becomes Sheet3.
        if (base.isEmpty())
            base = QStringLiteral("Sheet%1").arg(i + 1);
        QString name = base;
        // Names are compared case-folded. A clash appends " (2)", " (3)" and so on, shortening the
        // base so the result still fits: a second "Data" becomes "Data (2)".
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            name = base.left(kMaxSheetNameLength - suffix.size()) + suffix;
        }
        taken.insert(name.toCaseFolded());
        s.m_name = name;
    }
    // An out-of-range active index from the file falls back to the first sheet. The modified flag
    // is cleared without emitting changed().
    m_active = book.activeSheet >= 0 && book.activeSheet < sheetCount() ? book.activeSheet : 0;
    m_modified = false;
    emit sheetsReset();
}

Workbook::FileKind Workbook::detectFileKind(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Unknown;
    // Compares the first eight bytes with two fixed signatures. A shorter file matches neither and
    // counts as Unknown.
    const QByteArray head = f.read(8);
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return FileKind::Xlsx;
    if (head == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return FileKind::Xls;
    return FileKind::Unknown;
}

bool Workbook::load(const QString& path, QString* error)
{
    // Checked first so that a missing path gets its own message instead of an open error.
    if (!QFileInfo(path).isFile()) {
        setError(error, tr("The file %1 does not exist.").arg(path));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, tr("The file %1 cannot be opened: %2").arg(path, f.errorString()));
        return false;
    }
    LoadedBook book;
    QString why;
    bool ok = false;
    switch (detectFileKind(path)) {
    case FileKind::Xlsx:
        ok = readXlsx(&f, book, &why);
        break;
    case FileKind::Xls:
        ok = readXls(path, book, &why);
        break;
    case FileKind::Unknown:
        why = tr("The file %1 is not a spreadsheet workbook (.xlsx or .xls).").arg(path);
        break;
    }
    if (!ok) {
        setError(error, why);
        return false;
    }
    // Reached only on success, so a failed read leaves the current sheets untouched.
    adopt(std::move(book));
    return true;
}

bool Workbook::loadXlsx(QIODevice* device, QString* error)
{
    LoadedBook book;
    if (!readXlsx(device, book, error))
        return false;
    adopt(std::move(book));
    return true;
}

QString Workbook::savePathFor(const QString& path)
{
    static const char* const legacy[] = {".xls", ".xlt", ".xlw"};
    for (const char* ext : legacy) {
        if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return path.left(path.size() - 4) + QStringLiteral(".xlsx");
    }
    return path;
}

bool Workbook::save(const QString& path, QString* error, QString* writtenPath)
{
    const QString target = savePathFor(path);
    if (!writeXlsx(*this, target, error))
        return false;
    m_modified = false;
    if (writtenPath)
        *writtenPath = target;
    return true;
}

void Workbook::sheetCellsChanged(Sheet* sheet, const CellRange& range)
{
    emit cellsChanged(sheet, range);
    markChanged();
}

void Workbook::sheetLayoutChanged(Sheet* sheet)
{
    emit layoutChanged(sheet);
    markChanged();
}

void Workbook::markChanged()
{
    // Emits changed() on every edit, even when the book is already modified.
    m_modified = true;
    emit changed();
}

} // namespace wb
