#pragma once
// The default image-sequence reader: files whose names end in a signed frame number, zero-padded or
// not ("run0007.tif", "a12.bmp", "shot-0002.bmp"), played as one video in number order.
#include "video/SequenceFrameReader.h"
#include "video/SequenceStreamBase.h"

#include <QString>
#include <cstdint>

class PaddedImageSequenceStream : public SequenceStreamBase {
public:
    // Finds the sequence of the file at `path`; null when no frame of it can be read, or when its
    // numbers span more frames than a stream can have with missing frames repeated.
    static PaddedImageSequenceStream* create(const QString& path, bool dropMissing, bool labelFrames);

    int32_t firstFrameNumber() const { return m_firstNumber; }
    const uint8_t* cameraHeader() const { return m_cameraHeader; }

private:
    PaddedImageSequenceStream(bool dropMissing, bool labelFrames) : SequenceStreamBase(dropMissing, labelFrames) {}

    int32_t m_firstNumber = 0;
    uint8_t m_cameraHeader[kCameraHeaderBytes] = {};
};

// The stream with one reference, or null.
avi::IAVIStream* CreatePaddedImageSequenceStream(const QString& path, bool dropMissing, bool labelFrames);
// Copies the first file's camera header, with the sequence's first frame number at byte 32, and
// answers 1, when the header is one of the cameras' ('M' or 'E' first); else 0.
int PaddedSequenceGetCameraHeader(avi::IAVIStream* stream, uint8_t* header);
void PaddedSequenceSetLabelFrames(avi::IAVIStream* stream, bool on);
bool PaddedSequenceGetLabelFrames(avi::IAVIStream* stream);
