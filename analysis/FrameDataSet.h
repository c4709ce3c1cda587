#pragma once
// CFrameDataSet<T>: values kept once per item (a feature, a calibration, a position source) and,
// in mode 1, once per item and frame, with a default element that fills every new slot and a
// short name under which the set is written into section files as one block:
//
//   SS("!SECTION=N!"), int32 header word, int32 mode, int32 items
//   SS("!SECTION=N_SINGLEITEM"), items x {int32 i, element}, SS("?SECTION=N_SINGLEITEM")
//   SS("!SECTION=N_SECONDARYITEM"), items x {int32 i, element}, SS("?SECTION=N_SECONDARYITEM")
//   mode 1 only: SS("!SECTION=N_LIST"), int32 items, int32 F (saved frames), int32 D (saved frames
//     with data), int32 R (records with data); when D > 0: SS("!SECTION=N_ITEMS"),
//     R x {int32 k, int32 i, element}, {-1, -1, default}, SS("?SECTION=N_ITEMS"); SS("?SECTION=N_LIST")
//   SS("?SECTION=N?")
//
// Only elements that differ from the default (by the record's equality rule) are listed; k counts
// saved frames, so a block saved for a range or with a skip reloads renumbered from 0.
//
// Indices below 0 are refused (getters answer the default, setters store nothing); indices above
// the counts are taken as the last one by GetAt. A load that stops part-way keeps what it had read
// and always leaves the counts equal to the arrays' lengths.
#include "analysis/DataSetBlock.h"
#include "analysis/ElementRecords.h"
#include "analysis/FrameArray.h"

#include "core/SectionCandidates.h"
#include "core/SectionLocator.h"

#include "platform/io/BinaryFile.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

template <class T>
class CFrameDataSet {
public:
    static constexpr int kElementBytes = T::kRecordBytes;

    CFrameDataSet() = default;
    CFrameDataSet(const CFrameDataSet& other) { *this = other; }
    virtual ~CFrameDataSet() = default;

    // Copies the name and header word, then Init with the source's counts and default (a source
    // with fewer than 2 frames becomes mode 0) and takes its lists and per-frame elements over.
    CFrameDataSet& operator=(const CFrameDataSet& src);

    // Mode 0: one element per item. Mode 1: one per item and frame; fewer than 2 frames give mode 0.
    void Init(int mode, int frames, int items, const T& def);
    // As Init, but items that existed keep their elements; their per-frame arrays are brought to
    // the new frame count (new frames hold the new default).
    void Resize(int mode, int frames, int items, const T& def);

    T GetAt(int frame, int item) const;
    // Frame 0 writes the item's single entry too (and nothing at all for an item past the list).
    void SetAt(int frame, int item, const T& value);
    // Clamped to 0 .. items - 1; nothing on an empty set.
    void RemoveItem(int item);
    void FillAllFrames(const T& value);
    // Frames first .. end - 1 of item; negative arguments are taken as 0.
    void FillFrameRange(int first, int end, int item, const T& value);
    // A default element inserted at `at` (clamped to 0 .. frames) in every item; none without items.
    void InsertFrame(int at);

    void SetName(const QString& name) { m_strName = name; }
    const QString& GetName() const { return m_strName; }
    int GetItemCount() const { return m_nItems; }
    int GetFrameCount() const { return m_nFrames; }
    int GetMode() const { return m_nMode; }
    int GetHeaderWord() const { return m_nHeaderWord; }
    void SetHeaderWord(int word) { m_nHeaderWord = word; }
    const T& GetDefault() const { return m_Default; }
    // The second list entry of an item (the default unless a file or a copy supplied another).
    T GetSecondaryAt(int item) const;

    // Whether the element differs from the default (mode 1: per frame; else the single entry).
    bool HoldsData(int frame, int item) const;
    // Mode 1: the last frame below `before` whose element satisfies pred; -1 when none. Only
    // elements that differ from the default are looked at.
    template <class Pred>
    int FindLastBefore(int item, int before, Pred pred) const;

    // Mode 1: the per-frame array of item, for loops over every element; null otherwise.
    const FrameArray<T>* ItemFrames(int item) const
    {
        return m_nMode == 1 && item >= 0 && item < int(m_aFrames.size()) ? &m_aFrames[size_t(item)] : nullptr;
    }

    // Appends the block for frames first, first + skip + 1, ... up to last. first and skip below 0
    // are taken as 0 and last beyond the frames as the last frame. File errors throw.
    void Save(BinaryFile* file, int first, int last, int skip) const;
    // Finds the first block of this set's name that reads as one and reads it. Places where the
    // marker's bytes stand without a block behind them (a note's text) are passed over. Answers
    // whether a block was found; without one the set is unchanged. locator: the caller's, else a
    // plain search.
    bool Load(BinaryFile* file, SectionLocator* locator = nullptr);

    // Bytes held in memory, for the memory figures.
    size_t AllocatedBytes() const;

private:
    void bringFramesTo(FrameArray<T>& array, int frames) const;
    bool parseBlock(BinaryFile* file);

    std::vector<FrameArray<T>> m_aFrames;
    std::vector<T> m_aSingle;
    std::vector<T> m_aSecondary;
    int32_t m_nItems = 0;
    int32_t m_nFrames = 0;
    int32_t m_nHeaderWord = 0;
    int32_t m_nMode = -1;
    T m_Default{};
    QString m_strName;
};

#include "analysis/FrameDataSetImpl.h"
