// The emulated board's command parser on arbitrary bytes written to its port: whatever it takes
// as a command, every reply it queues must parse on the host side.
#include "emulators/board/EmulatedBoard.h"
#include "platform/io/BoardProtocol.h"
#include "platform/time/Clock.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ManualClock clock;
    emu::HeadConfig config;
    config.memoryBytes = int64_t(64) << 20;
    auto head = std::make_shared<emu::CameraHead>(config, clock);
    emu::EmulatedBoard board(0, head);
    board::ReplyParser parser;
    for (size_t i = 0; i < size; ++i) {
        // 0xFF 0xFF starts a new command as the host does; every other byte goes to the data port.
        if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
            board.write32(0, 0);
            ++i;
            continue;
        }
        board.write32(8, data[i]);
        clock.advanceNs(1000000);
        parser.Reset();
        for (int polls = 0; polls < 200; ++polls) {
            const uint32_t status = board.read32(0);
            if (!(status & 1u))
                break;
            const board::ReplyParser::Step step = parser.FeedWord(board.read32(8));
            if (step == board::ReplyParser::Step::Failed)
                std::abort();
            if (step == board::ReplyParser::Step::Done)
                break;
        }
    }
    return 0;
}
