/*
 * Declares, for each of three C libraries, a list macro naming its functions, a struct with one
 * member per listed name, and an accessor answering a const pointer to the loaded table. Each list
 * is the one place a function is named: the struct here and the accessor definition in
 * WorkbookLibraries.cpp both expand the same list, so they cannot disagree. The libraries' own
 * headers are included here, so every file that includes this one also sees their declarations.
 */
#pragma once
// libxlsxwriter (saving .xlsx), minizip (reading .xlsx, and mending what the writer saved) and FreeXL (reading .xls), each reached
// through a table of its functions loaded with the first workbook saved or read: a start of the
// program loads none of them.
#include "platform/util/LibraryTable.h"

#include <QString>

#include <freexl.h>
#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

// Each X(name) entry is one libxlsxwriter function. The list is expanded into the struct below and
// passed again to the accessor's definition, so calling a further function means adding its name
// here. The entries are kept in alphabetical order.
#define TAVRO_XLSXWRITER_FUNCTIONS(X)                                                                                  \
    X(format_set_bold)                                                                                                 \
    X(format_set_bottom)                                                                                               \
    X(format_set_font_size)                                                                                            \
    X(format_set_num_format)                                                                                           \
    X(lxw_strerror)                                                                                                    \
    X(lxw_workbook_free)                                                                                               \
    X(workbook_add_format)                                                                                             \
    X(workbook_add_worksheet)                                                                                          \
    X(workbook_close)                                                                                                  \
    X(workbook_new_opt)                                                                                                \
    X(workbook_validate_sheet_name)                                                                                    \
    X(worksheet_activate)                                                                                              \
    X(worksheet_merge_range)                                                                                           \
    X(worksheet_set_column)                                                                                            \
    X(worksheet_write_blank)                                                                                           \
    X(worksheet_write_formula_str)                                                                                     \
    X(worksheet_write_number)                                                                                          \
    X(worksheet_write_string)

// Holds both the unz* functions for reading an archive and the zip* functions for writing one,
// since a single table serves both reading .xlsx and mending what the writer saved.
#define TAVRO_MINIZIP_FUNCTIONS(X)                                                                                     \
    X(unzClose)                                                                                                        \
    X(unzCloseCurrentFile)                                                                                             \
    X(unzGetCurrentFileInfo64)                                                                                         \
    X(unzGoToFirstFile)                                                                                                \
    X(unzGoToNextFile)                                                                                                 \
    X(unzLocateFile)                                                                                                   \
    X(unzOpen2_64)                                                                                                     \
    X(unzOpenCurrentFile)                                                                                              \
    X(unzReadCurrentFile)                                                                                              \
    X(zipClose)                                                                                                        \
    X(zipCloseFileInZip)                                                                                               \
    X(zipOpen64)                                                                                                       \
    X(zipOpenNewFileInZip64)                                                                                           \
    X(zipWriteInFileInZip)

// The FreeXL functions for opening an .xls, choosing a worksheet, reading its dimensions and cell
// values, and closing it.
#define TAVRO_FREEXL_FUNCTIONS(X)                                                                                      \
    X(freexl_close)                                                                                                    \
    X(freexl_get_cell_value)                                                                                           \
    X(freexl_get_info)                                                                                                 \
    X(freexl_get_worksheet_name)                                                                                       \
    X(freexl_open)                                                                                                     \
    X(freexl_select_active_worksheet)                                                                                  \
    X(freexl_worksheet_dimensions)

namespace wb {

// One member for each listed function, produced by TAVRO_LIBRARY_MEMBER. The accessor fills it
// when it first loads the library.
struct XlsxWriterLibrary {
    TAVRO_XLSXWRITER_FUNCTIONS(TAVRO_LIBRARY_MEMBER)
};
// The same, for the minizip list.
struct MinizipLibrary {
    TAVRO_MINIZIP_FUNCTIONS(TAVRO_LIBRARY_MEMBER)
};
// The same, for the FreeXL list.
struct FreeXlLibrary {
    TAVRO_FREEXL_FUNCTIONS(TAVRO_LIBRARY_MEMBER)
};

// The table, loaded by the first call (thread-safe); null with the reason for the user in *error
// when the library or one of its functions cannot be found.
const XlsxWriterLibrary* xlsxWriterLibrary(QString* error);
// Reading and mending share this one table, so a failure to load it affects both.
const MinizipLibrary* minizipLibrary(QString* error);
// Each accessor loads its own library, and its error describes only that library.
const FreeXlLibrary* freeXlLibrary(QString* error);

} // namespace wb
