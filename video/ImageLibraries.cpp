/*
 * Defines tiffLibrary and jpegLibrary from each library's name and function list.
 */
#include "video/ImageLibraries.h"

namespace imagelibs {

TAVRO_LIBRARY_FUNCTION(tiffLibrary, TiffLibrary, TAVRO_TIFF_SONAME, TAVRO_TIFF_FUNCTIONS)
TAVRO_LIBRARY_FUNCTION(jpegLibrary, JpegLibrary, TAVRO_JPEG_SONAME, TAVRO_JPEG_FUNCTIONS)

} // namespace imagelibs
