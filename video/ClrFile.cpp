/*
 * Converts the three coefficient rows to and from the .clr byte layout, reads and writes that
 * layout through files, and proposes the name a video's coefficients are saved under. FormatClr
 * and ParseClr mirror each other: signature with its NUL, then nine floats assembled byte by byte
 * lowest first, so the layout does not depend on the host's byte order. The file functions only
 * add I/O and pass error text back through the optional `why`. ProposedClrName works on the path
 * string alone.
 */
#include "video/ClrFile.h"

#include "video/SequenceNames.h"
#include "platform/io/FileSync.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <cstring>

namespace {

// Eleven chars hold the ten letters and the terminating NUL; sizeof counts both, so the NUL is
// written and compared as part of the signature.
constexpr char kSignature[11] = "CLRFILEv.1";

}  // namespace

QByteArray FormatClr(const colorlib::Matrix& rows)
{
    QByteArray bytes(kSignature, sizeof kSignature);
    for (const auto& row : rows) {
        for (float v : row) {
            uint32_t bits = 0;
            // memcpy takes the float's bit pattern without breaking aliasing rules; the shifts
            // below then emit it lowest byte first.
            std::memcpy(&bits, &v, 4);
            for (int i = 0; i < 4; ++i)
                bytes.append(char((bits >> (8 * i)) & 0xFF));
        }
    }
    return bytes;
}

bool ParseClr(const QByteArray& bytes, colorlib::Matrix& rows, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // The signature is checked before the length, so a short foreign file is reported as not a
    // coefficient file rather than as truncated.
    if (bytes.size() < int(sizeof kSignature) || std::memcmp(bytes.constData(), kSignature, sizeof kSignature) != 0)
        return refuse(QStringLiteral("it is not a color coefficient file"));
    // 47 = 11 signature bytes + 9 floats × 4 bytes. Longer input passes, and the extra bytes are
    // ignored.
    if (bytes.size() < kClrFileBytes)
        return refuse(QStringLiteral("it ends before its three coefficient rows"));
    // Parsing into a local and assigning only at the end is what leaves the caller's rows
    // unchanged when a later coefficient is refused.
    colorlib::Matrix read{};
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + sizeof kSignature;
    for (auto& row : read) {
        for (float& v : row) {
            const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            std::memcpy(&v, &bits, 4);
            p += 4;
            // isfinite refuses NaN and both infinities.
            if (!std::isfinite(v))
                return refuse(QStringLiteral("it holds a coefficient that is not a number"));
        }
    }
    rows = read;
    return true;
}

bool ReadClrFile(const QString& path, colorlib::Matrix& rows, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    // Anything past the rows is not ours to read.
    const QByteArray bytes = file.read(kClrFileBytes);
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return ParseClr(bytes, rows, why);
}

bool WriteClrFile(const QString& path, const colorlib::Matrix& rows, QString* why)
{
    QSaveFile file(path);
    const QByteArray bytes = FormatClr(rows);
    // On failure the reason is whatever the QSaveFile last recorded, which may be empty after a
    // short write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !filesync::commitWhole(file)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

QString ProposedClrName(const QString& videoPath)
{
    const int slash = int(videoPath.lastIndexOf(QLatin1Char('/')));
    const int dot = int(videoPath.lastIndexOf(QLatin1Char('.')));
    // A dot inside a folder name, as in "/a.b/shot", is not an extension. With no slash, slash is
    // -1 and any dot counts.
    const bool hasExtension = dot > slash;
    const QString extension = hasExtension ? videoPath.mid(dot + 1) : QString();
    if (extension.compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0)
        return videoPath.left(dot) + QStringLiteral(".clr");
    if (extension.compare(QLatin1String("pvi"), Qt::CaseInsensitive) == 0) {
        // For example "/v/run[3].pvi" gives "/v/run.clr". Without a '[' after the last slash, the
        // path falls through to the general rule.
        const int bracket = int(videoPath.lastIndexOf(QLatin1Char('[')));
        if (bracket > slash)
            return videoPath.left(bracket) + QStringLiteral(".clr");
    }
    QString base = hasExtension ? videoPath.left(dot) : videoPath;
    // A numbered image of a sequence is named for the sequence, not for its frame.
    seqnames::NumberedName numbered;
    if (hasExtension && seqnames::splitNumberedName(videoPath.mid(slash + 1), numbered))
        base = videoPath.left(slash + 1) + numbered.prefix;
    // Chopping stops at slash + 1, so the folder part is never eaten. A base of "/v/shot_*"
    // becomes "/v/shot".
    while (base.size() > slash + 1 && (base.endsWith(QLatin1Char('*')) || base.endsWith(QLatin1Char('_'))))
        base.chop(1);
    return base + QStringLiteral(".clr");
}
