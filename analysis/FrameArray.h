#pragma once
// The per-frame array of one item of a data set. A long video's point and region sets hold
// 64 features x every frame, nearly all of them empty, so the array is kept in chunks of
// kChunkFrames: a chunk nobody wrote to is not allocated and reads as the fill element. Each chunk
// keeps a bit per frame saying whether its element differs from the fill (by the record's equality
// rule), so writers and searches skip untouched stretches without looking at elements. The list of
// chunks reaches only as far as the last one written: a length read from a file costs nothing
// until its frames are written, however large it is. A loader that knows how many chunks it may
// create hands the arrays a ChunkArena to take them from.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace framearray {

// Room for the chunks one load creates, taken from the system in one block: a long video's block
// fills tens of thousands of chunks, and a block in large pages costs a few hundred page faults
// where separate allocations cost one for every page. Slots are handed out in order, all zero;
// the block goes back to the system when the last array holding the arena lets go of it. Used by
// one thread at a time, as the arrays are.
class ChunkArena {
public:
    // Room for up to `slotCount` slots of `slotBytes` bytes; null when no block can be had.
    static std::shared_ptr<ChunkArena> create(size_t slotBytes, size_t slotCount);
    ChunkArena(const ChunkArena&) = delete;
    ChunkArena& operator=(const ChunkArena&) = delete;
    ~ChunkArena();

    // The next slot, all zero bytes; null once every slot is taken or after trim().
    void* take();
    bool owns(const void* p) const
    {
        const auto* b = static_cast<const uint8_t*>(p);
        return b >= m_base && b < m_base + m_taken * m_slotBytes;
    }
    // A slot no longer used. The last one taken is handed out again; others stay held (and counted
    // by idleBytes) until the arena goes.
    void giveBack(void* p);
    // Returns the room past the slots taken to the system; nothing is handed out afterwards.
    void trim();
    size_t idleBytes() const { return m_idle * m_slotBytes; }

private:
    ChunkArena(uint8_t* base, size_t mapped, size_t slotBytes, size_t slotCount)
        : m_base(base), m_mapped(mapped), m_slotBytes(slotBytes), m_slots(slotCount)
    {
    }

    uint8_t* m_base;
    size_t m_mapped;
    size_t m_slotBytes;
    size_t m_slots;
    size_t m_taken = 0;
    size_t m_idle = 0;
};

// Whether two records have the same stored bytes; the equality rule of some records leaves fields
// out, and an element equal by the rule but not in its bytes must still be kept.
template <class T>
bool SameBytes(const T& a, const T& b)
{
    std::array<uint8_t, T::kRecordBytes> ea{}, eb{};
    a.WriteRecord(ea.data());
    b.WriteRecord(eb.data());
    return ea == eb;
}

} // namespace framearray

template <class T>
class FrameArray {
public:
    static constexpr int kChunkShift = 8;
    static constexpr int kChunkFrames = 1 << kChunkShift;
    static constexpr int kMaskWords = kChunkFrames / 64;

    FrameArray() = default;
    FrameArray(int length, const T& fill) { reset(length, fill); }
    FrameArray(const FrameArray& other) { *this = other; }
    FrameArray(FrameArray&& other) noexcept { *this = std::move(other); }
    ~FrameArray() { releaseFrom(0); }
    FrameArray& operator=(FrameArray&& other) noexcept
    {
        if (this == &other)
            return *this;
        releaseFrom(0);
        m_length = std::exchange(other.m_length, 0);
        m_fill = other.m_fill;
        m_chunks = std::exchange(other.m_chunks, {});
        m_arena = std::move(other.m_arena);
        return *this;
    }
    // The copy's chunks are its own, one allocation each.
    FrameArray& operator=(const FrameArray& other)
    {
        if (this == &other)
            return *this;
        releaseFrom(0);
        m_arena.reset();
        m_length = other.m_length;
        m_fill = other.m_fill;
        m_chunks.assign(other.m_chunks.size(), nullptr);
        for (size_t c = 0; c < other.m_chunks.size(); ++c)
            if (other.m_chunks[c])
                m_chunks[c] = new Chunk(*other.m_chunks[c]);
        return *this;
    }

    // Every element becomes fill; nothing stays allocated.
    void reset(int length, const T& fill)
    {
        releaseFrom(0);
        m_arena.reset();
        m_length = std::max(length, 0);
        m_fill = fill;
        m_chunks.clear();
    }

    // Chunks created from here on come from arena while it has room.
    void useArena(std::shared_ptr<framearray::ChunkArena> arena) { m_arena = std::move(arena); }
    const framearray::ChunkArena* arena() const { return m_arena.get(); }
    // Bytes a chunk takes, for sizing an arena.
    static constexpr size_t chunkBytes() { return sizeof(Chunk); }

    int size() const { return m_length; }
    bool empty() const { return m_length == 0; }
    const T& fill() const { return m_fill; }

    // Callers keep frame inside 0 .. size() - 1.
    const T& at(int frame) const
    {
        const Chunk* c = chunkAt(size_t(frame) >> kChunkShift);
        return c ? c->elements[frame & (kChunkFrames - 1)] : m_fill;
    }

    void set(int frame, const T& value)
    {
        Chunk* chunk = chunkAt(size_t(frame) >> kChunkShift);
        if (!chunk) {
            if (framearray::SameBytes(value, m_fill))
                return;
            chunk = allocate(frame);
        }
        const int i = frame & (kChunkFrames - 1);
        chunk->elements[i] = value;
        chunk->mark(i, !(value == m_fill));
    }

    // Writes the element at frame in place: write(T&) gets it holding what it held (the fill when
    // untouched). For a reader that decodes straight into the array; the outcome is that of set()
    // with the element write leaves.
    template <class Write>
    [[gnu::always_inline]] void update(int frame, Write write)
    {
        Chunk* chunk = chunkAt(size_t(frame) >> kChunkShift);
        if (!chunk) {
            // Decoded aside: as set(), a chunk (and room in the list) is only made for an element
            // whose bytes differ from the fill.
            T element = m_fill;
            write(element);
            set(frame, element);
            return;
        }
        const int i = frame & (kChunkFrames - 1);
        T& element = chunk->elements[i];
        // A loader writes the frames of one item in order, between those of every other item; the
        // memory a load fills is fresh, so the line the item's next frames go to is asked for now.
        __builtin_prefetch(&chunk->elements[aheadOf(i)], 1);
        write(element);
        chunk->mark(i, !(element == m_fill));
    }

    // The elements and data bits of frames c * kChunkFrames ..: both null for a chunk never written
    // (all fill). For loops over many items at once; bits past size() are never set.
    struct ChunkView {
        const T* elements = nullptr;
        const uint64_t* mask = nullptr;
        bool marked(int i) const { return (mask[size_t(i) >> 6] >> (i & 63)) & 1; }
        // Asks for the memory of the elements a few frames past i: a writer going through many
        // items a frame at a time reads each item's elements in order, too many streams at once
        // for the processor to guess.
        void prefetchAfter(int i) const { __builtin_prefetch(&elements[aheadOf(i)]); }
    };
    // Chunks from here on are all unwritten.
    int chunkCount() const { return int(m_chunks.size()); }
    ChunkView chunk(int c) const
    {
        const Chunk* p = chunkAt(size_t(c));
        return p ? ChunkView{p->elements, p->mask.data()} : ChunkView{};
    }

    // Whether the element at frame differs from the fill by the record's equality rule.
    bool holdsData(int frame) const
    {
        const Chunk* c = chunkAt(size_t(frame) >> kChunkShift);
        return c && c->marked(frame & (kChunkFrames - 1));
    }

    // Frames first .. end - 1 become value (callers keep 0 <= first <= end <= size()).
    void fillRange(int first, int end, const T& value)
    {
        if (framearray::SameBytes(value, m_fill)) {
            // Whole chunks go back to unallocated; the partial ones are written.
            for (int f = first; f < end;) {
                const int c = f >> kChunkShift;
                const int chunkStart = c << kChunkShift;
                const int chunkEnd = std::min(chunkStart + kChunkFrames, m_length);
                if (f == chunkStart && end >= chunkEnd) {
                    if (size_t(c) < m_chunks.size())
                        release(m_chunks[size_t(c)]);
                    f = chunkEnd;
                } else {
                    set(f, value);
                    ++f;
                }
            }
            return;
        }
        for (int f = first; f < end; ++f)
            set(f, value);
    }

    // Last frame below `before` (and not below 0) at which pred(element) holds; -1 when none.
    // Only frames that hold data are looked at, so pred must be false for the fill.
    template <class Pred>
    int findLastBefore(int before, Pred pred) const
    {
        int f = std::min(before, m_length) - 1;
        while (f >= 0) {
            const int c = f >> kChunkShift;
            const Chunk* chunk = chunkAt(size_t(c));
            if (!chunk) {
                f = (std::min(c, chunkCount()) << kChunkShift) - 1;
                continue;
            }
            int i = f & (kChunkFrames - 1);
            while (i >= 0) {
                const int word = i >> 6;
                const uint64_t bits = chunk->mask[size_t(word)] & (~uint64_t(0) >> (63 - (i & 63)));
                if (!bits) {
                    i = (word << 6) - 1;
                    continue;
                }
                const int bit = 63 - std::countl_zero(bits);
                i = (word << 6) + bit;
                if (pred(chunk->elements[size_t(i)]))
                    return (c << kChunkShift) + i;
                --i;
            }
            f = (c << kChunkShift) - 1;
        }
        return -1;
    }

    // Calls fn(frame, element) for every frame holding data, in frame order.
    template <class Fn>
    void forEachWithData(Fn fn) const
    {
        for (size_t c = 0; c < m_chunks.size(); ++c) {
            const Chunk* chunk = m_chunks[c];
            if (!chunk)
                continue;
            for (int w = 0; w < kMaskWords; ++w) {
                uint64_t bits = chunk->mask[size_t(w)];
                while (bits) {
                    const int i = (w << 6) + std::countr_zero(bits);
                    bits &= bits - 1;
                    const int frame = int(c << kChunkShift) + i;
                    if (frame < m_length)
                        fn(frame, chunk->elements[size_t(i)]);
                }
            }
        }
    }

    // Longer: the new frames hold the fill. Shorter: frames past the end are dropped.
    void resize(int length)
    {
        length = std::max(length, 0);
        const int old = m_length;
        if (length < old) {
            // Clear the tail of the last kept chunk so a later growth reads the fill there.
            const int lastChunkEnd = int(chunksFor(length)) << kChunkShift;
            for (int f = length; f < std::min(lastChunkEnd, old); ++f)
                set(f, m_fill);
        }
        m_length = length;
        releaseFrom(chunksFor(length));
        if (m_chunks.size() > chunksFor(length))
            m_chunks.resize(chunksFor(length));
    }

    // A fill element inserted before `pos` (0 .. size()); later frames move up one place.
    void insert(int pos)
    {
        const int old = m_length;
        resize(old + 1);
        for (int f = old; f > pos; --f)
            set(f, at(f - 1));
        set(pos, m_fill);
    }

    // Bytes held by the array, for the memory figures (the set that loaded an arena counts the
    // arena's idle slots).
    size_t allocatedBytes() const
    {
        size_t bytes = m_chunks.capacity() * sizeof(void*);
        for (const Chunk* c : m_chunks)
            if (c)
                bytes += sizeof(Chunk);
        return bytes;
    }

private:
    struct Chunk {
        // The elements are written once, from the fill: a loaded block allocates chunks by the
        // ten thousand, and a fill of zero bytes (the usual default) is a single clear.
        // zeroed: the memory is known to hold zero bytes already (an arena's slot).
        Chunk(const T& fill, bool zeroed)
        {
            if constexpr (std::is_trivially_copyable_v<T>) {
                static constexpr uint8_t kZero[sizeof(T)] = {};
                if (std::memcmp(&fill, kZero, sizeof(T)) == 0) {
                    if (!zeroed)
                        std::memset(static_cast<void*>(elements), 0, sizeof elements);
                    return;
                }
            }
            std::uninitialized_fill_n(elements, kChunkFrames, fill);
        }
        Chunk(const Chunk& other) : mask(other.mask) { std::uninitialized_copy_n(other.elements, kChunkFrames, elements); }
        Chunk& operator=(const Chunk&) = delete;
        ~Chunk() { std::destroy_n(elements, kChunkFrames); }

        union {
            T elements[kChunkFrames];
        };
        std::array<uint64_t, kMaskWords> mask{};
        bool marked(int i) const { return (mask[size_t(i) >> 6] >> (i & 63)) & 1; }
        void mark(int i, bool on)
        {
            const uint64_t bit = uint64_t(1) << (i & 63);
            if (on)
                mask[size_t(i) >> 6] |= bit;
            else
                mask[size_t(i) >> 6] &= ~bit;
        }
    };

    // Kept out of line so that set() and update() inline into a loader's loop.
    [[gnu::noinline]] Chunk* allocate(int frame)
    {
        const size_t c = size_t(frame) >> kChunkShift;
        if (c >= m_chunks.size())
            m_chunks.resize(c + 1, nullptr);
        Chunk*& slot = m_chunks[c];
        void* room = m_arena ? m_arena->take() : nullptr;
        slot = room ? new (room) Chunk(m_fill, true) : new Chunk(m_fill, false);
        return slot;
    }

    void release(Chunk*& chunk)
    {
        if (!chunk)
            return;
        if (m_arena && m_arena->owns(chunk)) {
            chunk->~Chunk();
            m_arena->giveBack(chunk);
        } else {
            delete chunk;
        }
        chunk = nullptr;
    }
    // Releases the chunks from index `first` on (they stay in the list, null).
    void releaseFrom(size_t first)
    {
        for (size_t c = first; c < m_chunks.size(); ++c)
            release(m_chunks[c]);
    }

    Chunk* chunkAt(size_t c) const { return c < m_chunks.size() ? m_chunks[c] : nullptr; }

    // An element some 512 bytes past i (far enough to arrive in time), inside the chunk.
    static constexpr int aheadOf(int i) { return std::min(i + int((512 + sizeof(T) - 1) / sizeof(T)), kChunkFrames - 1); }
    static size_t chunksFor(int length) { return (size_t(length) + kChunkFrames - 1) >> kChunkShift; }

    int m_length = 0;
    T m_fill{};
    std::vector<Chunk*> m_chunks;
    std::shared_ptr<framearray::ChunkArena> m_arena;
};
