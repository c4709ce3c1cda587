// What arrives on the instance socket, as arbitrary bytes: read as frames the way the server reads
// them (a step at a time, never past the frame), and as a drop block. A block that parses must
// build back to the very same name bytes.
#include "platform/handover/DropBlock.h"
#include "platform/handover/Framing.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

void checkBlock(const QByteArray& block)
{
    QStringList names;
    if (!handover::parseDropBlock(block, names))
        return;
    if (names.isEmpty())
        std::abort();
    const QByteArray rebuilt = handover::buildDropBlock(names);
    if (block.mid(handover::kDropHeaderSize, rebuilt.size() - handover::kDropHeaderSize)
        != rebuilt.mid(handover::kDropHeaderSize))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkBlock(bytes);

    QByteArray got;
    handover::Frame frame;
    qsizetype wanted = 0;
    for (;;) {
        const handover::FrameStatus status = handover::decodeFrame(got, frame, &wanted);
        if (status == handover::FrameStatus::Invalid)
            break;
        if (status == handover::FrameStatus::Complete) {
            if (got.size() != handover::kFrameHeaderSize + frame.payload.size())
                std::abort();
            if (frame.msg == handover::WM_DROPFILES)
                checkBlock(frame.payload);
            break;
        }
        if (wanted <= 0 || got.size() + wanted > handover::kFrameHeaderSize + handover::kMaxFramePayload)
            std::abort();
        if (got.size() >= bytes.size())
            break;
        got += bytes.mid(got.size(), wanted);
    }
    return 0;
}
