#pragma once
// The analog-input channel table of the data-acquisition board: which channels are on, their
// input mode and voltage limits, the board's device number and two cabling choices. Every
// acquisition reads its channels from here; it is kept in the user's settings, group
// "Acquisition".
#include <QString>

#include <vector>

namespace fw {
class Settings;
}
namespace daq {
class Driver;
}

class CAcquisitionSettingsDlg {
public:
    enum InputMode { Diff = 0, Rse = 1, Nrse = 2 };

    int currentChannel = 0;
    int deviceIndex = 0;  // the board's device number - 1
    int differentialChannels = 8;
    int maxAggregateRate = 0;  // samples per second over all channels
    int maxChannelRate = 0;
    int daqConnector = 0;
    int adapterFlag = 0;

    // Tables of 2 x differentialChannels entries, empty until allocated.
    std::vector<int> inputMode;
    std::vector<int> channelOn;
    std::vector<int> rowToChannel;
    std::vector<double> lowerLimit;
    std::vector<double> upperLimit;
    std::vector<int> channelParameter;

    int tableSize() const { return int(channelOn.size()); }
    // Sizes the tables for the channel count with their defaults, then loads what is stored.
    void AllocateChannelTables(const fw::Settings& settings);
    void LoadSettings(const fw::Settings& settings);
    void SaveSettings(fw::Settings& settings) const;

    int GetEnabledChannelCount() const;
    // Over the channels that are on: floor of the lowest lower limit, ceil of the highest upper;
    // -10000 and 10000 with none on.
    void GetLimitRange(int& low, int& high) const;
    // The aggregate rate shared by the channels that are on.
    int UpdateMaxChannelRate();
};

// What the name of a board tells of it.
struct BoardLimits {
    int differentialChannels = 8;
    int maxAggregateRate = 100000;
};
BoardLimits BoardLimitsForName(const QString& name);

inline constexpr const char* kNoDaqHardwareText =
    "Error: Unable to find DA Hardware.\n\nHave you recently moved your DA card?\n\nIf yes, exit and run the "
    "'Measurement\n& Automation' application from your desktop.";

// Whether the stored settings switch the channel (0-based) on; off when nothing is stored.
bool StoredChannelOn(const fw::Settings& stored, int channel);

// Asks the driver for the board at the settings' device, sets the channel count and rate from its
// name, allocates and loads the tables. A missing board shows kNoDaqHardwareText, leaves the table
// as it was and answers false: the caller then switches data acquisition off.
bool DetectDaqHardware(CAcquisitionSettingsDlg& settings, daq::Driver& driver, const fw::Settings& stored);
