/*
 * Serves frames of an image sequence by resolving each frame number to a file through the frame
 * map and reading that file's format and pixels with one SequenceFrameReader. m_readerFile lets
 * the reader that one call opened serve the next call on the same file exactly once: ReadFormat
 * then Read, or a size query then the pixel read, cost one open. readFrame refuses files whose
 * size or depth differs from the first picture. It records a failure text and reason for the view
 * instead of showing anything, and draws a label onto the pixels when the frame is missing or
 * labels are on.
 */
#include "video/SequenceStreamBase.h"

#include "video/FrameLabel.h"
#include "video/SequenceFrameReader.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace avi;

HRESULT SequenceStreamBase::Info(AVISTREAMINFO* info, int32_t size) { return sequenceInfo(info, size); }

bool SequenceStreamBase::fileForFrame(int32_t frame, int& file, bool& missing) const
{
    // A map entry outside the name table counts as unresolved, so m_names[file] is never indexed
    // out of range.
    return m_map.resolve(frame, m_dropMissing, file, missing) && file >= 0 && file < m_names.size();
}

bool SequenceStreamBase::sequenceLength(int32_t& length) const
{
    const int64_t frames = m_map.length(m_dropMissing);
    if (frames <= 0 || frames > int64_t(INT32_MAX) - 1)
        return false;
    length = int32_t(frames);
    return true;
}

int32_t SequenceStreamBase::FindSample(int32_t position, int32_t flags)
{
    // Only format searches are answered here; every frame carries its own format, so each position
    // is its own format sample. With 10 frames, FIND_NEXT from -3 gives 0, from 12 gives -1, and a
    // backward search from 15 gives 9.
    if ((flags & FIND_TYPE) != FIND_FORMAT)
        return StreamBase::FindSample(position, flags);
    const int32_t last = length() - 1;
    if (last < 0)
        return -1;
    if (flags & FIND_FROM_START)
        return 0;
    if ((flags & FIND_DIR) == FIND_NEXT)
        return position <= last ? std::max(position, 0) : -1;
    return position >= 0 ? std::min(position, last) : -1;
}

HRESULT SequenceStreamBase::ReadFormat(int32_t position, void* format, int32_t* size)
{
    if (!size)
        return AVIERR_BADPARAM;
    int file = -1;
    bool missing = false;
    if (checkPosition(position) != AVIERR_OK || !fileForFrame(position, file, missing))
        return AVIERR_BADPARAM;
    const HRESULT hr = openReader(file);
    if (hr != AVIERR_OK)
        return hr;
    return m_reader.putFormat(format, size);
}

void SequenceStreamBase::takeFirstPicture(const BitmapInfoHeader& first)
{
    m_firstWidth = first.biWidth;
    m_firstHeight = std::abs(first.biHeight);
    m_firstBitCount = first.biBitCount;
}

HRESULT SequenceStreamBase::openReader(int file)
{
    // A reader held open for this file is used and released in the same step, so a third call on
    // the same file opens it again rather than trusting an old read.
    if (m_readerFile == file) {
        m_readerFile = -1;
        return AVIERR_OK;
    }
    const HRESULT hr = m_reader.open(m_names[file]);
    m_readerFile = hr == AVIERR_OK ? file : -1;
    return hr;
}

HRESULT SequenceStreamBase::Read(int32_t start, int32_t, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                                 int32_t* samplesRead)
{
    return readFrame(start, buffer, bufferSize, bytesRead, samplesRead, nullptr);
}

HRESULT SequenceStreamBase::ReadStoredOrder(int32_t start, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                                            bool* topDown)
{
    if (!buffer || !topDown)
        return AVIERR_BADPARAM;
    return readFrame(start, buffer, bufferSize, bytesRead, nullptr, topDown);
}

HRESULT SequenceStreamBase::ReadStoredOrderAs(int32_t start, const void* format, int32_t formatSize, void* buffer,
                                              int32_t bufferSize, int32_t* bytesRead, bool* topDown)
{
    if (!format || formatSize <= 0 || !buffer || bufferSize <= 0 || !topDown)
        return AVIERR_BADPARAM;
    int file = -1;
    bool missing = false;
    if (checkPosition(start) != AVIERR_OK || !fileForFrame(start, file, missing))
        return AVIERR_BADPARAM;
    // A file the reader already holds is not opened again here. A fresh open passes the caller's
    // buffer as the landing place, and since m_readerFile is then set, readFrame's openReader
    // reuses this open.
    if (m_readerFile != file) {
        // The pixels of a file laid out as the one before may land in buffer with its format.
        const HRESULT hr = m_reader.open(m_names[file], buffer, bufferSize);
        m_readerFile = hr == AVIERR_OK ? file : -1;
        if (hr != AVIERR_OK)
            return hr;
    }
    // Another format: the reader stays open for the caller's ReadFormat and Read.
    int32_t size = formatSize;
    // The caller's format must match this file's byte for byte, with the same size and the same
    // header and colour table, or the pixels would be read under the wrong layout.
    m_formatCheck.resize(size_t(formatSize));
    if (m_reader.formatBytes() != formatSize || m_reader.putFormat(m_formatCheck.data(), &size) != AVIERR_OK
        || std::memcmp(m_formatCheck.data(), format, size_t(formatSize)) != 0) {
        // The landing buffer is released while m_readerFile stays set, so the caller's following
        // ReadFormat and Read reuse this open.
        m_reader.dropLanding();
        return AVIERR_BADFORMAT;
    }
    return readFrame(start, buffer, bufferSize, bytesRead, nullptr, topDown);
}

HRESULT SequenceStreamBase::readFrame(int32_t start, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                                      int32_t* samplesRead, bool* topDown)
{
    // topDown is in-out: on entry it asks for top-down rows, and on return it tells which order
    // came. It is cleared first so every early failure reports bottom-up.
    const bool wantTopDown = topDown && *topDown;
    if (topDown)
        *topDown = false;
    int file = -1;
    bool missing = false;
    if (checkPosition(start) != AVIERR_OK || !fileForFrame(start, file, missing))
        return AVIERR_BADPARAM;
    HRESULT hr = openReader(file);
    if (hr != AVIERR_OK)
        return hr;
    SequenceFrameReader& reader = m_reader;
    const BitmapInfoHeader& picture = reader.header();
    // A TIFF depth the reader does not show at all is the reader's to say.
    const auto readerRefuses = [&] {
        return SequenceFileKindOf(m_names[file]) == SequenceFileKind::Tiff && picture.biBitCount != 8
               && picture.biBitCount != 24 && picture.biBitCount != 32;
    };
    // Heights compare by absolute value, because the sign only gives the row order.
    if (picture.biWidth != m_firstWidth || std::abs(picture.biHeight) != m_firstHeight
        || (picture.biBitCount != m_firstBitCount && !readerRefuses())) {
        // Laid out as the first file's, its pixels would show as noise.
        m_failureText = QStringLiteral("%1\nIts image is %2 x %3 pixels at %4 bits per pixel; the sequence's first "
                                       "image is %5 x %6 at %7.")
                            .arg(QFileInfo(m_names[file]).fileName())
                            .arg(picture.biWidth)
                            .arg(std::abs(picture.biHeight))
                            .arg(picture.biBitCount)
                            .arg(m_firstWidth)
                            .arg(m_firstHeight)
                            .arg(m_firstBitCount);
        m_failureReason = m_failureText;
        // The reader is let go, so the next call on this file reopens it.
        m_readerFile = -1;
        return AVIERR_BADFORMAT;
    }
    const int64_t frameBytes = reader.imageBytes();
    bool fill = false;
    hr = checkBuffer(frameBytes, buffer, bufferSize, fill);
    if (hr != AVIERR_OK)
        return hr;
    if (!fill) {
        // After a size query the reader is kept for the following pixel read.
        // SequenceFirstFrameProblem relies on this: its two Reads of frame 0 open the file once.
        m_readerFile = file;  // a size asked for first: the pixels follow
    } else {
        bool order = wantTopDown;
        hr = reader.readPixels(buffer, bufferSize, topDown ? &order : nullptr);
        if (topDown)
            *topDown = order;
        if (hr != AVIERR_OK) {
            // The reason is kept for any read failure, but the view's text is set only for an
            // unhandled depth. trimmed() drops the trailing newline when the reason is empty.
            m_failureReason = reader.unhandledReason();
            // The user is told which file of the sequence stopped the playback, and why.
            m_failureText = reader.unhandledFormat()
                                ? QStringLiteral("%1\n\n%2\n%3")
                                      .arg(QString::fromLatin1(kUnhandledImageFormatText),
                                           QFileInfo(m_names[file]).fileName(), m_failureReason)
                                      .trimmed()
                                : QString();
            return hr;
        }
        m_failureText.clear();
        m_failureReason.clear();
        const QString label = missing ? QString::fromLatin1(kMissingFrameLabel)
                                      : (m_labelFrames ? m_names[file] : QString());
        if (!label.isEmpty()) {
            // The label reads the right way up in either row order.
            BitmapInfoHeader h = reader.header();
            // For top-down rows the height is negated so DrawFrameLabel sees the layout the buffer
            // really has.
            if (topDown && *topDown)
                h.biHeight = -h.biHeight;
            uint8_t header[dibformat::kInfoHeaderBytes];
            h.store(header);
            DrawFrameLabel(header, buffer, frameBytes, label);
        }
    }
    reportRead(frameBytes, bytesRead, samplesRead);
    return AVIERR_OK;
}

QString SequenceStreamReadFailure(IAVIStream* stream)
{
    // Any stream that is not a sequence answers an empty message.
    const auto* sequence = dynamic_cast<const SequenceStreamBase*>(stream);
    return sequence ? sequence->readFailureText() : QString();
}

QString SequenceFirstFrameProblem(IAVIStream* stream)
{
    auto* sequence = dynamic_cast<SequenceStreamBase*>(stream);
    if (!sequence || sequence->length() <= 0)
        return {};
    int32_t bytes = 0;
    std::vector<uint8_t> pixels;
    // First a size query with no buffer, then the real read. If either fails, the stored reason is
    // used, or a generic sentence when the reader gave none.
    if (sequence->Read(0, 1, nullptr, 0, &bytes, nullptr) == AVIERR_OK && bytes > 0) {
        pixels.resize(size_t(bytes));
        if (sequence->Read(0, 1, pixels.data(), bytes, nullptr, nullptr) == AVIERR_OK)
            return {};
    }
    const QString why = sequence->readFailureReason();
    return why.isEmpty() ? QStringLiteral("Its first image cannot be read.") : why;
}
