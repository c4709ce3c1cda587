/*
 * Tests the title-password helpers: makeHash builds a stored string of four '$'-separated fields
 * (scheme, round count, hex salt, hex key), verify checks a password against such a string, and
 * isWellFormed decides whether a stored string parses at all. The tests check a published vector
 * and near misses of it. They check that repeated hashing of one password uses fresh salts and
 * that an explicit salt gives a repeatable result. They also give a list of malformed stored
 * strings that both isWellFormed and verify must refuse.
 */
#include "shell/TitlePassword.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tp = titlepassword;

namespace {
// A published PBKDF2-HMAC-SHA256 vector (4096 rounds, 36-byte salt, 40-byte key).
const QString kVectorPassword = QStringLiteral("passwordPASSWORDpassword");
// Salt and key are written as hex digits, two per byte, so the key field here is 80 digits long.
const QString kVectorHash = QStringLiteral(
    "pbkdf2-sha256$4096$73616c7453414c5473616c7453414c5473616c7453414c5473616c7453414c5473616c74$"
    "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
} // namespace

TEST(TitlePassword, VerifiesAPublishedVectorAndRejectsNearMisses)
{
    EXPECT_TRUE(tp::verify(kVectorPassword, kVectorHash));
    // One character short must fail, so the whole password counts and not a prefix of it.
    EXPECT_FALSE(tp::verify("passwordPASSWORDpasswor", kVectorHash));
    EXPECT_FALSE(tp::verify("", kVectorHash));
    // Upper-case hex is the same value.
    EXPECT_TRUE(tp::verify(kVectorPassword, kVectorHash.toUpper().replace("PBKDF2-SHA256",
                                                                          "pbkdf2-sha256")));
    // One flipped bit in the stored key.
    QString flipped = kVectorHash;
    // Only the final hex digit changes, so length and format stay valid and the refusal must come
    // from the key comparison, not from parsing.
    flipped.back() = u'8';
    EXPECT_FALSE(tp::verify(kVectorPassword, flipped));
}

TEST(TitlePassword, MadeHashesVerifyAndUseFreshSalts)
{
    // Two calls with the same password and rounds may differ only in their salt; the non-ASCII
    // text checks that such characters reach the hash intact.
    const QString a = tp::makeHash(QStringLiteral("Grün λ 1"), 1000);
    const QString b = tp::makeHash(QStringLiteral("Grün λ 1"), 1000);
    ASSERT_TRUE(tp::isWellFormed(a));
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$1000$"));
    // Field 2 is the salt and field 3 the key; each hex field is twice its byte count.
    EXPECT_EQ(a.split('$')[2].size(), 2 * tp::kSaltBytes);
    EXPECT_EQ(a.split('$')[3].size(), 2 * tp::kHashBytes);
    EXPECT_NE(a, b);
    EXPECT_TRUE(tp::verify(QStringLiteral("Grün λ 1"), a));
    EXPECT_TRUE(tp::verify(QStringLiteral("Grün λ 1"), b));
    // Dropping the umlaut must fail, so accented letters are not folded to plain ASCII before
    // hashing.
    EXPECT_FALSE(tp::verify(QStringLiteral("Grun λ 1"), a));
    // The password does not appear in what is stored.
    EXPECT_FALSE(tp::makeHash("hunter2hunter2", 1).contains("hunter2"));

    const QByteArray salt("0123456789abcdef");
    // With an explicit salt the output is fully determined by password, rounds and salt.
    EXPECT_EQ(tp::makeHash("x", 10, salt), tp::makeHash("x", 10, salt));
    EXPECT_TRUE(tp::makeHash("x", 10, QByteArray(7, 'a')).isEmpty());  // salt too short
    // Zero rounds is raised to one when making a hash, while a stored string with round count 0 is
    // ill-formed.
    EXPECT_TRUE(tp::makeHash("x", 0, salt).startsWith("pbkdf2-sha256$1$"));
}

TEST(TitlePassword, IllFormedStoredStringsNeverVerify)
{
    // 16 hex digits are an 8-byte salt and 64 a 32-byte key; the last check accepts these, so each
    // bad case below breaks one thing only.
    const QString salt = QString(16, u'a');
    const QString key = QString(64, u'b');
    const QString cases[] = {
        "",
        "pbkdf2-sha256",
        "pbkdf2-sha1$10$" + salt + "$" + key,
        "pbkdf2-sha256$0$" + salt + "$" + key,
        "pbkdf2-sha256$-5$" + salt + "$" + key,
        "pbkdf2-sha256$+5$" + salt + "$" + key,
        "pbkdf2-sha256$ 5$" + salt + "$" + key,
        "pbkdf2-sha256$10000001$" + salt + "$" + key,       // too many rounds
        "pbkdf2-sha256$99999999999$" + salt + "$" + key,
        "pbkdf2-sha256$10$" + QString(14, u'a') + "$" + key,  // 7-byte salt
        "pbkdf2-sha256$10$" + QString(130, u'a') + "$" + key, // 65-byte salt
        "pbkdf2-sha256$10$" + salt + "$" + QString(30, u'b'), // 15-byte key
        "pbkdf2-sha256$10$" + salt + "$" + QString(130, u'b'),
        "pbkdf2-sha256$10$" + salt + "$" + key + "c",          // odd length
        "pbkdf2-sha256$10$" + salt + "$" + QString(63, u'b') + "g",
        "pbkdf2-sha256$10$" + salt + "$" + QString(62, u'b') + " b",
        "pbkdf2-sha256$10$" + salt + "$" + key + "$",
        "pbkdf2-sha256$١٠$" + salt + "$" + key,  // non-ASCII digits
    };
    // Every case must fail both checks, so verify can never accept a password against a malformed
    // stored string.
    for (const QString& c : cases) {
        EXPECT_FALSE(tp::isWellFormed(c)) << c.toStdString();
        EXPECT_FALSE(tp::verify("", c)) << c.toStdString();
    }
    EXPECT_TRUE(tp::isWellFormed("pbkdf2-sha256$10$" + salt + "$" + key));
}
