/*
 * Serialises the .cfg record of recording parameters to bytes and back, reads it from a path or an
 * open device, and writes it through a QSaveFile. It also derives the record and path a decimated
 * save writes. toBytes and load walk the same name-then-twelve-integers sequence, so the two lists
 * must change together. The readers turn a FileError thrown by the archive reads into false, the
 * same answer as a read that reports failure.
 */
#include "video/CfgFile.h"

#include "platform/framework/Prompt.h"
#include "platform/io/BinaryFile.h"
#include "core/PathHelpers.h"
#include "video/ArchiveValues.h"
#include "platform/io/FileSync.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace {

// Keeps the 64-bit save arithmetic inside int32 range, so 3000000000 becomes 2147483647 and a
// large negative value becomes INT32_MIN.
int32_t saturate(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

} // namespace

QByteArray CCfgFileInfo::toBytes() const
{
    QByteArray out;
    archive::appendString(out, FileName);
    // This order is the file layout and must match load's pointer list field for field.
    for (int32_t v : {FrameRate, TriggerPosition, ZeroFrame, ExposureNs, BurstFrames, CameraSetting1,
                      BurstOffset, LevelRecording, Decimation, CameraSetting2, CameraSetting3,
                      CameraSetting4})
        archive::appendInt32(out, v);
    return out;
}

bool CCfgFileInfo::load(BinaryFile& file)
{
    if (!archive::readString(file, FileName))
        return false;
    // Pointers let one loop fill every member; the loop stops at the first failed read, so the
    // fields after it keep their previous values.
    for (int32_t* field : {&FrameRate, &TriggerPosition, &ZeroFrame, &ExposureNs, &BurstFrames,
                           &CameraSetting1, &BurstOffset, &LevelRecording, &Decimation,
                           &CameraSetting2, &CameraSetting3, &CameraSetting4})
        if (!archive::readInt32(file, *field))
            return false;
    return true;
}

bool ReadSequenceConfigFile(QIODevice* device, CCfgFileInfo& record)
{
    if (!device || !device->isOpen())
        return false;
    BinaryFile file;
    file.attach(device);
    // The archive reads can throw FileError as well as return false, and both end up as false
    // here.
    try {
        return record.load(file);
    } catch (const FileError&) {
        return false;
    }
}

bool ReadSequenceConfigFile(const QString& path, CCfgFileInfo& record)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return ReadSequenceConfigFile(&f, record);
}

bool WriteSequenceConfigFile(const QString& path, const CCfgFileInfo& record, bool reportFailure)
{
    const QByteArray bytes = record.toBytes();
    QSaveFile f(path);
    // Short-circuit order: nothing is written unless open succeeds, and a short write never
    // reaches commitWhole, so the QSaveFile is not committed.
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && filesync::commitWhole(f);
    if (!ok && reportFailure)
        fw::prompt().warn(QStringLiteral("Could not save configuration file."), QStringLiteral("Write Error"));
    return ok;
}

CCfgFileInfo MakeSaveConfig(const CCfgFileInfo& view, const QString& name, const QString& baseTitle,
                            int32_t first, int32_t skip, int32_t burstOffset)
{
    // A negative skip counts as 0, so step is at least 1 and the divisions below never divide by
    // zero. 64-bit keeps INT32_MAX + 1 from overflowing.
    const int64_t step = int64_t(std::max(skip, 0)) + 1;
    CCfgFileInfo r;
    r.FileName = name.isEmpty() ? baseTitle : GetFileNameFromPath(name);
    // With ZeroFrame 100, first 10 and skip 2, step is 3 and (100 - 10) / 3 = 30. A first frame
    // past the zero frame gives a negative result.
    r.ZeroFrame = saturate((int64_t(view.ZeroFrame) - first) / step);
    r.TriggerPosition = view.TriggerPosition;
    // A rate of 1000 with skip 3 gives 1000 / 4 = 250.
    r.FrameRate = saturate(view.FrameRate / step);
    r.ExposureNs = view.ExposureNs;
    r.BurstFrames = view.BurstFrames;
    r.BurstOffset = burstOffset;
    r.CameraSetting1 = view.CameraSetting1;
    r.CameraSetting2 = view.CameraSetting2;
    r.CameraSetting3 = view.CameraSetting3;
    r.CameraSetting4 = view.CameraSetting4;
    r.LevelRecording = view.LevelRecording;
    // A video opened without a record carries Decimation 0; every stored frame still stands for
    // at least one recorded frame, so the count of a decimated save must not collapse to 0.
    r.Decimation = saturate(int64_t(std::max(view.Decimation, 1)) * step);
    return r;
}

QString SaveConfigPath(const QString& name, const QString& documentPath)
{
    return ChangeFileExtension(name.isEmpty() ? documentPath : name, QStringLiteral("cfg"));
}
