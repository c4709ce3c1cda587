#pragma once
// The work buffer of a video view's drawing: filtered frames land here before they are shown. It
// grows to the largest frame drawn, so a frame of any size fits, and keeps its bytes between
// frames.
#include <cstddef>
#include <cstdint>
#include <vector>

class CRawDecodeBuffer {
public:
    // Room for at least `bytes`; what was there stays.
    uint8_t* Reserve(size_t bytes)
    {
        if (m_bytes.size() < bytes)
            m_bytes.resize(bytes);
        return m_bytes.data();
    }
    // None until the first Reserve.
    uint8_t* data() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
};
