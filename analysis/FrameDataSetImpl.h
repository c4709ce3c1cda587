/*
 * Keeps a value of T per item, either as one element per item (mode 0) or as a FrameArray of
 * frames per item (mode 1), with mode -1 for a set never initialised. Beside both modes sits a
 * second per-item list. In mode 1 the single list mirrors frame 0, because SetAt writes frame 0 to
 * both. Init and Resize set the shape, GetAt, SetAt and the fill and insert methods work inside
 * it, and Save and Load move the set through a marker-delimited binary block. Load changes the set
 * only once a block's header reads sanely, and a fault after that keeps what was read and still
 * reports success.
 */
#pragma once
// Bodies of CFrameDataSet<T>; included by FrameDataSet.h only.

template <class T>
CFrameDataSet<T>& CFrameDataSet<T>::operator=(const CFrameDataSet& src)
{
    if (this == &src)
        return *this;
    m_strName = src.m_strName;
    m_nHeaderWord = src.m_nHeaderWord;
    // Init rebuilds both lists at the default and, in mode 1, fresh arrays, so the copies below
    // only overwrite; a mode 1 source with fewer than two frames ends up as mode 0 here.
    Init(src.m_nMode, src.m_nFrames, src.m_nItems, src.m_Default);
    // A copy of a set never initialised stays so.
    if (src.m_nMode == -1)
        m_nMode = -1;
    // The lists are copied only when the source has both; an item past a source list's size keeps
    // the default.
    if (!src.m_aSingle.empty() && !src.m_aSecondary.empty()) {
        for (int i = 0; i < m_nItems && i < int(src.m_aSingle.size()); ++i)
            m_aSingle[size_t(i)] = src.m_aSingle[size_t(i)];
        for (int i = 0; i < m_nItems && i < int(src.m_aSecondary.size()); ++i)
            m_aSecondary[size_t(i)] = src.m_aSecondary[size_t(i)];
    }
    // Arrays are copied only when this set ended in mode 1 and the source's first array has
    // frames; bringFramesTo then gives each copy the default as fill and this set's frame count.
    if (m_nMode == 1 && !src.m_aFrames.empty() && !src.m_aFrames.front().empty()) {
        for (int i = 0; i < m_nItems && i < int(src.m_aFrames.size()); ++i) {
            m_aFrames[size_t(i)] = src.m_aFrames[size_t(i)];
            bringFramesTo(m_aFrames[size_t(i)], m_nFrames);
        }
    }
    return *this;
}

template <class T>
void CFrameDataSet<T>::Init(int mode, int frames, int items, const T& def)
{
    // A negative count makes an empty set rather than failing.
    items = std::max(items, 0);
    m_nMode = mode;
    m_nFrames = frames;
    m_nItems = items;
    m_Default = def;
    m_aSingle.assign(size_t(items), def);
    m_aSecondary.assign(size_t(items), def);
    // One frame or none is kept as mode 0: Init(1, 1, 3, d) gives three single elements and no
    // arrays. Mode -1 with two or more frames stays -1.
    if (frames < 2)
        m_nMode = 0;
    m_aFrames.clear();
    // Only mode 1 has arrays, one per item, each of frames elements reading as def.
    if (m_nMode == 1) {
        m_aFrames.reserve(size_t(items));
        for (int i = 0; i < items; ++i)
            m_aFrames.emplace_back(frames, def);
    }
}

template <class T>
void CFrameDataSet<T>::bringFramesTo(FrameArray<T>& array, int frames) const
{
    // Compared byte for byte, not with operator==.
    if (!framearray::SameBytes(array.fill(), m_Default)) {
        // The arrays read untouched frames as their fill, which must be the set's default.
        FrameArray<T> refilled(array.size(), m_Default);
        // Each frame's value, old fill included, is carried over by position.
        for (int f = 0; f < array.size(); ++f)
            refilled.set(f, array.at(f));
        array = std::move(refilled);
    }
    // Cuts or pads the array to the set's frame count.
    array.resize(frames);
}

template <class T>
void CFrameDataSet<T>::Resize(int mode, int frames, int items, const T& def)
{
    // An uninitialised set has nothing to keep, so Resize is then just Init.
    if (m_nMode == -1) {
        Init(mode, frames, items, def);
        return;
    }
    items = std::max(items, 0);
    // Items below keep survive: going from 5 items to 3 keeps 3, from 3 to 5 keeps 3 and adds 2 at
    // the default.
    const int keep = std::min(m_nItems, items);
    // Taken before the mode changes; it decides whether arrays are built from the single list or
    // trimmed from the old arrays.
    const bool fromSingle = m_nMode != 1;
    m_nMode = frames < 2 ? 0 : mode;
    m_nFrames = frames;
    m_nItems = items;
    m_Default = def;
    m_aSingle.resize(size_t(items), def);
    m_aSecondary.resize(size_t(items), def);
    // Items past the kept ones hold the new default in both lists.
    for (int i = keep; i < items; ++i) {
        m_aSingle[size_t(i)] = def;
        m_aSecondary[size_t(i)] = def;
    }
    if (m_nMode == 1 && fromSingle) {
        // From one element per item: that element is frame 0's, as the single list mirrors frame
        // 0 in this mode. Arrays left from an earlier time in this mode are stale.
        m_aFrames.clear();
        for (int i = 0; i < keep; ++i) {
            m_aFrames.emplace_back(frames, def);
            // A kept value byte-equal to the default is not set, so the array stays untouched at
            // frame 0.
            if (!framearray::SameBytes(m_aSingle[size_t(i)], def))
                m_aFrames.back().set(0, m_aSingle[size_t(i)]);
        }
    } else if (m_nMode == 1) {
        // Arrays past the kept items are dropped; those kept take the new default as fill and the
        // new frame count.
        m_aFrames.resize(size_t(std::min<int>(int(m_aFrames.size()), keep)));
        for (FrameArray<T>& array : m_aFrames)
            bringFramesTo(array, frames);
    }
    // Either way mode 1 ends with one array per item, new items getting fresh default arrays.
    if (m_nMode == 1) {
        while (int(m_aFrames.size()) < items)
            m_aFrames.emplace_back(frames, def);
    }
}

template <class T>
T CFrameDataSet<T>::GetAt(int frame, int item) const
{
    // Indices too large are clamped, not rejected: with 3 items and 10 frames, GetAt(15, 7) reads
    // item 2 at frame 9. Negative indices read the default.
    if (m_nMode == 1) {
        if (frame < 0 || item < 0 || m_aFrames.empty() || m_nFrames < 1)
            return m_Default;
        const FrameArray<T>& array = m_aFrames[size_t(std::min<int>(item, int(m_aFrames.size()) - 1))];
        if (array.empty())
            return m_Default;
        return array.at(std::min(std::min(frame, m_nFrames - 1), array.size() - 1));
    }
    if (m_nMode == 0) {
        if (frame < 0 || item < 0 || m_aSingle.empty())
            return m_Default;
        // Mode 0 ignores the frame and clamps the item the same way.
        return m_aSingle[size_t(std::min<int>(item, int(m_aSingle.size()) - 1))];
    }
    // An uninitialised set reads T{}, not the set's default.
    return T{};
}

template <class T>
void CFrameDataSet<T>::SetAt(int frame, int item, const T& value)
{
    if (frame < 0 || item < 0)
        return;
    // Frame 0 also goes to the single list, which keeps it mirroring frame 0 in mode 1; an item
    // outside that list drops the whole write, frame arrays included.
    if (frame == 0) {
        if (item >= int(m_aSingle.size()))
            return;
        m_aSingle[size_t(item)] = value;
    }
    // Other frames reach only mode 1 arrays, and only inside both the first array's length and the
    // item's own; anything else is dropped silently.
    if (m_nMode == 1 && !m_aFrames.empty() && !m_aFrames.front().empty() && item < int(m_aFrames.size())
        && frame < m_aFrames.front().size() && frame < m_aFrames[size_t(item)].size())
        m_aFrames[size_t(item)].set(frame, value);
}

template <class T>
T CFrameDataSet<T>::GetSecondaryAt(int item) const
{
    if (item < 0 || item >= int(m_aSecondary.size()))
        return m_Default;
    return m_aSecondary[size_t(item)];
}

template <class T>
void CFrameDataSet<T>::RemoveItem(int item)
{
    // Out-of-range indices are clamped, so RemoveItem(99) on three items removes the last one and
    // a negative index removes the first.
    if (m_nItems <= 0 || m_aSingle.empty())
        return;
    item = std::clamp(item, 0, m_nItems - 1);
    if (m_nMode == 1 && item < int(m_aFrames.size()))
        m_aFrames.erase(m_aFrames.begin() + item);
    if (item < int(m_aSingle.size()))
        m_aSingle.erase(m_aSingle.begin() + item);
    if (item < int(m_aSecondary.size()))
        m_aSecondary.erase(m_aSecondary.begin() + item);
    // The item count follows the single list, which every mode keeps.
    m_nItems = int(m_aSingle.size());
}

template <class T>
void CFrameDataSet<T>::FillAllFrames(const T& value)
{
    // Only the per-frame arrays are filled; the single and secondary lists, frame 0's mirror
    // included, keep their values.
    if (m_nMode != 1 || m_nItems < 1)
        return;
    for (FrameArray<T>& array : m_aFrames)
        array.fillRange(0, array.size(), value);
}

template <class T>
void CFrameDataSet<T>::FillFrameRange(int first, int end, int item, const T& value)
{
    // Negative bounds count as 0; a range past the set's frames is refused whole, while one past
    // the item's own array is cut to it.
    first = std::max(first, 0);
    end = std::max(end, 0);
    item = std::max(item, 0);
    if (m_nMode != 1 || first >= end || end > m_nFrames || item >= m_nItems || item >= int(m_aFrames.size()))
        return;
    FrameArray<T>& array = m_aFrames[size_t(item)];
    array.fillRange(first, std::min(end, array.size()), value);
}

template <class T>
void CFrameDataSet<T>::InsertFrame(int at)
{
    // Without arrays (mode 0 or -1) nothing is inserted and the frame count stays.
    if (m_aFrames.empty())
        return;
    // So -1 inserts at the front and any value past the end appends.
    at = std::clamp(at, 0, m_nFrames);
    for (FrameArray<T>& array : m_aFrames)
        array.insert(std::min(at, array.size()));
    // The frame count is read back from the first array.
    m_nFrames = m_aFrames.front().size();
}

template <class T>
bool CFrameDataSet<T>::HoldsData(int frame, int item) const
{
    if (frame < 0 || item < 0 || item >= m_nItems)
        return false;
    if (m_nMode == 1) {
        if (item >= int(m_aFrames.size()) || frame >= m_aFrames[size_t(item)].size())
            return false;
        // Mode 1 asks the item's array whether that frame holds data.
        return m_aFrames[size_t(item)].holdsData(frame);
    }
    // Mode 0 counts an element as data when it differs from the default by operator==; mode -1
    // holds none.
    return m_nMode == 0 && item < int(m_aSingle.size()) && !(m_aSingle[size_t(item)] == m_Default);
}

template <class T>
template <class Pred>
int CFrameDataSet<T>::FindLastBefore(int item, int before, Pred pred) const
{
    // -1 when the set is not per-frame or the item has no array; otherwise the array's own search
    // result.
    if (m_nMode != 1 || item < 0 || item >= int(m_aFrames.size()))
        return -1;
    return m_aFrames[size_t(item)].findLastBefore(before, pred);
}

template <class T>
void CFrameDataSet<T>::Save(BinaryFile* file, int first, int last, int skip) const
{
    using datasetblock::closeMarker;
    using datasetblock::openMarker;
    const int S = kElementBytes;
    datasetblock::Writer out(file);
    // Block layout: the "!" open marker, header word, mode and item count, the two item lists, in
    // mode 1 the frame list, then the "?" close marker.
    out.string(openMarker(m_strName, "!"));
    out.int32(m_nHeaderWord);
    out.int32(m_nMode);
    out.int32(m_nItems);
    const auto writeList = [&](const char* suffix, const std::vector<T>& list) {
        out.string(openMarker(m_strName, suffix));
        // Every item is written, as the default past a list's size, so each list is exactly items
        // entries of 4 + S bytes.
        for (int i = 0; i < m_nItems; ++i) {
            out.int32(i);
            (i < int(list.size()) ? list[size_t(i)] : m_Default).WriteRecord(out.record(S));
        }
        out.string(closeMarker(m_strName, suffix));
    };
    writeList("_SINGLEITEM", m_aSingle);
    writeList("_SECONDARYITEM", m_aSecondary);

    if (m_nMode == 1) {
        first = std::max(first, 0);
        skip = std::max(skip, 0);
        last = std::min(last, m_nFrames - 1);
        const int64_t step = int64_t(skip) + 1;
        // Saved frames are first, first + step and so on up to last: first 0, last 9, skip 2 gives
        // step 3 and 4 saved frames (0, 3, 6, 9). An empty range saves 0.
        const int saved = last < first ? 0 : int((int64_t(last) - first) / step + 1);

        // The list header counts the records, so they are gone through twice: counted, then
        // written as they are encoded. Both passes go a chunk of source frames at a time and only
        // look at elements whose data bit is set.
        using Array = FrameArray<T>;
        using Mask = std::array<uint64_t, Array::kMaskWords>;
        constexpr int kChunk = Array::kChunkFrames;
        const int items = std::min<int>(m_nItems, int(m_aFrames.size()));
        std::vector<typename Array::ChunkView> views{size_t(items)};
        // Past the last chunk any item wrote there is nothing to look at, however many frames.
        int reach = 0;
        for (int i = 0; i < items; ++i)
            reach = std::max(reach, m_aFrames[size_t(i)].chunkCount());
        // fn(c, withData) for each chunk c holding a saved frame with data; withData has a bit for
        // each such frame, views the items' chunks (null where an item has none).
        const auto forEachChunk = [&](auto fn) {
            if (saved == 0)
                return;
            // Source frame of the last saved one; chunks past it or past reach are never visited.
            const int64_t lastSaved = first + int64_t(saved - 1) * step;
            const int lastChunk = int(std::min<int64_t>(lastSaved / kChunk, int64_t(reach) - 1));
            for (int c = first / kChunk; c <= lastChunk; ++c) {
                bool any = false;
                for (int i = 0; i < items; ++i) {
                    const Array& a = m_aFrames[size_t(i)];
                    // An item without this chunk gets an empty view, whose null mask makes it
                    // skipped.
                    views[size_t(i)] = c < a.chunkCount() ? a.chunk(c) : typename Array::ChunkView{};
                    any = any || views[size_t(i)].mask;
                }
                // A chunk where no item has data is passed over before any mask is built.
                if (!any)
                    continue;
                const int64_t start = int64_t(c) * kChunk;
                const int64_t end = std::min<int64_t>(start + kChunk, lastSaved + 1);
                Mask withData{};
                // Starts at the first saved frame not before the chunk: with first 0 and step 3, a
                // chunk starting at 100 would begin at 102.
                for (int64_t f = start <= first ? first : first + (start - first + step - 1) / step * step; f < end;
                     f += step)
                    withData[size_t(f - start) >> 6] |= uint64_t(1) << ((f - start) & 63);
                // The OR of all items' data bits: a saved frame is kept only if some item has data
                // there.
                Mask anyItem{};
                for (const auto& v : views)
                    if (v.mask)
                        for (size_t w = 0; w < anyItem.size(); ++w)
                            anyItem[w] |= v.mask[w];
                bool some = false;
                for (size_t w = 0; w < withData.size(); ++w) {
                    withData[w] &= anyItem[w];
                    some = some || withData[w];
                }
                if (some)
                    fn(c, withData);
            }
        };

        // First pass: frames with data are the set bits of withData, and records are the bits each
        // item's mask shares with it.
        int32_t framesWithData = 0;
        int32_t recordCount = 0;
        forEachChunk([&](int, const Mask& withData) {
            for (size_t w = 0; w < withData.size(); ++w) {
                framesWithData += std::popcount(withData[w]);
                for (const auto& v : views)
                    if (v.mask)
                        recordCount += std::popcount(v.mask[w] & withData[w]);
            }
        });

        // List header: items, saved frames, saved frames with data and records; the "_ITEMS"
        // section follows only when some frame has data.
        out.string(openMarker(m_strName, "_LIST"));
        out.int32(m_nItems);
        out.int32(saved);
        out.int32(framesWithData);
        out.int32(recordCount);
        if (framesWithData > 0) {
            out.string(openMarker(m_strName, "_ITEMS"));
            // Records in saved-frame order, items in order within a frame.
            forEachChunk([&](int c, const Mask& withData) {
                for (size_t w = 0; w < withData.size(); ++w)
                    for (uint64_t bits = withData[w]; bits; bits &= bits - 1) {
                        const int b = int(w << 6) + std::countr_zero(bits);
                        // k is the saved-frame index, not the source frame: with first 0 and step
                        // 3, source frame 9 is written as 3.
                        const uint32_t k = uint32_t((int64_t(c) * kChunk + b - first) / step);
                        for (int i = 0; i < items; ++i) {
                            const auto& v = views[size_t(i)];
                            if (!v.mask || !v.marked(b))
                                continue;
                            v.prefetchAfter(b);
                            // Each record is 8 + S bytes: k, the item index, then the element.
                            uint8_t* record = out.room(size_t(8 + S));
                            recordbytes::put32(record, 0, k);
                            recordbytes::put32(record, 4, uint32_t(i));
                            v.elements[b].WriteRecord(record + 8);
                        }
                    }
            });
            // A record of -1, -1 and the default element ends the item list.
            out.int32(-1);
            out.int32(-1);
            m_Default.WriteRecord(out.record(S));
            out.string(closeMarker(m_strName, "_ITEMS"));
        }
        out.string(closeMarker(m_strName, "_LIST"));
    }
    out.string(closeMarker(m_strName, "?"));
    out.finish();
}

template <class T>
bool CFrameDataSet<T>::Load(BinaryFile* file, SectionLocator* locator)
{
    SectionLocator plain;
    // Without a locator a local one serves this search only.
    SectionLocator& where = locator ? *locator : plain;
    SectionCandidates places(file, where, datasetblock::openMarker(m_strName, "!"));
    // Each place where the open marker is found is tried in turn; the first that parses wins, and
    // a set with none left untouched gives false.
    while (places.next())
        if (parseBlock(file))
            return true;
    return false;
}

template <class T>
bool CFrameDataSet<T>::parseBlock(BinaryFile* file)
{
    using datasetblock::closeMarker;
    using datasetblock::openMarker;
    using datasetblock::trace;
    const int S = kElementBytes;
    datasetblock::Reader in(file);

    // A place counts as this set's block once its header reads sanely and the first list opens.
    int32_t header = 0, mode = 0, items = 0;
    if (!in.expect(openMarker(m_strName, "!")) || !in.int32(header) || !in.int32(mode) || !in.int32(items))
        return false;
    // Both item lists must fit in the bytes left at 4 + S bytes per item: were S 12, 10 items need
    // 320 bytes.
    if ((mode != 0 && mode != 1) || items < 0 || int64_t(items) * 2 * (4 + S) > in.remaining()) {
        trace(m_strName, "bad block header");
        return false;
    }
    // Failing here still gives false with nothing changed, so Load tries the next place.
    if (!in.expect(openMarker(m_strName, "_SINGLEITEM")))
        return false;

    // From here on what was read stays; the tail below brings the arrays into line.
    const int oldFrames = m_nFrames;
    m_nHeaderWord = header;
    m_nMode = mode;
    m_nItems = items;
    m_aSingle.assign(size_t(items), m_Default);
    m_aSecondary.assign(size_t(items), m_Default);
    m_aFrames.clear();
    // In mode 1 the previous frame count stands until the list header gives the real one, so a
    // block cut short before it still leaves arrays of a known length.
    m_nFrames = mode == 1 ? std::max(oldFrames, 1) : 1;
    const auto buildFrames = [&] {
        if (m_nMode != 1)
            return;
        m_aFrames.clear();
        m_aFrames.reserve(size_t(m_nItems));
        for (int i = 0; i < m_nItems; ++i)
            m_aFrames.emplace_back(m_nFrames, m_Default);
    };
    // Arrays too large in total fall back to one frame each.
    if (mode == 1 && int64_t(items) * m_nFrames > datasetblock::kMaxElements)
        m_nFrames = 1;

    const auto readList = [&](const char* suffix, std::vector<T>& list, bool opened) {
        if (!opened && !in.expect(openMarker(m_strName, suffix)))
            return false;
        QByteArray bytes;
        // Each entry is a 4-byte index, skipped, then the element, so entries are taken by
        // position.
        if (!in.bytes(int64_t(items) * (4 + S), bytes))
            return false;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
        for (int i = 0; i < items; ++i)
            list[size_t(i)].ReadRecord(p + size_t(i) * (4 + S) + 4, size_t(S));
        return in.expect(closeMarker(m_strName, suffix));
    };
    // A list that breaks off keeps the items read so far, with defaults for the rest, and still
    // counts as loaded.
    if (!readList("_SINGLEITEM", m_aSingle, true) || !readList("_SECONDARYITEM", m_aSecondary, false)) {
        trace(m_strName, "list stopped");
        buildFrames();
        return true;
    }
    // Mode 0 has no frame list.
    if (mode != 1)
        return true;

    int32_t listItems = 0, frames = 0, withData = 0, records = 0;
    // The saved-frame count becomes the frame count; the records must fit in what is left at 8 + S
    // bytes each.
    if (!in.expect(openMarker(m_strName, "_LIST")) || !in.int32(listItems) || !in.int32(frames)
        || !in.int32(withData) || !in.int32(records) || frames < 0
        || int64_t(items) * frames > datasetblock::kMaxElements || records < 0
        || int64_t(records) * (8 + S) > in.remaining()) {
        trace(m_strName, "bad list header");
        buildFrames();
        return true;
    }
    // Frames are now saved-frame indices: a block saved with step 3 loads with its frames packed
    // together.
    m_nFrames = frames;
    buildFrames();
    // A block whose every element is the default has no item list at all.
    if (records == 0)
        return true;
    if (!in.expect(openMarker(m_strName, "_ITEMS"))) {
        trace(m_strName, "item list missing");
        return true;
    }
    // The chunks the records can create come from one block of memory, sized by whichever is
    // fewer: the records (already held against the bytes left) or the arrays' chunks. What the
    // records leave untaken goes back once they are read.
    constexpr size_t kChunk = FrameArray<T>::kChunkFrames;
    const size_t room = std::min(size_t(records), size_t(m_nItems) * ((size_t(m_nFrames) + kChunk - 1) / kChunk));
    // Were chunks 100 frames, 2 items and 1000 frames allow 20 chunks, so 500 records get 20 slots
    // and 7 records get 7.
    const std::shared_ptr<framearray::ChunkArena> arena = framearray::ChunkArena::create(FrameArray<T>::chunkBytes(), room);
    if (arena)
        for (FrameArray<T>& array : m_aFrames)
            array.useArena(arena);
    // Trim runs on every return below, early ones included, giving back the slots no record took.
    struct Trim {
        framearray::ChunkArena* arena;
        ~Trim()
        {
            if (arena)
                arena->trim();
        }
    } const trim{arena.get()};
    // Read in pieces of some 128 KB and decoded straight into the arrays: a long video's block is
    // hundreds of megabytes.
    constexpr int kRecordSize = 8 + kElementBytes;
    // At least one record per piece, however large the element.
    constexpr int kPieceRecords = std::max(1, (128 << 10) / kRecordSize);
    std::vector<uint8_t> piece(size_t(kPieceRecords) * kRecordSize);
    for (int r = 0; r < records;) {
        const int count = std::min(kPieceRecords, records - r);
        // A short read ends the load, keeping the records read so far.
        if (!in.bytes(int64_t(count) * kRecordSize, piece.data()))
            return true;
        const uint8_t* p = piece.data();
        for (const int end = r + count; r < end; ++r, p += kRecordSize) {
            const int32_t k = int32_t(recordbytes::get32(p, 0));
            const int32_t i = int32_t(recordbytes::get32(p, 4));
            // A record outside the frames or items stops the load there, and earlier records stay.
            if (k < 0 || i < 0 || k >= m_nFrames || i >= m_nItems) {
                trace(m_strName, "bad item record");
                return true;
            }
            // Each element starts from the default before its record is read in, so a later record
            // for the same frame and item replaces an earlier one.
            m_aFrames[size_t(i)].update(k, [&](T& element) {
                element = m_Default;
                element.ReadRecord(p + 8, size_t(S));
            });
        }
    }
    return true;
}

template <class T>
size_t CFrameDataSet<T>::AllocatedBytes() const
{
    size_t bytes = sizeof(*this) + (m_aSingle.capacity() + m_aSecondary.capacity()) * sizeof(T)
                   + m_aFrames.capacity() * sizeof(FrameArray<T>);
    // Slots of a load's arena given back while others are still used stay held.
    std::vector<const framearray::ChunkArena*> arenas;
    for (const FrameArray<T>& a : m_aFrames) {
        bytes += a.allocatedBytes();
        // Arrays can share an arena, and this list makes each arena's idle bytes count once.
        if (a.arena() && std::find(arenas.begin(), arenas.end(), a.arena()) == arenas.end()) {
            arenas.push_back(a.arena());
            bytes += a.arena()->idleBytes();
        }
    }
    return bytes;
}
