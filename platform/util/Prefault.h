#pragma once
// Memory that is about to be written whole, made resident in one request instead of a page fault
// per 4 KB page as the writes reach it. On a virtual machine a fault costs some 12 us, the same
// page handed over in one request under 1 us; on bare metal the two cost about the same.
#include <cstddef>

namespace fw {

// Makes the pages under [data, data + bytes) resident and writable, their contents unchanged.
// False where the system cannot (Linux before 5.14) or the range is not writable memory; nothing
// changes then, and the writes fault the pages in as before.
bool prefaultWritable(void* data, size_t bytes);

} // namespace fw
