// The data-set block reader over arbitrary bytes, for every element type. The first byte picks the
// type (and the set's name); the rest is the file. Besides not crashing or allocating beyond the
// file's size, the loaded set must have counts that match its arrays, and what it holds must save
// and load back to the same bytes.
#include "analysis/ElementRecords.h"
#include "analysis/FrameDataSet.h"

#include "core/SectionIndex.h"
#include "video/BasicLut.h"

#include "platform/io/BinaryFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

struct Mem {
    explicit Mem(const QByteArray& bytes)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadWrite);
        file.attach(&buffer);
    }
    QBuffer buffer;
    BinaryFile file;
};

template <class T>
QByteArray save(const CFrameDataSet<T>& set)
{
    Mem m({});
    set.Save(&m.file, 0, set.GetFrameCount() - 1, 0);
    return m.buffer.data();
}

template <class T>
void check(const QByteArray& bytes, const char* name, bool indexed)
{
    // Every record decodes and encodes to the bytes it was read from, tag and gaps aside.
    if (bytes.size() >= T::kRecordBytes) {
        T a;
        a.ReadRecord(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        uint8_t once[T::kRecordBytes], twice[T::kRecordBytes];
        a.WriteRecord(once);
        T b;
        b.ReadRecord(once, sizeof once);
        b.WriteRecord(twice);
        if (std::memcmp(once, twice, sizeof once) != 0)
            std::abort();
    }

    CFrameDataSet<T> set;
    set.SetName(QLatin1String(name));
    set.Init(1, 3, 2, T{});
    Mem m(bytes);
    SectionIndex index(&m.file);
    set.Load(&m.file, indexed ? &index : nullptr);
    if (set.GetItemCount() < 0 || set.GetFrameCount() < 0 || (set.GetMode() != 0 && set.GetMode() != 1))
        std::abort();
    for (int i = 0; i < set.GetItemCount(); ++i) {
        const T last = set.GetAt(set.GetFrameCount() - 1, i);
        set.SetAt(set.GetFrameCount() - 1, i, last);
    }
    const QByteArray first = save(set);
    CFrameDataSet<T> again;
    again.SetName(QLatin1String(name));
    Mem m2(first);
    if (!again.Load(&m2.file))
        std::abort();
    if (save(again) != first)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const bool indexed = data[0] & 0x80;
    switch (data[0] & 0x7) {
    case 0: check<CFeaturePoint>(bytes, "FC", indexed); break;
    case 1: check<CFeatureRegion>(bytes, "FR", indexed); break;
    case 2: check<CFeatureDef>(bytes, "FO", indexed); break;
    case 3: check<CCalibrationRecord>(bytes, "CI", indexed); break;
    case 4: check<CFrameLocation>(bytes, "GP", indexed); break;
    case 5: check<CFramePointing>(bytes, "CO", indexed); break;
    case 6: check<CIntPair>(bytes, "IP", indexed); break;
    default: check<CBasicLutParams>(bytes, "BL", indexed); break;
    }
    return 0;
}
