#pragma once
// The colour-coefficient file (.clr): 47 bytes, "CLRFILEv.1" and a NUL, then the red, green and
// blue coefficient rows as three little-endian IEEE single floats each.
#include "video/ColorLib.h"

#include <QByteArray>
#include <QString>

constexpr int kClrFileBytes = 47;

// The file's bytes for `rows`.
QByteArray FormatClr(const colorlib::Matrix& rows);
// Reads the rows of a file's bytes. False, with `rows` untouched and the reason in `why`, on a
// wrong signature, a short file or a coefficient that is not a finite number.
bool ParseClr(const QByteArray& bytes, colorlib::Matrix& rows, QString* why = nullptr);
// The same from a file; an unreadable file is refused with its reason.
bool ReadClrFile(const QString& path, colorlib::Matrix& rows, QString* why = nullptr);
// Writes the file whole or not at all (an existing file stays as it was on failure).
bool WriteClrFile(const QString& path, const colorlib::Matrix& rows, QString* why = nullptr);
// The name proposed when saving the coefficients of a video, which the video's open reads back: an
// ".avi" (any case) gets ".clr" instead; a ".pvi" is cut at its last '['; any other path becomes
// its sequence base name (no extension, no frame number, no trailing '*' and '_') with ".clr":
// shot_0001.bmp and shot_*.bmp propose shot.clr.
QString ProposedClrName(const QString& videoPath);
