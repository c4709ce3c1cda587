// Stored strings and the marker search over arbitrary bytes. Besides not crashing, the buffered
// search must agree with the obvious one (every offset, count word checked) on every input.
#include "core/StoredString.h"

#include "platform/io/BinaryFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int64_t slowFind(const QByteArray& bytes, const QByteArray& tag, int64_t startAt)
{
    const qsizetype n = tag.size();
    for (qsizetype p = std::max<int64_t>(startAt, 4); p + n + 1 <= bytes.size(); ++p) {
        if (std::memcmp(bytes.constData() + p, tag.constData(), size_t(n)) != 0 || bytes[p + n] != '\0')
            continue;
        const auto* w = reinterpret_cast<const unsigned char*>(bytes.constData() + p - 4);
        const uint32_t count = w[0] | w[1] << 8 | w[2] << 16 | uint32_t(w[3]) << 24;
        if (count == uint32_t(n + 1))
            return p;
    }
    return -1;
}

void checkSearch(BinaryFile& file, const QByteArray& bytes, const QByteArray& tag)
{
    int64_t startAt = 0;
    // Walk every candidate, as a reader does when sections do not parse.
    for (int i = 0; i < 64; ++i) {
        int64_t offset = -1;
        const bool found = FindBinaryStoredStringInFile(&file, QString::fromLatin1(tag), offset, startAt);
        if (found != (slowFind(bytes, tag, startAt) >= 0) || (found && offset != slowFind(bytes, tag, startAt)))
            std::abort();
        if (!found)
            return;
        if (offset < 4)
            std::abort();
        QString text;
        file.seek(offset - 4);
        if (!ReadStringFromFileAndCompare(&file, text, QString::fromLatin1(tag)))
            std::abort();
        startAt = offset + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryFile file;
    file.attach(&buffer);

    // The first byte picks a small block size now and then, so matches land on block edges.
    const int64_t previousBlock = SetFindBlockSize(size > 0 && data[0] < 64 ? 1 + data[0] % 32 : 1 << 20);

    QString text;
    while (ReadStringFromFile(&file, text)) {
    }
    file.seek(0);
    ReadStringFromFileAndCompare(&file, text, QStringLiteral("!SECTION=TIME"));
    ReadStringFromFileAndCompare(&file, text, QString());

    checkSearch(file, bytes, "!SECTION=TIME");
    checkSearch(file, bytes, "A");

    SetFindBlockSize(previousBlock);
    return 0;
}
