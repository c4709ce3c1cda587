// The board library's reply parser on arbitrary words: it must stop at 272 body bytes, never read
// or write past its buffer, answer a body only with a matching checksum, and answer the same fed a
// word at a time or in bursts.
#include "platform/io/BoardProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The burst parser meets the first end the word parser meets, with the same body, wherever the
// words are cut into two polls.
void CheckBursts(const uint8_t* data, size_t size)
{
    using Step = board::ReplyParser::Step;
    std::vector<uint32_t> words(size / 4);
    if (!words.empty())
        std::memcpy(words.data(), data, 4 * words.size());
    board::ReplyParser one;
    one.Reset();
    Step first = Step::More;
    for (size_t k = 0; k < words.size() && first == Step::More; ++k)
        first = one.FeedWord(words[k]);
    const size_t cut = size ? data[0] % (words.size() + 1) : 0;
    board::ReplyParser burst;
    burst.Reset();
    Step step = burst.FeedWords(words.data(), cut);
    if (step == Step::More)
        step = burst.FeedWords(words.data() + cut, words.size() - cut);
    if (step != first || (step == Step::Done && (burst.size() != one.size() ||
                                                 std::memcmp(burst.body(), one.body(), one.size()) != 0)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckBursts(data, size);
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
