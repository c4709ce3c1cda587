#pragma once
// Raw board samples to units: each channel's factor and offset from the channel format. The
// live display scales every block as it arrives, so the interleaved form is scaled as it lies.
#include <vector>

class CAcquisitionSettingsDlg;
class CChannelData;
class StampingSettings;

// dest (may be raw) = raw with column j (elements j, j + c, j + 2c, ...) scaled by the format of
// the j-th channel switched on in settings; columns past the channels that are on stay as they are.
void ScaleChannelSamples(const float* raw, float* dest, int channels, long long scans,
                         const CAcquisitionSettingsDlg& settings, const StampingSettings& format);

// The samples of one slot in units, or with channel -1 every present slot interleaved scan by
// scan. Empty for a slot without data.
std::vector<float> ScaleChannelForPlot(const CChannelData& data, int channel);
// value x factor + offset of that slot.
float ScaleChannelValue(const CChannelData& data, float value, int channel);
