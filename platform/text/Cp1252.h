#pragma once
// The 8-bit texts of the suite's files are Windows-1252. Conversion happens at the file boundary;
// inside the program text is QString. The mapping is total and reversible for every byte: the five
// code points 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, as Windows does, so a text read from a file writes back byte for byte.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace cp1252 {

QString toUnicode(QByteArrayView bytes);
// Characters with no 1252 byte become '?'.
QByteArray fromUnicode(const QString& text);

// While one is alive on a thread, fromUnicode hands it every text it could not convert exactly. A
// writer opens one around the file it writes and says what turned into '?', so a character the file
// cannot hold is never lost unsaid. Recorders nest; an inner one passes its texts on when it ends.
class LossRecorder {
public:
    LossRecorder();
    ~LossRecorder();
    LossRecorder(const LossRecorder&) = delete;
    LossRecorder& operator=(const LossRecorder&) = delete;

    // The texts as typed, each once, in the order they were written.
    const QStringList& texts() const { return m_texts; }
    void note(const QString& text);

private:
    LossRecorder* m_outer;
    QStringList m_texts;
};

// The user's words for what a recorder saw in the file at path; empty when it saw nothing.
QString lossMessage(const LossRecorder& recorder, const QString& path);

} // namespace cp1252
