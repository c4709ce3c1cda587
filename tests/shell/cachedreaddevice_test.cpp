/*
 * Reads a file through CachedReadDevice attached to a BinaryFile, and checks that 2000 random
 * seeks and reads return exactly the file's bytes and leave the position right after them. Also
 * checks that writing throws, and that a missing file or a read-write open is refused.
 */
#include "core/CachedReadDevice.h"

#include "platform/io/BinaryFile.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <random>

TEST(CachedReadDevice, ReadsWhatTheFileHoldsInAnyPattern)
{
    TestDir dir;
    // Three whole blocks plus a short last one, so reads cross block edges and run into a partial
    // block.
    const qint64 size = 3 * CachedReadDevice::kBlockBytes + 123;
    QByteArray bytes(size, Qt::Uninitialized);
    std::mt19937 rng(3);
    for (char& c : bytes)
        c = char(rng());
    writeAll(dir.file("data.bin"), bytes);

    CachedReadDevice device(dir.file("data.bin"));
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    BinaryFile file;
    file.attach(&device);
    EXPECT_EQ(file.length(), size);

    // Small reads across block edges, backward seeks, reads of a block or more, reads past the end.
    for (int i = 0; i < 2000; ++i) {
        // Positions run up to size + 9. Those past the end are skipped, while at == size checks a
        // read that returns zero bytes.
        const qint64 at = qint64(rng() % uint32_t(size + 10));
        // Every 50th read asks for more than a whole block; the rest ask for fewer than 300 bytes.
        const qint64 want = i % 50 == 0 ? CachedReadDevice::kBlockBytes + qint64(rng() % 5000) : qint64(rng() % 300);
        if (at > size)
            continue;
        file.seek(at);
        QByteArray got(want, '\0');
        const int64_t n = file.read(got.data(), want);
        // The expected count is clamped at end of file: at = size - 10 with want = 300 gives 10.
        ASSERT_EQ(n, std::min(want, size - at)) << at << " " << want;
        ASSERT_EQ(got.left(n), bytes.mid(at, n)) << at << " " << want;
        ASSERT_EQ(file.position(), at + n);
    }

    char c = 'x';
    // The device is opened read-only, so a write through BinaryFile must throw FileError.
    EXPECT_THROW(file.write(&c, 1), FileError);
    CachedReadDevice missing(dir.file("missing.bin"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    CachedReadDevice writable(dir.file("data.bin"));
    EXPECT_FALSE(writable.open(QIODevice::ReadWrite));
}
