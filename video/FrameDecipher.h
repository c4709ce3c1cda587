#pragma once
// Frames that older versions of the program stored enciphered: every whole 8-byte block of a frame
// is DES-enciphered after a tweak (frame index plus block offset) was added to its first
// little-endian 32-bit word, under a key taken from a single MD5 of a pass phrase.
//
// The scheme is weak (56-bit key, unsalted digest, no integrity check, the key-encrypting half kept
// beside the wrapped key). It is here so such files stay readable; no command writes with it, the
// encipher step only serves a save whose settings ask for it.
#include "video/FrameCallbackStream.h"
#include "video/FrameCipherSettings.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

// d = MD5(pass phrase): the frame key d[0..7] kept only DES-enciphered under d[8..15].
struct PassPhraseKeyRecord {
    uint8_t wrappedKey[8] = {};
    uint8_t keyHalf[8] = {};
};

// The record of a pass phrase (its bytes, no terminating zero). The digest copy is wiped. False,
// with the reason in *error, when the cipher library cannot be loaded.
bool BuildPassPhraseKeyRecord(std::string_view passPhrase, PassPhraseKeyRecord& record, QString* error = nullptr);
void WipePassPhraseKeyRecord(PassPhraseKeyRecord& record);

// Deciphers the whole blocks of `frame` in place; a tail of 1 to 7 bytes stays as read and nothing
// past `bytes` is touched. The tweak of the block at offset o is frameIndex + o modulo 2^32.
void DecipherFrameWithKey(uint8_t* frame, size_t bytes, uint32_t frameIndex, const uint8_t key[8]);
// The same with the frame key recovered from `record` and wiped after use.
void DecipherFrame(uint8_t* frame, size_t bytes, uint32_t frameIndex, const PassPhraseKeyRecord& record);
// The inverse of the two above: the same blocks, tweaks and tail.
void EncipherFrameWithKey(uint8_t* frame, size_t bytes, uint32_t frameIndex, const uint8_t key[8]);
void EncipherFrame(uint8_t* frame, size_t bytes, uint32_t frameIndex, const PassPhraseKeyRecord& record);

// One direction's key record and the settings words that mark it. The words carry 1 while a record
// is held (they are markers, not addresses). A frame asked for without a record is left as read;
// "Key not initialized." is said once and the direction's bit cleared, so a run of frames does not
// raise one box per frame.
class FrameKeyHolder {
public:
    FrameKeyHolder(const FrameKeyHolder&) = delete;
    FrameKeyHolder& operator=(const FrameKeyHolder&) = delete;

    // Builds the record and fills the words; the caller sets the bit. False, holding no key, with
    // the reason in *error when the cipher library cannot be loaded.
    bool setPassPhrase(std::string_view passPhrase, QString* error = nullptr);
    // Wipes the record and zeroes the words.
    void clear();
    bool hasKey() const { return m_hasKey; }

protected:
    using Word = uint32_t FrameCipherSettings::*;
    FrameKeyHolder(FrameCipherSettings& settings, Word keyRecord, Word key, uint32_t flag)
        : m_settings(settings), m_keyRecordWord(keyRecord), m_keyWord(key), m_flag(flag)
    {
    }
    ~FrameKeyHolder() { clear(); }

    using FrameStep = void (*)(uint8_t*, size_t, uint32_t, const PassPhraseKeyRecord&);
    // Runs `step` on a frame whose stream passed `keyRecord`, or says the key is missing.
    void apply(FrameStep step, uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord);

private:
    FrameCipherSettings& m_settings;
    Word m_keyRecordWord;
    Word m_keyWord;
    uint32_t m_flag;
    PassPhraseKeyRecord m_record;
    bool m_hasKey = false;
};

// The decipher step a video view hands its frame-callback stream: the decipher words and bit.
class FrameDecipher : public FrameKeyHolder {
public:
    explicit FrameDecipher(FrameCipherSettings& settings)
        : FrameKeyHolder(settings, &FrameCipherSettings::decipherKeyRecord, &FrameCipherSettings::decipherKey,
                         FrameCipherSettings::kDecipherRead)
    {
    }

    FrameCallback callback();

private:
    void DecipherFrameCallback(uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord);
};

// The encipher step of a save's frame-callback stream: the encipher words and bit. Frames are
// numbered by their place in the file written.
class FrameEncipher : public FrameKeyHolder {
public:
    explicit FrameEncipher(FrameCipherSettings& settings)
        : FrameKeyHolder(settings, &FrameCipherSettings::encipherKeyRecord, &FrameCipherSettings::encipherKey,
                         FrameCipherSettings::kEncipherWritten)
    {
    }

    FrameCallback callback();

private:
    void EncipherFrameCallback(uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord);
};
