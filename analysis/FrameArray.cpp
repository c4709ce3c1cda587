#include "analysis/FrameArray.h"

#include <sys/mman.h>
#include <unistd.h>

namespace framearray {

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kLargeFrom = size_t(8) << 20;

size_t roundUp(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }

size_t pageBytes()
{
    static const size_t bytes = size_t(::sysconf(_SC_PAGESIZE));
    return bytes;
}

} // namespace

std::shared_ptr<ChunkArena> ChunkArena::create(size_t slotBytes, size_t slotCount)
{
    if (slotBytes == 0 || slotCount == 0 || slotCount > (SIZE_MAX / 4) / slotBytes)
        return nullptr;
    // Large pages only for a large block: a page of 2 MB is faulted in whole, which a load of a few
    // chunks has no use for. A large block is mapped a large page wider than asked, so that it can
    // start on a large-page edge.
    const bool large = slotCount * slotBytes >= kLargeFrom;
    const size_t align = large ? kLargePage : pageBytes();
    const size_t bytes = roundUp(slotCount * slotBytes, align);
    const size_t slack = large ? kLargePage : 0;
    // Not reserved up front: the room past the slots a load takes is never touched, and trim()
    // gives it back.
    void* p = ::mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto* raw = static_cast<uint8_t*>(p);
    auto* base = reinterpret_cast<uint8_t*>(roundUp(reinterpret_cast<uintptr_t>(raw), align));
    if (base > raw)
        ::munmap(raw, size_t(base - raw));
    if (const size_t after = size_t(raw + bytes + slack - (base + bytes)))
        ::munmap(base + bytes, after);
    if (large)
        ::madvise(base, bytes, MADV_HUGEPAGE);
    return std::shared_ptr<ChunkArena>(new ChunkArena(base, bytes, slotBytes, slotCount));
}

ChunkArena::~ChunkArena()
{
    if (m_mapped > 0)
        ::munmap(m_base, m_mapped);
}

void* ChunkArena::take()
{
    if (m_taken >= m_slots)
        return nullptr;
    return m_base + m_taken++ * m_slotBytes;
}

void ChunkArena::giveBack(void* p)
{
    auto* slot = static_cast<uint8_t*>(p);
    if (m_taken > 0 && slot == m_base + (m_taken - 1) * m_slotBytes) {
        // Handed out again, so it must read as fresh memory.
        std::memset(slot, 0, m_slotBytes);
        --m_taken;
        return;
    }
    ++m_idle;
}

void ChunkArena::trim()
{
    m_slots = m_taken;
    const size_t keep = roundUp(m_taken * m_slotBytes, pageBytes());
    if (keep < m_mapped) {
        ::munmap(m_base + keep, m_mapped - keep);
        m_mapped = keep;
    }
}

} // namespace framearray
