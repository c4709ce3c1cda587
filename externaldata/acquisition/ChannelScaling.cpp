/*
 * Applies each channel's factor and offset in three forms: a raw interleaved block, whose columns
 * follow the channels switched on in the settings; a CChannelData store, whose per-slot arrays
 * hold only the present slots; and a single value. All use value × factor + offset.
 */
#include "externaldata/acquisition/ChannelScaling.h"

#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/analog/ChannelData.h"
#include "video/StampingSettings.h"

#include <algorithm>

void ScaleChannelSamples(const float* raw, float* dest, int channels, long long scans,
                         const CAcquisitionSettingsDlg& settings, const StampingSettings& format)
{
    if (channels < 1 || scans < 1)
        return;
    // Identity for the columns no channel claims, so one loop serves every column.
    std::vector<float> factor(size_t(channels), 1.0f), offset(size_t(channels), 0.0f);
    // j is the column of the next channel that is on: with slots 0, 2 and 5 on, columns 0, 1 and 2
    // take the formats of slots 0, 2 and 5.
    int j = 0;
    // Slots past CChannelData::kSlots are never used, however large the table.
    const int slotCount = std::min(settings.tableSize(), CChannelData::kSlots);
    for (int slot = 0; slot < slotCount && j < channels; ++slot) {
        if (settings.channelOn[size_t(slot)] != 1)
            continue;
        factor[size_t(j)] = format.channel(slot).factor;
        offset[size_t(j)] = format.channel(slot).offset;
        ++j;
    }
    const float* f = factor.data();
    const float* o = offset.data();
    const size_t c = size_t(channels);
    for (long long s = 0; s < scans; ++s) {
        // Each element is read before it is written at the same index, so dest may be raw.
        const float* in = raw + size_t(s) * c;
        float* out = dest + size_t(s) * c;
        for (size_t k = 0; k < c; ++k)
            out[k] = in[k] * f[k] + o[k];
    }
}

std::vector<float> ScaleChannelForPlot(const CChannelData& data, int channel)
{
    std::vector<float> out;
    if (channel >= 0) {
        // Counts the present slots up to and including the one asked for, minus one, to find its
        // array: with slots 0, 2 and 3 present, slot 3 is array 2.
        int j = -1;
        for (int s = 0; s <= channel && s < CChannelData::kSlots; ++s)
            j += data.m_channelPresent[size_t(s)] ? 1 : 0;
        if (channel >= CChannelData::kSlots || !data.m_channelPresent[size_t(channel)] ||
            size_t(j) >= data.m_channelArrays.size())
            return out;
        const std::vector<float>& raw = data.m_channelArrays[size_t(j)];
        const float f = data.m_scale[size_t(channel)], o = data.m_offset[size_t(channel)];
        out.resize(raw.size());
        std::transform(raw.begin(), raw.end(), out.begin(), [f, o](float v) { return v * f + o; });
        return out;
    }
    // Any negative channel builds the interleaved form, totalScans rows of one column per array;
    // an array shorter than totalScans leaves zeros in its column.
    const size_t c = data.m_channelArrays.size();
    const size_t n = size_t(std::max(0, data.m_totalScans));
    out.assign(n * c, 0.0f);
    for (size_t j = 0; j < c; ++j) {
        const int slot = data.slotOfArray(int(j));
        const float f = data.m_scale[size_t(slot)], o = data.m_offset[size_t(slot)];
        const std::vector<float>& raw = data.m_channelArrays[j];
        for (size_t s = 0; s < n && s < raw.size(); ++s)
            out[s * c + j] = raw[s] * f + o;
    }
    return out;
}

float ScaleChannelValue(const CChannelData& data, float value, int channel)
{
    // A slot outside the table returns the value unscaled.
    if (channel < 0 || channel >= CChannelData::kSlots)
        return value;
    return value * data.m_scale[size_t(channel)] + data.m_offset[size_t(channel)];
}
