#pragma once
// What an open AVI file shares with the streams taken from it, so a stream stays usable after the
// file handle is released: the parsed file for reading, the writer for a file being created.
#include "platform/avi/AviContents.h"
#include "platform/avi/AviWriter.h"
#include "platform/avi/ByteSource.h"
#include "platform/io/BinaryFile.h"

#include <memory>

namespace avi {

struct AviReadState {
    std::unique_ptr<ByteSource> source;
    AviContents contents;
};

// The file is finished (counts and indexes written) when the last holder lets go, or earlier by
// finish(), which says whether the disk took it.
struct AviWriteState {
    ~AviWriteState();
    // Writes the headers on the first frame; the format must have been set.
    HRESULT ensureBegun();
    // Writes the counts and indexes and closes the file, once; later calls answer the first one's result.
    HRESULT finish();

    BinaryFile file;
    std::unique_ptr<AviWriter> writer;
    AVISTREAMINFO info;
    std::vector<uint8_t> format;
    bool streamCreated = false;
    bool finished = false;
    HRESULT finishResult = AVIERR_OK;
};

} // namespace avi
