/*
 * Declares, for each library, a list of the functions used, a struct built from that list and a
 * getter that loads it on first call. The same list feeds the struct here and the loader macro in
 * the source file, so one edit to a list keeps the members and the loaded names in step. Callers
 * reach both libraries only through these tables. When the library or any listed function cannot
 * be found, the getter gives null.
 */
#pragma once
// libtiff (TIFF frames and sequences) and libjpeg (JPEG frames and sequences), each reached through a
// table of its functions loaded with the first such frame read or written: a start of the program,
// and every AVI, loads neither.
#include "platform/util/LibraryTable.h"

#include <QString>

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
#include <tiffio.h>

// Each X(name) hands a function name to whatever macro the list is expanded with:
// TAVRO_LIBRARY_MEMBER for the struct and TAVRO_LIBRARY_FUNCTION for the loader. A name must
// therefore be one the loaded library provides.
#define TAVRO_TIFF_FUNCTIONS(X)                                                                                        \
    X(TIFFClientOpen)                                                                                                  \
    X(TIFFClientOpenExt)                                                                                               \
    X(TIFFClose)                                                                                                       \
    X(TIFFFlush)                                                                                                       \
    X(TIFFGetField)                                                                                                    \
    X(TIFFGetFieldDefaulted)                                                                                           \
    X(TIFFGetStrileByteCount)                                                                                          \
    X(TIFFGetStrileOffset)                                                                                             \
    X(TIFFIsTiled)                                                                                                     \
    X(TIFFNumberOfStrips)                                                                                              \
    X(TIFFOpenOptionsAlloc)                                                                                            \
    X(TIFFOpenOptionsFree)                                                                                             \
    X(TIFFOpenOptionsSetErrorHandlerExtR)                                                                              \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc)                                                                             \
    X(TIFFOpenOptionsSetWarningHandlerExtR)                                                                            \
    X(TIFFRGBAImageOK)                                                                                                 \
    X(TIFFReadEncodedStrip)                                                                                            \
    X(TIFFReadRGBAImageOriented)                                                                                       \
    X(TIFFSetField)                                                                                                    \
    X(TIFFWriteScanline)

// jpeg_create_(de)compress are macros over jpeg_Create(De)compress.
#define TAVRO_JPEG_FUNCTIONS(X)                                                                                        \
    X(jpeg_CreateCompress)                                                                                             \
    X(jpeg_CreateDecompress)                                                                                           \
    X(jpeg_destroy_compress)                                                                                           \
    X(jpeg_destroy_decompress)                                                                                         \
    X(jpeg_finish_compress)                                                                                            \
    X(jpeg_finish_decompress)                                                                                          \
    X(jpeg_mem_dest)                                                                                                   \
    X(jpeg_mem_src)                                                                                                    \
    X(jpeg_read_header)                                                                                                \
    X(jpeg_read_scanlines)                                                                                             \
    X(jpeg_set_defaults)                                                                                               \
    X(jpeg_set_quality)                                                                                                \
    X(jpeg_start_compress)                                                                                             \
    X(jpeg_start_decompress)                                                                                           \
    X(jpeg_std_error)                                                                                                  \
    X(jpeg_write_marker)                                                                                               \
    X(jpeg_write_scanlines)

namespace imagelibs {

// One member per listed libtiff function, filled by tiffLibrary.
struct TiffLibrary {
    // Expands the list into the members, in list order.
    TAVRO_TIFF_FUNCTIONS(TAVRO_LIBRARY_MEMBER)
};
// One member per listed libjpeg function. Code that would use jpeg_create_compress calls the
// jpeg_CreateCompress member with the library version and struct size that macro would pass.
struct JpegLibrary {
    // Expands the jpeg list into the members.
    TAVRO_JPEG_FUNCTIONS(TAVRO_LIBRARY_MEMBER)
};

// The table, loaded by the first call (thread-safe); null with the reason in *error when the
// library or one of its functions cannot be found.
const TiffLibrary* tiffLibrary(QString* error = nullptr);
// The error argument may be left out, in which case a failure shows only as the null result.
const JpegLibrary* jpegLibrary(QString* error = nullptr);

} // namespace imagelibs
