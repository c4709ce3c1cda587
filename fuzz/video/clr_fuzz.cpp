// The .clr reader on any bytes: it must refuse or give finite coefficients, never read past them.
#include "video/ClrFile.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    colorlib::Matrix rows{};
    QString why;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    if (ParseClr(bytes, rows, &why)) {
        for (const auto& row : rows)
            for (float v : row)
                if (!std::isfinite(v))
                    std::abort();
        if (FormatClr(rows) != bytes.left(kClrFileBytes))
            std::abort();
    } else if (why.isEmpty()) {
        std::abort();
    }
    return 0;
}
