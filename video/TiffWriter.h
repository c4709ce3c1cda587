#pragma once
// One frame written as an uncompressed TIFF file, top row first, one row per strip, 72 dpi.
// 8-bit frames are grey (min-is-black) only when their colour table is the identity ramp or
// missing; any other table is written as a 256-entry colour map, so reversed or short grey tables
// keep their look. 16-bit (5-5-5) and 24-bit frames become 8-bit RGB; 32-bit frames keep their
// fourth byte as an unspecified extra sample (it is unused, not an alpha).
#include <QString>

class CDib;

// 1 written, 0 failed (depth other than 8, 16, 24 or 32, or a file error; no partial file stays).
int WriteTiffFrame(const CDib& dib, const QString& fileName);
