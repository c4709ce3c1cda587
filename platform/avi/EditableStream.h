#pragma once
// An editable stream is an edit list: output frame k is frame f of some source stream, with the
// first source's information and format and an optional rate, scale and name of its own. Sources
// are held by reference for as long as a range of theirs is in the list.
#include "platform/avi/AviRef.h"
#include "platform/avi/RefCountedStream.h"

#include <vector>

namespace avi {

class EditableStream final : public RefCountedStream {
public:
    EditableStream() = default;

    HRESULT paste(int32_t* pos, int32_t* length, PAVISTREAM source, int32_t start, int32_t count);
    HRESULT setEditInfo(const AVISTREAMINFO* info, int32_t size);
    // Which source frame output frame k shows; false outside the list.
    bool resolve(int32_t k, PAVISTREAM& source, int32_t& frame) const;
    int32_t length() const { return m_total; }

    HRESULT Info(AVISTREAMINFO* info, int32_t size) override;
    int32_t FindSample(int32_t position, int32_t flags) override;
    HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                 int32_t* samplesRead) override;
    HRESULT SetInfo(const AVISTREAMINFO* info, int32_t size) override;

private:
    ~EditableStream() override;

    struct Run {
        StreamRef source;  // one reference per run
        int32_t start = 0;
        int32_t count = 0;
    };
    void rebuildStarts();

    std::vector<Run> m_runs;
    std::vector<int32_t> m_starts;  // output frame of each run's first frame
    int32_t m_total = 0;
    std::vector<uint8_t> m_format;
    AVISTREAMINFO m_info;
    bool m_haveInfo = false;
    bool m_rateSet = false;
    AVISTREAMINFO m_override;
};

} // namespace avi
