/*
 * Reads the parts of a zip archive held in an already open QIODevice by giving minizip a table of
 * file callbacks that work on the device rather than on a file name. The constructor fills that
 * table and opens the archive; names, contains and read all go through the one minizip handle and
 * move its current entry. read checks the entry's flags, method and declared size before
 * inflating, then checks the cap again on each chunk it inflates. The destructor closes the
 * minizip handle but leaves the device open for its owner.
 */
#include "platform/workbook/ZipArchive.h"

#include "platform/workbook/WorkbookLibraries.h"

#include <QIODevice>

#include <algorithm>

namespace wb {

namespace {

// Only once the constructor has seen the library loaded (m_zip is then set).
const MinizipLibrary& mz() { return *minizipLibrary(nullptr); }

// minizip's file functions over a QIODevice. The device is the "stream"; it stays open after
// minizip closes it.
voidpf openDevice(voidpf opaque, const void*, int mode)
{
    auto* dev = static_cast<QIODevice*>(opaque);
    // A sequential device cannot serve seekDevice, and writeDevice writes nothing, so such devices
    // are refused here; the null return makes unzOpen2_64 fail and m_zip stays null.
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) || !dev->isReadable() || dev->isSequential())
        return nullptr;
    return dev;
}

uLong readDevice(voidpf, voidpf stream, void* buf, uLong size)
{
    const qint64 n = static_cast<QIODevice*>(stream)->read(static_cast<char*>(buf), qint64(size));
    // A device error reads as zero bytes, which minizip treats as a short read.
    return n < 0 ? 0 : uLong(n);
}

// Zero reports every write as failed; the archive is only ever read.
uLong writeDevice(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tellDevice(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<QIODevice*>(stream)->pos());
}

long seekDevice(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* dev = static_cast<QIODevice*>(stream);
    const qint64 size = dev->size();
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = dev->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    // Offsets come from the file; refuse anything outside it instead of letting the device warn.
    if (offset > ZPOS64_T(size))
        return -1;
    const qint64 target = base + qint64(offset);
    // For example, with a 1000-byte device, SEEK_CUR from position 900 with offset 200 gives a
    // target of 1100, which is refused.
    if (target < 0 || target > size)
        return -1;
    return dev->seek(target) ? 0 : -1;
}

// Closing leaves the device open for its owner, and no error state is kept.
int closeDevice(voidpf, voidpf) { return 0; }

int errorDevice(voidpf, voidpf) { return 0; }

} // namespace

ZipArchive::ZipArchive(QIODevice* device) : m_device(device)
{
    if (!device || !device->isOpen() || !minizipLibrary(nullptr))
        return;
    zlib_filefunc64_def io{};
    io.zopen64_file = openDevice;
    io.zread_file = readDevice;
    io.zwrite_file = writeDevice;
    io.ztell64_file = tellDevice;
    io.zseek64_file = seekDevice;
    io.zclose_file = closeDevice;
    io.zerror_file = errorDevice;
    io.opaque = device;
    // The name is empty because openDevice ignores it and hands back the device from io.opaque.
    m_zip = mz().unzOpen2_64("", &io);
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        mz().unzClose(m_zip);
}

bool ZipArchive::contains(const QString& name) const
{
    // The 2 asks minizip to compare names without regard to case.
    return m_zip && mz().unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK;
}

QStringList ZipArchive::names() const
{
    QStringList out;
    if (!m_zip)
        return out;
    for (int at = mz().unzGoToFirstFile(m_zip); at == UNZ_OK; at = mz().unzGoToNextFile(m_zip)) {
        char name[1024];
        unz_file_info64 info{};
        // An entry whose information cannot be read ends the listing, so the names gathered so far
        // are returned.
        if (mz().unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        out << QString::fromUtf8(name);
    }
    return out;
}

ZipArchive::Status ZipArchive::read(const QString& name, int64_t maxBytes, QByteArray& out) const
{
    out.clear();
    if (!m_zip)
        return Status::Damaged;
    if (mz().unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK)
        return Status::Missing;
    unz_file_info64 info{};
    if (mz().unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return Status::Damaged;
    // Bit 0 of the general flag marks an encrypted entry; only stored (0) and deflated entries are
    // inflated.
    if ((info.flag & 1) != 0 || (info.compression_method != 0 && info.compression_method != Z_DEFLATED))
        return Status::Damaged;
    if (info.uncompressed_size > uint64_t(maxBytes))
        return Status::TooLarge;
    if (mz().unzOpenCurrentFile(m_zip) != UNZ_OK)
        return Status::Damaged;

    // The declared size is only a hint, and a small one: the header may lie.
    out.reserve(qsizetype(std::min<ZPOS64_T>(info.uncompressed_size, 4u << 20)));
    char chunk[64 * 1024];
    Status status = Status::Ok;
    for (;;) {
        const int n = mz().unzReadCurrentFile(m_zip, chunk, sizeof chunk);
        if (n < 0) {
            status = Status::Damaged;
            break;
        }
        if (n == 0)
            break;
        // The running total is checked before appending: with maxBytes 100000, 90000 bytes already
        // held and a chunk of 20000, the result is TooLarge.
        if (out.size() + n > maxBytes) {
            status = Status::TooLarge;
            break;
        }
        out.append(chunk, n);
    }
    // Reports a CRC mismatch once the whole part was read.
    const int closed = mz().unzCloseCurrentFile(m_zip);
    // An error found while reading wins over the close result; any failure empties out, so callers
    // never get part of an entry.
    if (status == Status::Ok && closed != UNZ_OK)
        status = Status::Damaged;
    if (status != Status::Ok)
        out.clear();
    return status;
}

} // namespace wb
