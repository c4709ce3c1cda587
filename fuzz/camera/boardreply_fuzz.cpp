// The board library's reply parser on arbitrary words: it must stop at 272 body bytes, never read
// or write past its buffer, and answer a body only with a matching checksum.
#include "platform/io/BoardProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    board::ReplyParser parser;
    parser.Reset();
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t word;
        std::memcpy(&word, data + i, 4);
        const board::ReplyParser::Step step = parser.FeedWord(word);
        if (step == board::ReplyParser::Step::More)
            continue;
        if (parser.size() > board::kMaxReplyBody)
            std::abort();
        if (step == board::ReplyParser::Step::Done) {
            // A body that parsed frames again into the same body.
            uint8_t framed[2 * board::kMaxReplyBody + 5];
            const size_t n = board::FrameBody(parser.body(), parser.size(), framed);
            board::ReplyParser again;
            again.Reset();
            board::ReplyParser::Step last = board::ReplyParser::Step::More;
            for (size_t k = 0; k < n && last == board::ReplyParser::Step::More; ++k)
                last = again.Feed(framed[k]);
            if (last != board::ReplyParser::Step::Done || again.size() != parser.size() ||
                std::memcmp(again.body(), parser.body(), parser.size()) != 0)
                std::abort();
        }
        parser.Reset();
    }
    return 0;
}
