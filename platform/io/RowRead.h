#pragma once
// Reading stored rows of a picture straight into a frame buffer in another row order: rows of
// rowBytes each, stored one after the other at offset, land at first, first + step, first + 2 step,
// ... (a negative step turns the picture over). One scatter read per batch of rows, so turning
// rows over costs no copy beyond the read itself.
#include <cstdint>

namespace rowread {

// Answers the bytes read from the file (fewer at its end; a row cut short by the end is partly
// written), -1 on an I/O error.
int64_t readRows(int fd, int64_t offset, int64_t rowBytes, int64_t rows, uint8_t* first, int64_t step);

} // namespace rowread
