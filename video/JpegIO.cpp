/*
 * Wraps libjpeg, reached through the loaded library table, to turn JPEG bytes into bottom-up
 * frames with padded rows, and frames back into JPEG bytes. Every read goes through decode. The
 * header calls pass no pixel buffer, so decode stops once the header is checked, while the image
 * calls decode into the caller's buffer. decode and encode each install an error manager whose
 * fatal handler jumps back to a setjmp in the same function, which destroys the libjpeg object and
 * returns false. File reads load the whole file first, and writes go through a save file.
 */
#include "video/JpegIO.h"

#include "video/ImageLibraries.h"
#include "platform/io/FileSync.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>


using namespace dibformat;

namespace {

// libjpeg, as decode and encode found it.
const imagelibs::JpegLibrary& lib() { return *imagelibs::jpegLibrary(); }

// Files beyond this are not frames of ours; refusing them keeps a stray path from filling memory.
constexpr qint64 kMaxJpegFileBytes = kMaxImageBytes;

// libjpeg reports fatal errors through error_exit, which must not return: jump back to the call
// that set up the decoder. Warnings (a truncated scan, say) are not fatal and stay silent.
struct ErrorManager {
    // Must stay the first member: libjpeg keeps a pointer to pub, and errorExit casts that pointer
    // back to the whole ErrorManager.
    jpeg_error_mgr pub;
    // Armed by setjmp in decode or encode, and valid only while that call runs.
    std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    // Returns to that setjmp with the value 1 and skips every libjpeg frame in between.
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void silent(j_common_ptr) {}

// jpeg_std_error fills in the default handlers; only the fatal exit and the message output are
// replaced.
void installErrors(ErrorManager& err, jpeg_common_struct* cinfo)
{
    cinfo->err = lib().jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = silent;
}

bool readFile(const QString& path, QByteArray& bytes)
{
    QFile f(path);
    // The size check comes before readAll, so an oversized file is never loaded; an empty file
    // also fails.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxJpegFileBytes)
        return false;
    bytes = f.readAll();
    return !bytes.isEmpty();
}

// Header fields of a readable file; false for channel counts we do not decode (CMYK and others).
bool headerFrom(const jpeg_decompress_struct& cinfo, BitmapInfoHeader& header)
{
    const int channels = cinfo.num_components;
    // CMYK and other component counts are refused here, which makes both the header and the image
    // calls fail.
    if (channels != 1 && channels != 3)
        return false;
    if (cinfo.image_width == 0 || cinfo.image_height == 0)
        return false;
    // Rows are padded to 4 bytes: a colour width of 101 uses 303 bytes and is stored in 304.
    const int64_t stride = strideBytes(cinfo.image_width, 8 * channels);
    // The product is taken in 64 bits so a huge declared size cannot wrap before the limit check.
    if (stride * int64_t(cinfo.image_height) > kMaxImageBytes)
        return false;
    header = BitmapInfoHeader();
    header.biWidth = int32_t(cinfo.image_width);
    header.biHeight = int32_t(cinfo.image_height);
    header.biPlanes = 1;
    header.biBitCount = uint16_t(8 * channels);
    header.biCompression = kCompressionRgb;
    header.biSizeImage = 0;
    header.biClrUsed = channels == 1 ? 256u : 0u;
    return true;
}

bool decode(const uint8_t* data, size_t size, BitmapInfoHeader* header, uint8_t* pixels, int64_t pixelBytes)
{
    // The library is checked before lib() dereferences it.
    if (!data || size == 0 || !imagelibs::jpegLibrary())
        return false;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    installErrors(err, reinterpret_cast<jpeg_common_struct*>(&cinfo));
    lib().jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    // From here on, every fatal libjpeg error comes back to this branch with setjmp returning 1.
    if (setjmp(err.jump)) {
        lib().jpeg_destroy_decompress(&cinfo);
        return false;
    }
    lib().jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    // Only the header is read; with a null pixel pointer decode never starts decompression.
    lib().jpeg_read_header(&cinfo, TRUE);
    BitmapInfoHeader h;
    bool ok = headerFrom(cinfo, h);
    if (ok && header)
        *header = h;
    if (ok && pixels) {
        const int channels = cinfo.num_components;
        const int64_t stride = strideBytes(h.biWidth, h.biBitCount);
        const int64_t rows = h.biHeight;
        // The buffer must hold every padded row: a 101 x 100 colour frame needs 304 x 100 = 30400
        // bytes.
        ok = stride * rows <= pixelBytes;
        if (ok) {
            // libjpeg writes blue-green-red order itself, which already matches the frame layout.
            cinfo.out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
            lib().jpeg_start_decompress(&cinfo);
            // Any other output size or component count would overrun the stride, so decoding stops
            // when the output differs from the header.
            ok = cinfo.output_width == JDIMENSION(h.biWidth) && cinfo.output_height == JDIMENSION(rows)
                 && cinfo.output_components == channels;
            if (ok) {
                // Padding bytes are cleared so equal files give equal frames.
                const size_t used = size_t(h.biWidth) * size_t(channels);
                for (int64_t y = 0; y < rows; ++y)
                    std::memset(pixels + y * stride + int64_t(used), 0, size_t(stride) - used);
                // Scan lines come top first; frames store the bottom row first. Several rows a
                // call spare the library its own row buffer.
                constexpr int kBatch = 16;
                JSAMPROW rowPointers[kBatch];
                while (cinfo.output_scanline < cinfo.output_height) {
                    const int64_t top = cinfo.output_scanline;
                    // The last batch may be shorter: 100 rows are read as six batches of 16 and
                    // one of 4.
                    const int batch = int(std::min<int64_t>(kBatch, rows - top));
                    for (int i = 0; i < batch; ++i)
                        rowPointers[i] = pixels + (rows - 1 - top - i) * stride;
                    // A call that returns no rows ends the loop as a failure instead of repeating
                    // forever.
                    if (lib().jpeg_read_scanlines(&cinfo, rowPointers, JDIMENSION(batch)) == 0) {
                        ok = false;
                        break;
                    }
                }
                lib().jpeg_finish_decompress(&cinfo);
            }
        }
    }
    lib().jpeg_destroy_decompress(&cinfo);
    return ok;
}

bool encode(const BitmapInfoHeader& header, const uint8_t* pixels, int quality, QByteArray& out)
{
    const int bits = header.biBitCount;
    // INT32_MIN is refused because its negation overflows, and widths above libjpeg's limit are
    // refused before anything is created.
    if (!pixels || (bits != 8 && bits != 24 && bits != 32) || header.biWidth <= 0 || header.biHeight == 0
        || header.biHeight == INT32_MIN || header.biWidth > JPEG_MAX_DIMENSION || !imagelibs::jpegLibrary())
        return false;
    // The negation is done in 64 bits: a height of -480 gives 480 rows, read top-down.
    const int64_t rows = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
    if (rows > JPEG_MAX_DIMENSION)
        return false;
    const bool bottomUp = header.biHeight > 0;
    const int64_t stride = strideBytes(header.biWidth, bits);

    jpeg_compress_struct cinfo;
    ErrorManager err;
    // jpeg_mem_dest allocates and grows this buffer, so it is freed on both the error path and the
    // success path.
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    installErrors(err, reinterpret_cast<jpeg_common_struct*>(&cinfo));
    lib().jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    if (setjmp(err.jump)) {
        lib().jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    lib().jpeg_mem_dest(&cinfo, &buffer, &bytes);
    cinfo.image_width = JDIMENSION(header.biWidth);
    cinfo.image_height = JDIMENSION(rows);
    cinfo.input_components = bits / 8;
    // 32-bit frames use the BGRX layout so libjpeg skips the fourth byte, and input_components
    // stays 4 for them.
    cinfo.in_color_space = bits == 8 ? JCS_GRAYSCALE : (bits == 24 ? JCS_EXT_BGR : JCS_EXT_BGRX);
    lib().jpeg_set_defaults(&cinfo);
    lib().jpeg_set_quality(&cinfo, quality, TRUE);
    // Set after jpeg_set_defaults, which would reset them; 1 x 1 sampling on every component means
    // no chroma subsampling.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    lib().jpeg_start_compress(&cinfo, TRUE);
    // Written after jpeg_start_compress has emitted the headers and before the first scan line,
    // the only point where libjpeg accepts markers.
    lib().jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(kJpegComment),
                      unsigned(std::strlen(kJpegComment)));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int64_t y = cinfo.next_scanline;
        // JPEG takes scan lines top first, so a bottom-up frame is read from its last stored row.
        const uint8_t* row = pixels + (bottomUp ? rows - 1 - y : y) * stride;
        // libjpeg's row type is non-const, but the rows are only read.
        JSAMPROW rowPointer = const_cast<uint8_t*>(row);
        lib().jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    lib().jpeg_finish_compress(&cinfo);
    lib().jpeg_destroy_compress(&cinfo);
    // The bytes are copied out so the malloc'd buffer can be freed at once.
    out = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(bytes));
    std::free(buffer);
    return true;
}

} // namespace

bool ReadJpegParamsFromMemory(const uint8_t* data, size_t size, BitmapInfoHeader& header)
{
    return decode(data, size, &header, nullptr, 0);
}

bool ReadJpegImageFromMemory(const uint8_t* data, size_t size, void* pixels, int64_t pixelBytes)
{
    // decode skips decompression for a null buffer and would report success for a readable header,
    // so a null buffer is refused here.
    if (!pixels)
        return false;
    return decode(data, size, nullptr, static_cast<uint8_t*>(pixels), pixelBytes);
}

bool ReadJpegParams(const QString& path, BitmapInfoHeader& header)
{
    QByteArray bytes;
    return readFile(path, bytes)
           && ReadJpegParamsFromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), header);
}

bool ReadJpegImage(const QString& path, void* pixels, int64_t pixelBytes)
{
    QByteArray bytes;
    return readFile(path, bytes)
           && ReadJpegImageFromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                                      pixels, pixelBytes);
}

bool EncodeJpegImage(const BitmapInfoHeader& header, const void* pixels, int quality, QByteArray& out)
{
    return encode(header, static_cast<const uint8_t*>(pixels), quality, out);
}

bool WriteJpegImage(const QString& path, const BitmapInfoHeader& header, const void* pixels, int quality)
{
    QByteArray bytes;
    if (!EncodeJpegImage(header, pixels, quality, bytes))
        return false;
    // QSaveFile writes to a temporary file and replaces path only on commit; cancelWriting
    // discards it, so the existing file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return filesync::commitWhole(file);
}
