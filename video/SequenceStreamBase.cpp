#include "video/SequenceStreamBase.h"

#include "video/FrameLabel.h"
#include "video/SequenceFrameReader.h"

using namespace avi;

HRESULT SequenceStreamBase::Info(AVISTREAMINFO* info, int32_t size) { return sequenceInfo(info, size); }

bool SequenceStreamBase::fileForFrame(int32_t frame, int& file, bool& missing) const
{
    return m_map.resolve(frame, m_dropMissing, file, missing) && file >= 0 && file < m_names.size();
}

bool SequenceStreamBase::sequenceLength(int32_t& length) const
{
    const int64_t frames = m_map.length(m_dropMissing);
    if (frames <= 0 || frames > int64_t(INT32_MAX) - 1)
        return false;
    length = int32_t(frames);
    return true;
}

HRESULT SequenceStreamBase::ReadFormat(int32_t position, void* format, int32_t* size)
{
    if (!size)
        return AVIERR_BADPARAM;
    int file = -1;
    bool missing = false;
    if (checkPosition(position) != AVIERR_OK || !fileForFrame(position, file, missing))
        return AVIERR_BADPARAM;
    SequenceFrameReader reader;
    const HRESULT hr = reader.open(m_names[file]);
    if (hr != AVIERR_OK)
        return hr;
    return reader.putFormat(format, size);
}

HRESULT SequenceStreamBase::Read(int32_t start, int32_t, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                                 int32_t* samplesRead)
{
    int file = -1;
    bool missing = false;
    if (checkPosition(start) != AVIERR_OK || !fileForFrame(start, file, missing))
        return AVIERR_BADPARAM;
    SequenceFrameReader reader;
    HRESULT hr = reader.open(m_names[file]);
    if (hr != AVIERR_OK)
        return hr;
    const int64_t frameBytes = reader.imageBytes();
    bool fill = false;
    hr = checkBuffer(frameBytes, buffer, bufferSize, fill);
    if (hr != AVIERR_OK)
        return hr;
    if (fill) {
        hr = reader.readPixels(buffer, bufferSize);
        if (hr != AVIERR_OK) {
            m_failureText = reader.unhandledFormat() ? QString::fromLatin1(kUnhandledImageFormatText) : QString();
            return hr;
        }
        m_failureText.clear();
        const QString label = missing ? QString::fromLatin1(kMissingFrameLabel)
                                      : (m_labelFrames ? m_names[file] : QString());
        if (!label.isEmpty()) {
            uint8_t header[dibformat::kInfoHeaderBytes];
            reader.header().store(header);
            DrawFrameLabel(header, buffer, frameBytes, label);
        }
    }
    reportRead(frameBytes, bytesRead, samplesRead);
    return AVIERR_OK;
}

QString SequenceStreamReadFailure(IAVIStream* stream)
{
    const auto* sequence = dynamic_cast<const SequenceStreamBase*>(stream);
    return sequence ? sequence->readFailureText() : QString();
}
