#pragma once
// The password that guards the change of the application title. Nothing secret is built into the
// program: the settings keep a salted PBKDF2-HMAC-SHA256 hash, as
//   pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>
// chosen at the first title change, or provisioned by an administrator (e.g. in
// /etc/xdg/Brevan/Tavro.ini, which every user's settings fall back to). The title itself
// lives in a user-writable file, so this is a branding lock, not a security boundary.
//
// Passwords are never logged or kept; the stored string is treated as untrusted text.
#include <QByteArray>
#include <QString>

namespace titlepassword {

inline constexpr int kDefaultIterations = 600000;
// Caps for a stored string: a tampered value must not make the check run for minutes or allocate.
inline constexpr int kMaxIterations = 10000000;
inline constexpr int kMinSaltBytes = 8;
inline constexpr int kMaxSaltBytes = 64;
inline constexpr int kMinHashBytes = 16;
inline constexpr int kMaxHashBytes = 64;
inline constexpr int kSaltBytes = 16;
inline constexpr int kHashBytes = 32;

// A stored string for password with a fresh random salt. iterations outside 1..kMaxIterations are
// clamped into it. Empty when the hash library cannot be loaded.
QString makeHash(const QString& password, int iterations = kDefaultIterations);
// The same with a given salt (reproducible strings for tests); an empty string when the salt
// length is outside kMinSaltBytes..kMaxSaltBytes.
QString makeHash(const QString& password, int iterations, const QByteArray& salt);

// True when stored parses as a hash string within the caps above.
bool isWellFormed(const QString& stored);
// True when password matches stored; false for any ill-formed stored string, and false with the
// reason in *error when the hash library cannot be loaded. The comparison of the derived bytes
// takes the same time wherever they differ.
bool verify(const QString& password, const QString& stored, QString* error = nullptr);

} // namespace titlepassword
