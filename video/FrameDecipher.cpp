/*
 * Derives a frame key from a pass phrase and runs the frame cipher. The key record holds the
 * second half of the phrase's MD5 digest, plus the first half enciphered under it with DES.
 * Unwrapping therefore gives back the first eight digest bytes as the frame key, which exists only
 * while frames are processed. Each 8-byte block of a frame is DES-ciphered on its own, with its
 * first little-endian word shifted by a tweak. FrameKeyHolder keeps one record, marks the settings
 * words and reports a missing key.
 */
#include "video/FrameDecipher.h"

#include "platform/framework/Prompt.h"
#include "platform/util/NettleLibrary.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <string.h>

namespace {

void wipe(void* p, size_t n) { explicit_bzero(p, n); }

uint32_t readLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void writeLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Blocks deciphered and untweaked per pass, so the tweak finds them still in the cache.
constexpr size_t kChunkBytes = 16 * 1024;

} // namespace

// Fails only when the library cannot be loaded, and then leaves record untouched.
bool BuildPassPhraseKeyRecord(std::string_view passPhrase, PassPhraseKeyRecord& record, QString* error)
{
    const fw::NettleLibrary* lib = fw::nettleLibrary(error);
    if (!lib)
        return false;
    md5_ctx hash;
    lib->nettle_md5_init(&hash);
    lib->nettle_md5_update(&hash, passPhrase.size(), reinterpret_cast<const uint8_t*>(passPhrase.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    lib->nettle_md5_digest(&hash, sizeof digest, digest);

    // A weak key answers 0 but its schedule is complete: old files made under one still read.
    des_ctx cipher;
    lib->nettle_des_set_key(&cipher, digest + 8);
    std::memcpy(record.keyHalf, digest + 8, 8);
    lib->nettle_des_encrypt(&cipher, 8, record.wrappedKey, digest);

    // Every intermediate that held key material is zeroed; explicit_bzero is not optimized away.
    wipe(digest, sizeof digest);
    wipe(&hash, sizeof hash);
    wipe(&cipher, sizeof cipher);
    return true;
}

void WipePassPhraseKeyRecord(PassPhraseKeyRecord& record) { wipe(&record, sizeof record); }

void DecipherFrameWithKey(uint8_t* frame, size_t bytes, uint32_t frameIndex, const uint8_t key[8])
{
    // Only whole 8-byte blocks are processed, so the bytes past the last multiple of 8 stay as
    // they were: 4 of a 1028-byte frame.
    const size_t whole = bytes & ~size_t(7);
    const fw::NettleLibrary* lib = fw::nettleLibrary();
    // A null frame, a frame under 8 bytes or a missing library leave the frame as it was.
    if (!frame || whole == 0 || !lib)
        return;
    des_ctx cipher;
    lib->nettle_des_set_key(&cipher, key);  // weak keys decipher like any other
    // Chunks are multiples of 8 bytes, so no block straddles two chunks.
    for (size_t start = 0; start < whole; start += kChunkBytes) {
        const size_t length = std::min(kChunkBytes, whole - start);
        uint8_t* chunk = frame + start;
        lib->nettle_des_decrypt(&cipher, length, chunk, chunk);
        for (size_t o = 0; o < length; o += 8) {
            // The tweak uses the offset within the whole frame, so chunking does not change the
            // result. Example: for frame 5 and the block at byte 16, the first word loses 21
            // modulo 2^32; the second word is never tweaked.
            const uint32_t tweak = frameIndex + uint32_t(start + o);
            writeLe32(chunk + o, readLe32(chunk + o) - tweak);
        }
    }
    wipe(&cipher, sizeof cipher);
}

void EncipherFrameWithKey(uint8_t* frame, size_t bytes, uint32_t frameIndex, const uint8_t key[8])
{
    const size_t whole = bytes & ~size_t(7);
    const fw::NettleLibrary* lib = fw::nettleLibrary();
    if (!frame || whole == 0 || !lib)
        return;
    des_ctx cipher;
    lib->nettle_des_set_key(&cipher, key);
    for (size_t start = 0; start < whole; start += kChunkBytes) {
        const size_t length = std::min(kChunkBytes, whole - start);
        uint8_t* chunk = frame + start;
        for (size_t o = 0; o < length; o += 8) {
            const uint32_t tweak = frameIndex + uint32_t(start + o);
            // The mirror of deciphering: the tweak is added before the DES step, and deciphering
            // undoes DES before subtracting it.
            writeLe32(chunk + o, readLe32(chunk + o) + tweak);
        }
        lib->nettle_des_encrypt(&cipher, length, chunk, chunk);
    }
    wipe(&cipher, sizeof cipher);
}

namespace {

// Runs `step` with the frame key unwrapped from `record`, wiping every copy of it afterwards.
template <typename Step>
void withFrameKey(const PassPhraseKeyRecord& record, Step step)
{
    const fw::NettleLibrary* lib = fw::nettleLibrary();
    // Without the library the step is not run, and the frame passes unchanged.
    if (!lib)
        return;
    des_ctx unwrap;
    lib->nettle_des_set_key(&unwrap, record.keyHalf);
    uint8_t key[8];
    // Deciphering the wrapped key under keyHalf gives back the first eight digest bytes that were
    // built into the record.
    lib->nettle_des_decrypt(&unwrap, 8, key, record.wrappedKey);
    wipe(&unwrap, sizeof unwrap);
    step(key);
    wipe(key, sizeof key);
}

} // namespace

void DecipherFrame(uint8_t* frame, size_t bytes, uint32_t frameIndex, const PassPhraseKeyRecord& record)
{
    withFrameKey(record, [&](const uint8_t* key) { DecipherFrameWithKey(frame, bytes, frameIndex, key); });
}

void EncipherFrame(uint8_t* frame, size_t bytes, uint32_t frameIndex, const PassPhraseKeyRecord& record)
{
    withFrameKey(record, [&](const uint8_t* key) { EncipherFrameWithKey(frame, bytes, frameIndex, key); });
}

bool FrameKeyHolder::setPassPhrase(std::string_view passPhrase, QString* error)
{
    // A failure also drops any key held before.
    if (!BuildPassPhraseKeyRecord(passPhrase, m_record, error)) {
        clear();
        return false;
    }
    m_hasKey = true;
    // These words only mark that a key is present; the key itself stays in m_record.
    m_settings.*m_keyRecordWord = 1;
    m_settings.*m_keyWord = 1;
    return true;
}

void FrameKeyHolder::clear()
{
    WipePassPhraseKeyRecord(m_record);
    m_hasKey = false;
    m_settings.*m_keyRecordWord = 0;
    m_settings.*m_keyWord = 0;
}

void FrameKeyHolder::apply(FrameStep step, uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord)
{
    // While a key is held, frames of zero or negative size are skipped without a message.
    if (keyRecord != 0 && m_hasKey) {
        if (bytes > 0)
            step(frame, size_t(bytes), uint32_t(index), m_record);
        return;
    }
    // Cleared before the box: its modal loop may read the next frame.
    m_settings.flags &= ~m_flag;
    auto report = [] { fw::prompt().message(QStringLiteral("Key not initialized."), QStringLiteral("Error")); };
    // Callbacks may run off the GUI thread; the message is then queued to the application's
    // thread. The flag stays cleared, so later frames pass unchanged and the message shows once
    // until the flag is set again.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        report();
    else
        QMetaObject::invokeMethod(app, report, Qt::QueuedConnection);
}

FrameCallback FrameDecipher::callback()
{
    // Captures this, so the holder must outlive every stream that uses the callback. The key word
    // is ignored, because the key comes from the held record.
    return [this](uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord, uint32_t) {
        DecipherFrameCallback(frame, bytes, index, keyRecord);
    };
}

void FrameDecipher::DecipherFrameCallback(uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord)
{
    apply(DecipherFrame, frame, bytes, index, keyRecord);
}

FrameCallback FrameEncipher::callback()
{
    return [this](uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord, uint32_t) {
        EncipherFrameCallback(frame, bytes, index, keyRecord);
    };
}

void FrameEncipher::EncipherFrameCallback(uint8_t* frame, int32_t bytes, int32_t index, uint32_t keyRecord)
{
    apply(EncipherFrame, frame, bytes, index, keyRecord);
}
