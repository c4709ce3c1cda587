#pragma once
// The string unit of every section-based binary file: a 32-bit little-endian count (characters + 1),
// the characters as Windows-1252 bytes, one zero byte. No padding; the next field follows directly.
// "abc" is stored as 04 00 00 00 61 62 63 00, the empty text as 01 00 00 00 00.
//
// The three reading functions never throw for bad data: they answer false and pass one fixed text
// to FileStringTrace. Errors of the file layer itself (FileError) reach the caller unchanged.
#include <QString>
#include <cstdint>
#include <functional>

class BinaryFile;

// Longest text a stored string may carry when read. Real texts (notes, comments, markers) are far
// shorter; the cap keeps a corrupt count from allocating gigabytes.
inline constexpr int64_t kStoredStringMaxChars = 16 * 1024 * 1024;

// Writes count, characters and zero byte at the current position. A text is cut at an embedded
// U+0000, since the zero byte ends it on reading anyway. A text longer than kStoredStringMaxChars
// throws FileError (WriteFailed) rather than leaving a string no reader accepts.
void WriteStringToFile(BinaryFile* file, const QString& text);

// Reads one stored string at the current position.
//   count missing (fewer than 4 bytes) or 0  -> text empty,     "Error1 in ReadStringFromFile"
//   count above the file length or the cap    -> text unchanged, "Error1a in ReadStringFromFile"
//   short read, zero byte not exactly last    -> text empty,     "Error2 in ReadStringFromFile"
// On success the position stands directly behind the zero byte.
bool ReadStringFromFile(BinaryFile* file, QString& text);

// Reads one stored string and answers whether it is exactly expected (case-sensitive).
//   count missing or not expected's length + 1 -> text empty, only the count word consumed,
//                                                 "Error1 in ReadStringFromFileAndCompare"
//   short read, zero byte misplaced, other text -> text holds what was read,
//                                                 "Error2 in ReadStringFromFileAndCompare"
bool ReadStringFromFileAndCompare(BinaryFile* file, QString& text, const QString& expected);

// Finds the first stored string whose text is tag: the lowest offset p at which the tag's bytes and
// a zero byte stand and the 4 bytes before p hold the count tag length + 1. The offset of the tag's
// first character goes to offset, so the stored string itself starts at offset - 4.
//
// Candidates without that count word (the tag inside other data, or a longer text that merely ends
// with the tag) are skipped, and so is a hit below offset 4, which has no room for a count word.
// The search always starts at the start of the file. Found: the position is restored to what it
// was at the call. Not found (or an empty tag): "Error1 in FindBinaryStoredStringInFile", offset is
// not written and the position is left at the end of the file.
bool FindBinaryStoredStringInFile(BinaryFile* file, const QString& tag, int64_t& offset);

// The same, considering only tag offsets at or above startAt. A section reader whose section does
// not parse (a note whose text is exactly a marker text has the marker's bytes) calls this again
// with startAt = offset + 1 to try the next candidate.
bool FindBinaryStoredStringInFile(BinaryFile* file, const QString& tag, int64_t& offset,
                                  int64_t startAt);

// Trace sink of the stored-string functions and the section readers. Texts go to the debug category
// "tavro.filestring" (off unless enabled by logging rules) and to the hook, if one is set.
void FileStringTrace(const QString& text);

using FileStringTraceHook = std::function<void(const QString&)>;
// Installs a hook that sees every trace text; answers the previous one. Meant for tests.
FileStringTraceHook SetFileStringTraceHook(FileStringTraceHook hook);

// Block size of the buffered search (default 1 MiB); answers the previous one. Tests make it small
// to put matches across block boundaries. Values below the pattern length are raised to it.
int64_t SetFindBlockSize(int64_t bytes);
