// BMP reader under arbitrary bytes: Read must refuse or succeed cleanly, and whatever it accepts
// must survive every conversion and write back to bytes that read again to the same image.
#include "platform/io/BinaryFile.h"
#include "video/Dib.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static void exercise(const CDib& dib)
{
    if (int64_t(dib.Width()) * dib.Height() > (int64_t(1) << 22))
        return;  // big 1-bit pictures: correct, but slow to fuzz
    (void)dib.toQImage();
    std::vector<uint8_t> rect(size_t(dib.Width()) * size_t(dib.Height()) * 4);
    dib.CopyRectToBufferRaw(rect.data(), rect.size(), CDib::kCopyThroughTable, 0, 0, 0, 0);
    for (int flags : {0, 2, 4, 8, 16 | 32})
        dib.CopyRectToBuffer(rect.data(), rect.size(), flags, 0, 0, 0, 0);
    std::vector<uint8_t> rgb(dib.Rgb24Bytes(true));
    dib.ConvertToRgb24(rgb.data(), rgb.size(), true);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keep runs short: the reader accepts up to 1 GiB, but only as much as the input holds.
    if (size > (1u << 20))
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    BinaryFile file;
    file.attach(&in);

    CDib dib;
    if (dib.Read(file)) {
        exercise(dib);
        QByteArray out;
        QBuffer outBuf(&out);
        outBuf.open(QIODevice::WriteOnly);
        BinaryFile outFile;
        outFile.attach(&outBuf);
        if (!dib.Write(outFile))
            std::abort();
        outBuf.close();
        outBuf.open(QIODevice::ReadOnly);
        outFile.attach(&outBuf);
        CDib again;
        if (!again.Read(outFile) || again.GetSize() != dib.GetSize() || again.ImageSize() != dib.ImageSize()
            || std::memcmp(again.Bits(), dib.Bits(), dib.ImageSize()) != 0)
            std::abort();
    }
    if (size > 14) {
        CDib packed;
        if (packed.AttachPackedDIB(data + 14, size - 14))
            exercise(packed);
    }
    return 0;
}
