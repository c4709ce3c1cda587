#pragma once
// The 8-bit texts of the suite's files are Windows-1252. Conversion happens at the file boundary;
// inside the program text is QString. The mapping is total and reversible for every byte: the five
// code points 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, as Windows does, so a text read from a file writes back byte for byte.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace cp1252 {

QString toUnicode(QByteArrayView bytes);
// Characters with no 1252 byte become '?'.
QByteArray fromUnicode(const QString& text);

} // namespace cp1252
