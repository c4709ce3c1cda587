/*
 * Converts between Windows-1252 bytes and QString one unit per byte. Bytes 0x80..0x9F are looked
 * up in a table, and every other byte is taken as Latin-1. fromUnicode reports each text it had to
 * alter to the recorder current on its thread. Recorders form a stack per thread through tCurrent
 * and m_outer, so each must end on the thread that made it, in the reverse order of making.
 */
#include "platform/text/Cp1252.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace {

// Code points of bytes 0x80..0x9F; the rest of the range equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each UTF-16 unit maps alone, so a character outside the BMP becomes two '?'.
char toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

thread_local cp1252::LossRecorder* tCurrent = nullptr;

} // namespace

namespace cp1252 {

QString toUnicode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray fromUnicode(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    bool lost = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        d[i] = toByte(text[i].unicode());
        // A '?' typed as '?' is not a loss; only a replaced character marks the text.
        lost = lost || (d[i] == '?' && text[i] != QLatin1Char('?'));
    }
    if (lost && tCurrent)
        tCurrent->note(text);
    return out;
}

// Makes this the current recorder and keeps the previous one to restore.
LossRecorder::LossRecorder() : m_outer(std::exchange(tCurrent, this)) {}

LossRecorder::~LossRecorder()
{
    // The outer recorder is made current again before the texts pass on, so it receives them in
    // their order.
    tCurrent = m_outer;
    if (m_outer)
        for (const QString& t : m_texts)
            m_outer->note(t);
}

void LossRecorder::note(const QString& text)
{
    if (!m_texts.contains(text))
        m_texts << text;
}

QString lossMessage(const LossRecorder& recorder, const QString& path)
{
    const QStringList& texts = recorder.texts();
    if (texts.isEmpty())
        return {};
    constexpr int kShown = 3;
    constexpr int kLongest = 60;
    QStringList shown;
    // Five texts show as the first three, then "and 2 more"; a text longer than 60 after
    // simplifying is cut to 60 characters plus "...".
    for (qsizetype i = 0; i < texts.size() && i < kShown; ++i) {
        QString t = texts[i].simplified();
        if (t.size() > kLongest)
            t = t.left(kLongest) + QStringLiteral("...");
        shown << QStringLiteral("\"%1\"").arg(t);
    }
    if (texts.size() > kShown)
        shown << QStringLiteral("and %1 more").arg(texts.size() - kShown);
    return QStringLiteral("%1 was saved, but it can hold only Western European (Windows-1252) letters: "
                          "characters outside them were saved as \"?\" in\n\n%2\n\n"
                          "They are still as typed in the open window; change them and save again to keep "
                          "them readable.")
        .arg(QFileInfo(path).fileName(), shown.join(QLatin1Char('\n')));
}

} // namespace cp1252
