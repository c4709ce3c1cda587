#pragma once
// Frame labels: a line of text written into the top-left corner of a frame, black on an opaque
// white box, in a 16-pixel serif face ("Times New Roman" where installed). Image sequences use it
// to mark repeated frames and to show each frame's file name.
#include <QString>
#include <cstdint>

// `format` is the frame's 40-byte bitmap header; `buffer` holds `size` bytes of bottom-up (or, with
// a negative height, top-down) rows padded to 4 bytes. 8-bit frames take the grey-table indices
// (black 0, white 255), whatever their own table holds; 16-, 24- and 32-bit frames take the
// colours. False, with the frame untouched, for other depths, a short buffer, or no GUI
// application to draw text with.
bool DrawFrameLabel(const void* format, void* buffer, int64_t size, const QString& text);
