// Memory made resident before it is written: a range of our own, and a window's backing store
// before the window's first paint.
#include "platform/util/Prefault.h"
#include "platform/widgets/FirstPaintMemory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const size_t kPage = size_t(sysconf(_SC_PAGESIZE));

// How many of the pages under [data, data + bytes) the kernel holds in memory.
size_t residentPages(const void* data, size_t bytes)
{
    const uintptr_t from = reinterpret_cast<uintptr_t>(data) & ~(kPage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes + kPage - 1) & ~(kPage - 1);
    std::vector<unsigned char> in((to - from) / kPage);
    if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0)
        return 0;
    size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

// Whether p lies in the allocator's heap (memory used before may be resident already) rather than
// in a mapping of its own.
bool inHeap(const void* p)
{
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && at >= from && at < to)
            return line.find("[heap]") != std::string::npos;
    }
    return false;
}

struct Mapping {
    size_t bytes;
    void* data;
    Mapping(size_t b, int prot) : bytes(b), data(mmap(nullptr, b, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~Mapping() { munmap(data, bytes); }
};

// Looks at its backing store at its first paint. No background is filled before paintEvent, so
// nothing but the prefault has touched the store's pages by then.
class Probe : public QWidget {
public:
    Probe() { setAttribute(Qt::WA_OpaquePaintEvent); }
    const void* bits = nullptr;
    size_t bytes = 0, resident = 0;
    QSize storeSize;
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (painted)
            return;
        painted = true;
        auto* image = static_cast<QImage*>(backingStore()->paintDevice());
        storeSize = backingStore()->size();
        bits = image->constBits();
        bytes = size_t(image->sizeInBytes());
        resident = residentPages(bits, bytes);
    }
};

} // namespace

TEST(Prefault, ARangeIsResidentWithItsContentsAndReadOnlyMemoryIsRefused)
{
    Mapping fresh(64 * kPage, PROT_READ | PROT_WRITE);
    ASSERT_NE(fresh.data, MAP_FAILED);
    static_cast<char*>(fresh.data)[5 * kPage] = 42;
    ASSERT_EQ(residentPages(fresh.data, fresh.bytes), 1u);
    // A range that starts and ends inside pages takes the pages it touches.
    if (!fw::prefaultWritable(static_cast<char*>(fresh.data) + 100, fresh.bytes - 200))
        GTEST_SKIP() << "this kernel cannot populate a range (Linux 5.14 or later can)";
    EXPECT_EQ(residentPages(fresh.data, fresh.bytes), 64u);
    EXPECT_EQ(static_cast<char*>(fresh.data)[5 * kPage], 42);
    EXPECT_EQ(static_cast<char*>(fresh.data)[6 * kPage], 0);

    Mapping readOnly(8 * kPage, PROT_READ);
    ASSERT_NE(readOnly.data, MAP_FAILED);
    EXPECT_FALSE(fw::prefaultWritable(readOnly.data, readOnly.bytes));
    EXPECT_EQ(residentPages(readOnly.data, readOnly.bytes), 0u);
    EXPECT_FALSE(fw::prefaultWritable(nullptr, kPage));
}

TEST(Prefault, AWindowsBackingStoreIsSizedAndResidentWhenItsFirstPaintBegins)
{
    Mapping probe(kPage, PROT_READ | PROT_WRITE);
    if (!fw::prefaultWritable(probe.data, probe.bytes))
        GTEST_SKIP() << "this kernel cannot populate a range (Linux 5.14 or later can)";
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("offscreen"));
    // A store of a few megabytes, as a maximised window's; the same window without the call first
    // shows the test sees the difference (where the allocator mapped that store on its own).
    for (const bool prefaulted : {false, true}) {
        SCOPED_TRACE(prefaulted ? "prefaulted" : "as Qt leaves it");
        Probe window;
        window.resize(1000, 700);
        if (prefaulted)
            fw::prefaultFirstPaint(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.painted; }));
        EXPECT_EQ(window.storeSize, QSize(1000, 700));
        const size_t pages = (window.bytes + kPage - 1) / kPage;
        if (prefaulted) {
            EXPECT_GE(window.resident, pages);
        } else if (!inHeap(window.bits)) {
            EXPECT_LT(window.resident, pages / 2);
        }
    }
}
