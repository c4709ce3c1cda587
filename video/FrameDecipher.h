#pragma once
// Reading frames that older versions of the program stored enciphered: every whole 8-byte block of
// a frame is DES-enciphered after a tweak (frame index plus block offset) was added to its first
// little-endian 32-bit word, under a key taken from a single MD5 of a pass phrase.
//
// The scheme is weak (56-bit key, unsalted digest, no integrity check, the key-encrypting half kept
// beside the wrapped key). It is here so such files stay readable; nothing is written with it.
#include "video/FrameCallbackStream.h"
#include "video/FrameCipherSettings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// d = MD5(pass phrase): the frame key d[0..7] kept only DES-enciphered under d[8..15].
struct PassPhraseKeyRecord {
    uint8_t wrappedKey[8] = {};
    uint8_t keyHalf[8] = {};
};

// The record of a pass phrase (its bytes, no terminating zero). The digest copy is wiped.
void BuildPassPhraseKeyRecord(std::string_view passPhrase, PassPhraseKeyRecord& record);
void WipePassPhraseKeyRecord(PassPhraseKeyRecord& record);

// Deciphers the whole blocks of `frame` in place; a tail of 1 to 7 bytes stays as read and nothing
// past `bytes` is touched. The tweak of the block at offset o is frameIndex + o modulo 2^32.
void DecipherFrameWithKey(uint8_t* frame, size_t bytes, uint32_t frameIndex, const uint8_t key[8]);
// The same with the frame key recovered from `record` and wiped after use.
void DecipherFrame(uint8_t* frame, size_t bytes, uint32_t frameIndex, const PassPhraseKeyRecord& record);

// The decipher step a video view hands its frame-callback stream. It holds the view's key record;
// the settings' decipher words carry 1 while a record is held (they are markers, not addresses).
// A frame asked for without a record is left as read; "Key not initialized." is said once and the
// decipher bit cleared, so playback does not raise one box per frame.
class FrameDecipher {
public:
    explicit FrameDecipher(FrameCipherSettings& settings) : m_settings(settings) {}
    ~FrameDecipher() { clear(); }
    FrameDecipher(const FrameDecipher&) = delete;
    FrameDecipher& operator=(const FrameDecipher&) = delete;

    // Builds the record and fills the decipher words; the caller sets the decipher bit.
    void setPassPhrase(std::string_view passPhrase);
    // Wipes the record and zeroes the decipher words.
    void clear();
    bool hasKey() const { return m_hasKey; }

    FrameCallback callback();

private:
    void DecipherFrameCallback(uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord);

    FrameCipherSettings& m_settings;
    PassPhraseKeyRecord m_record;
    bool m_hasKey = false;
};
