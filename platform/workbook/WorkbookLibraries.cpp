/*
 * Defines the three lazily loaded table accessors, each from its library-name macro and its
 * function-list macro.
 */
#include "platform/workbook/WorkbookLibraries.h"

#include "platform/util/LibraryTable.h"

namespace wb {

TAVRO_LIBRARY_FUNCTION(xlsxWriterLibrary, XlsxWriterLibrary, TAVRO_XLSXWRITER_SONAME, TAVRO_XLSXWRITER_FUNCTIONS)
TAVRO_LIBRARY_FUNCTION(minizipLibrary, MinizipLibrary, TAVRO_MINIZIP_SONAME, TAVRO_MINIZIP_FUNCTIONS)
TAVRO_LIBRARY_FUNCTION(freeXlLibrary, FreeXlLibrary, TAVRO_FREEXL_SONAME, TAVRO_FREEXL_FUNCTIONS)

} // namespace wb
