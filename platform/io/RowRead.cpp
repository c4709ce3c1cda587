/*
 * Fills the rows through repeated preadv calls. Each call covers up to a batch of rows, starting
 * from the byte reached so far, so a short read resumes inside the row it stopped in.
 */
#include "platform/io/RowRead.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/uio.h>
#include <vector>

namespace rowread {

int64_t readRows(int fd, int64_t offset, int64_t rowBytes, int64_t rows, uint8_t* first, int64_t step)
{
    if (rowBytes <= 0 || rows <= 0)
        return 0;
    // IOV_MAX is the most iovecs one preadv accepts, so a picture taller than that takes several
    // calls.
    constexpr int64_t kBatch = IOV_MAX;
    iovec iov[kBatch];
    int64_t done = 0;  // bytes read so far
    const int64_t total = rowBytes * rows;
    while (done < total) {
        // The iovecs from the byte reached on, up to a batch of rows.
        const int64_t row = done / rowBytes;
        // With rowBytes 100 and done 250, row is 2 and within is 50, so the first iovec begins 50
        // bytes into row 2 and takes its last 50.
        const int64_t within = done % rowBytes;
        const int64_t count = std::min(kBatch, rows - row);
        for (int64_t i = 0; i < count; ++i) {
            iov[i].iov_base = first + (row + i) * step;
            iov[i].iov_len = size_t(rowBytes);
        }
        iov[0].iov_base = static_cast<uint8_t*>(iov[0].iov_base) + within;
        iov[0].iov_len -= size_t(within);
        // The rows lie one after the other in the file, so the file position is offset + done
        // whatever step is.
        const ssize_t n = ::preadv(fd, iov, int(count), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Zero means the end of the file; done is then less than total.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace rowread
