#pragma once
// The per-frame array of one item of a data set. A long video's point and region sets hold
// 64 features x every frame, nearly all of them empty, so the array is kept in chunks of
// kChunkFrames: a chunk nobody wrote to is not allocated and reads as the fill element. Each chunk
// keeps a bit per frame saying whether its element differs from the fill (by the record's equality
// rule), so writers and searches skip untouched stretches without looking at elements.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace framearray {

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
    FrameArray(FrameArray&&) noexcept = default;
    FrameArray& operator=(FrameArray&&) noexcept = default;
    FrameArray& operator=(const FrameArray& other)
    {
        if (this == &other)
            return *this;
        m_length = other.m_length;
        m_fill = other.m_fill;
        m_chunks.clear();
        m_chunks.resize(other.m_chunks.size());
        for (size_t c = 0; c < other.m_chunks.size(); ++c)
            if (other.m_chunks[c])
                m_chunks[c] = std::make_unique<Chunk>(*other.m_chunks[c]);
        return *this;
    }

    // Every element becomes fill; nothing stays allocated.
    void reset(int length, const T& fill)
    {
        m_length = std::max(length, 0);
        m_fill = fill;
        m_chunks.clear();
        m_chunks.resize(chunksFor(m_length));
    }

    int size() const { return m_length; }
    bool empty() const { return m_length == 0; }
    const T& fill() const { return m_fill; }

    // Callers keep frame inside 0 .. size() - 1.
    const T& at(int frame) const
    {
        const Chunk* c = m_chunks[size_t(frame) >> kChunkShift].get();
        return c ? c->elements[frame & (kChunkFrames - 1)] : m_fill;
    }

    void set(int frame, const T& value)
    {
        Chunk* chunk = m_chunks[size_t(frame) >> kChunkShift].get();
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
    void update(int frame, Write write)
    {
        Chunk* chunk = m_chunks[size_t(frame) >> kChunkShift].get();
        const bool fresh = !chunk;
        if (fresh)
            chunk = allocate(frame);
        const int i = frame & (kChunkFrames - 1);
        T& element = chunk->elements[i];
        write(element);
        const bool differs = !(element == m_fill);
        chunk->mark(i, differs);
        // As set(): a chunk is only kept for an element whose bytes differ from the fill.
        if (fresh && !differs && framearray::SameBytes(element, m_fill))
            m_chunks[size_t(frame) >> kChunkShift].reset();
    }

    // The elements and data bits of frames c * kChunkFrames ..: both null for a chunk never written
    // (all fill). For loops over many items at once; bits past size() are never set.
    struct ChunkView {
        const T* elements = nullptr;
        const uint64_t* mask = nullptr;
        bool marked(int i) const { return (mask[size_t(i) >> 6] >> (i & 63)) & 1; }
    };
    int chunkCount() const { return int(m_chunks.size()); }
    ChunkView chunk(int c) const
    {
        const Chunk* p = m_chunks[size_t(c)].get();
        return p ? ChunkView{p->elements, p->mask.data()} : ChunkView{};
    }

    // Whether the element at frame differs from the fill by the record's equality rule.
    bool holdsData(int frame) const
    {
        const Chunk* c = m_chunks[size_t(frame) >> kChunkShift].get();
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
                    m_chunks[size_t(c)].reset();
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
            const Chunk* chunk = m_chunks[size_t(c)].get();
            if (!chunk) {
                f = (c << kChunkShift) - 1;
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
            const Chunk* chunk = m_chunks[c].get();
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

    // Bytes held by the array, for the memory figures.
    size_t allocatedBytes() const
    {
        size_t bytes = m_chunks.capacity() * sizeof(void*);
        for (const auto& c : m_chunks)
            if (c)
                bytes += sizeof(Chunk);
        return bytes;
    }

private:
    struct Chunk {
        // The elements are written once, from the fill: a loaded block allocates chunks by the
        // ten thousand, and a fill of zero bytes (the usual default) is a single clear.
        explicit Chunk(const T& fill)
        {
            if constexpr (std::is_trivially_copyable_v<T>) {
                static constexpr uint8_t kZero[sizeof(T)] = {};
                if (std::memcmp(&fill, kZero, sizeof(T)) == 0) {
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
        std::unique_ptr<Chunk>& slot = m_chunks[size_t(frame) >> kChunkShift];
        slot = std::make_unique<Chunk>(m_fill);
        return slot.get();
    }

    static size_t chunksFor(int length) { return (size_t(length) + kChunkFrames - 1) >> kChunkShift; }

    int m_length = 0;
    T m_fill{};
    std::vector<std::unique_ptr<Chunk>> m_chunks;
};
