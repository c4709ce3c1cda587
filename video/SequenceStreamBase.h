#pragma once
// What the two image-sequence kinds share once their files are found: the name table, the frame
// map, the repeat and label switches, sequence-style stream information, and the reading of a
// frame's format and pixels from its file (labelled "Missing Frame" when it stands in for an absent
// number, or with its path when labels are on).
//
// A Read that fails never shows anything: it answers its code and remembers what the view should
// say about it (readFailureText), so the message appears once however often the frame is painted.
//
// Every file carries its own format (a BMP its own colour table): a format search answers the frame
// itself, so a frame getter shows each frame through its own table. The reader a call opens serves
// the next call on the same file, once, so the format and pixels of a frame cost one open of its
// file and nothing is read from a file opened long before.
#include "video/SequenceFrameMap.h"
#include "video/SequenceFrameReader.h"
#include "platform/avi/StoredOrderRead.h"
#include "video/StreamBase.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

inline constexpr char kMissingFrameLabel[] = "Missing Frame";

class SequenceStreamBase : public StreamBase, public avi::StoredOrderRead {
public:
    avi::HRESULT Info(avi::AVISTREAMINFO* info, int32_t size) override;
    int32_t FindSample(int32_t position, int32_t flags) override;
    avi::HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    avi::HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                      int32_t* samplesRead) override;
    avi::HRESULT ReadStoredOrder(int32_t start, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                                 bool* topDown) override;
    int storedPixelPhase() const override { return m_reader.pixelPhase(); }
    avi::HRESULT ReadStoredOrderAs(int32_t start, const void* format, int32_t formatSize, void* buffer,
                                   int32_t bufferSize, int32_t* bytesRead, bool* topDown) override;

    bool labelFrames() const { return m_labelFrames; }
    void setLabelFrames(bool on) { m_labelFrames = on; }
    bool dropMissing() const { return m_dropMissing; }
    const QStringList& names() const { return m_names; }
    const SequenceFrameMap& frameMap() const { return m_map; }
    // The file a frame shows and whether it stands in for a missing one.
    bool fileForFrame(int32_t frame, int& file, bool& missing) const;

    // The message for the last Read, when it failed in a way the user must be told about (a depth
    // the readers do not handle); empty after a good Read.
    const QString& readFailureText() const { return m_failureText; }
    // What was wrong with that frame's image, when the reader can tell.
    const QString& readFailureReason() const { return m_failureReason; }

protected:
    SequenceStreamBase(bool dropMissing, bool labelFrames)
        : m_dropMissing(dropMissing), m_labelFrames(labelFrames)
    {
    }

    // Length for the repeat mode: the frame map's span when missing frames are repeated. Absurd
    // spans (beyond INT32_MAX - 1 frames) are refused.
    bool sequenceLength(int32_t& length) const;

    QStringList m_names;
    SequenceFrameMap m_map;
    bool m_dropMissing = false;
    bool m_labelFrames = false;
    QString m_failureText;
    QString m_failureReason;
    // The first file's picture: every frame is shown in its size and depth.
    int32_t m_firstWidth = 0;
    int32_t m_firstHeight = 0;
    int m_firstBitCount = 0;
    void takeFirstPicture(const BitmapInfoHeader& first);

private:
    avi::HRESULT readFrame(int32_t start, void* buffer, int32_t bufferSize, int32_t* bytesRead, int32_t* samplesRead,
                           bool* topDown);
    // The reader of `file`: the one the call before opened when it was that file's (once), else
    // opened now, to serve the next call.
    avi::HRESULT openReader(int file);

    SequenceFrameReader m_reader;
    int m_readerFile = -1;  // the file m_reader holds open for the next call, or -1
    std::vector<uint8_t> m_formatCheck;
};

// The read-failure message of a sequence stream (empty for other kinds or when there is none).
QString SequenceStreamReadFailure(avi::IAVIStream* stream);
// Why a sequence stream's first frame cannot be read, for the user; empty when it reads (or the
// stream is no sequence). A sequence that fails here would open a window that shows nothing.
QString SequenceFirstFrameProblem(avi::IAVIStream* stream);
