/*
 * Writes and reads the drop block. build emits the list offset, four zero words, and each
 * non-empty path as UTF-8 with its zero. parse checks the size, the offset and the wide flag, then
 * walks zero-terminated names until an empty one. Each name is decoded strictly and must start
 * with a slash. Every failure goes through fail, which clears the output and sets the error.
 */
#include "platform/handover/DropBlock.h"

#include "platform/handover/Framing.h"

#include <QStringDecoder>

#include <cstring>

namespace handover {

namespace {

bool fail(QStringList& out, QString* error, const QString& why)
{
    out.clear();
    if (error)
        *error = why;
    return false;
}

} // namespace

QByteArray buildDropBlock(const QStringList& absolutePaths)
{
    QByteArray block;
    appendLe32(block, uint32_t(kDropHeaderSize));
    // These four words are the drop point x and y, the non-client flag and the wide flag, all
    // zero.
    for (int i = 0; i < 4; ++i)
        appendLe32(block, 0);
    for (const QString& path : absolutePaths) {
        if (path.isEmpty())
            continue;
        block += path.toUtf8();
        block += '\0';
    }
    // With no name at all the list still ends in two zero bytes.
    if (block.size() == kDropHeaderSize)
        block += '\0';
    block += '\0';
    return block;
}

bool parseDropBlock(QByteArrayView block, QStringList& out, QString* error)
{
    out.clear();
    if (block.size() > kMaxDropBlockSize)
        return fail(out, error, QStringLiteral("drop block of %1 bytes is over the limit").arg(block.size()));
    // The 22-byte empty list is the smallest well-formed block, so anything shorter cannot hold
    // its closing zero.
    if (block.size() < kDropHeaderSize + 2)
        return fail(out, error, QStringLiteral("drop block of %1 bytes is too short").arg(block.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    if (readLe32(bytes) != uint32_t(kDropHeaderSize))
        return fail(out, error, QStringLiteral("drop block names its list at offset %1").arg(readLe32(bytes)));
    if (readLe32(bytes + 16) != 0)
        return fail(out, error, QStringLiteral("drop block with wide names"));

    qsizetype pos = kDropHeaderSize;
    for (;;) {
        if (pos == block.size())
            return fail(out, error, QStringLiteral("drop block list without its closing zero"));
        // memchr scans only up to the end of the block, so a name without its zero fails here
        // instead of reading past the block.
        const void* zero = std::memchr(bytes + pos, 0, size_t(block.size() - pos));
        if (!zero)
            return fail(out, error, QStringLiteral("drop block name without its terminating zero"));
        const qsizetype end = static_cast<const unsigned char*>(zero) - bytes;
        // An empty name, meaning two zeros in a row, closes the list, and any bytes after it are
        // not read.
        if (end == pos)
            break;
        // A leading byte-order mark stays a character, so the name is taken exactly as sent.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString name = utf8(block.sliced(pos, end - pos));
        // The decoder is stateless and fed the whole name at once, so hasError covers every byte
        // of it.
        if (utf8.hasError())
            return fail(out, error, QStringLiteral("drop block name is not valid UTF-8"));
        if (!name.startsWith(u'/'))
            return fail(out, error, QStringLiteral("drop block name \"%1\" is not an absolute path").arg(name));
        out.append(name);
        pos = end + 1;
    }
    if (out.isEmpty())
        return fail(out, error, QStringLiteral("drop block without a file"));
    return true;
}

} // namespace handover
