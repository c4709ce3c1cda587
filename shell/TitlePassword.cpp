/*
 * Builds and checks the stored title-password strings. makeHash derives a PBKDF2-HMAC-SHA256 key
 * through the loaded hash library and joins scheme, iteration count, salt hex and hash hex with
 * '$'. verify first runs parse and parseHex, which refuse anything outside the exact format and
 * caps before any derivation runs. It then derives a key of the stored hash's length from the
 * stored salt and count, and compares the two.
 */
#include "shell/TitlePassword.h"

#include "platform/util/NettleLibrary.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace titlepassword {

namespace {

constexpr QLatin1StringView kScheme("pbkdf2-sha256");

struct Parsed {
    unsigned iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Strict hex: even length, digits and a-f/A-F only (QByteArray::fromHex skips anything else).
bool parseHex(QStringView text, int minBytes, int maxBytes, QByteArray& out)
{
    // Length is checked before the characters: a 16-byte salt needs exactly 32 hex characters, and
    // 31 or 130 characters are refused.
    if (text.size() % 2 != 0 || text.size() / 2 < minBytes || text.size() / 2 > maxBytes)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') ||
                         (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    out = QByteArray::fromHex(text.toLatin1());
    return true;
}

bool parse(const QString& stored, Parsed& p)
{
    // Exactly four fields: a further '$' anywhere, for example inside the hash field, makes five
    // parts and the string is refused.
    const QList<QStringView> parts = QStringView(stored).split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    // Digits only: no sign, blanks or leading '+' that toInt would accept.
    const QStringView it = parts[1];
    const auto asciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // Nine digits at most keep toInt within int range (999999999 fits), so the range check sees
    // the real number and not a failed conversion's 0.
    if (it.isEmpty() || it.size() > 9 || !std::all_of(it.begin(), it.end(), asciiDigit))
        return false;
    const int iterations = it.toInt();
    if (iterations < 1 || iterations > kMaxIterations)
        return false;
    p.iterations = unsigned(iterations);
    return parseHex(parts[2], kMinSaltBytes, kMaxSaltBytes, p.salt) &&
           parseHex(parts[3], kMinHashBytes, kMaxHashBytes, p.hash);
}

QByteArray derive(const fw::NettleLibrary& lib, const QString& password, unsigned iterations, const QByteArray& salt,
                  int length)
{
    QByteArray key = password.toUtf8();
    // The output length sets how many key bytes are derived; verify passes the stored hash's
    // length, 16 to 64.
    QByteArray out(length, '\0');
    lib.nettle_pbkdf2_hmac_sha256(size_t(key.size()), reinterpret_cast<const uint8_t*>(key.constData()),
                       iterations, size_t(salt.size()),
                       reinterpret_cast<const uint8_t*>(salt.constData()), size_t(out.size()),
                       reinterpret_cast<uint8_t*>(out.data()));
    key.fill('\0');  // best effort: the copy of the password does not outlive the check
    return out;
}

} // namespace

QString makeHash(const QString& password, int iterations, const QByteArray& salt)
{
    if (salt.size() < kMinSaltBytes || salt.size() > kMaxSaltBytes)
        return {};
    const fw::NettleLibrary* lib = fw::nettleLibrary();
    if (!lib)
        return {};
    // Clamped, not refused: 0 becomes 1 and 20000000 becomes kMaxIterations, and the clamped count
    // is the one the string records.
    iterations = std::clamp(iterations, 1, kMaxIterations);
    const QByteArray hash = derive(*lib, password, unsigned(iterations), salt, kHashBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme, QString::number(iterations), QString::fromLatin1(salt.toHex()),
             QString::fromLatin1(hash.toHex()));
}

QString makeHash(const QString& password, int iterations)
{
    // Whole 32-bit words of system randomness, kSaltBytes / 4 of them, fill the 16-byte salt.
    quint32 words[kSaltBytes / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    return makeHash(password, iterations,
                    QByteArray(reinterpret_cast<const char*>(words), int(sizeof(words))));
}

bool isWellFormed(const QString& stored)
{
    Parsed p;
    return parse(stored, p);
}

bool verify(const QString& password, const QString& stored, QString* error)
{
    Parsed p;
    if (!parse(stored, p))
        return false;
    const fw::NettleLibrary* lib = fw::nettleLibrary(error);
    if (!lib)
        return false;
    const QByteArray derived = derive(*lib, password, p.iterations, p.salt, int(p.hash.size()));
    // The derived key has the stored hash's length, so both spans cover the same bytes;
    // nettle_memeql_sec gives nonzero when they are equal.
    return lib->nettle_memeql_sec(derived.constData(), p.hash.constData(), size_t(p.hash.size())) != 0;
}

} // namespace titlepassword
