/*
 * Keeps the acquisition channel tables: sizes them from the board's channel count, fills them with
 * defaults, loads and saves them in the settings, and derives the enabled count, limit range and
 * per-channel rate. BoardLimitsForName gives the channel count and aggregate rate from the board
 * name's suffix, and DetectDaqHardware ties both together: board name, limits, tables, rate, in
 * that order.
 */
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"

#include "platform/io/Daq.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <algorithm>
#include <cmath>

namespace k = fw::keys::Acquisition;

namespace {

// Channel index i is stored under the number i + 1, so index 0 goes under 1.
QString channelKey(int i) { return QString::fromLatin1(k::Channel).arg(i + 1); }
QString group(const char* subkey) { return fw::Settings::groupPath(QString::fromLatin1(subkey)); }

} // namespace

void CAcquisitionSettingsDlg::AllocateChannelTables(const fw::Settings& settings)
{
    // Two table entries per differential channel: 8 gives 16 entries, and a negative count gives
    // empty tables. Defaults are off, differential, limits 0 to 1.
    const size_t n = size_t(2 * std::max(0, differentialChannels));
    inputMode.assign(n, Diff);
    channelOn.assign(n, 0);
    rowToChannel.assign(n, -1);
    lowerLimit.assign(n, 0.0);
    upperLimit.assign(n, 1.0);
    channelParameter.assign(n, 1);
    LoadSettings(settings);
}

void CAcquisitionSettingsDlg::LoadSettings(const fw::Settings& s)
{
    // The stored device number is 1-based: a stored 3 gives index 2, and the default passed is the
    // current index plus 1, so nothing stored keeps it.
    deviceIndex = s.readInt(k::Group, k::Device, deviceIndex + 1) - 1;
    daqConnector = s.readInt(k::Group, k::DaqConnector, daqConnector);
    adapterFlag = s.readInt(k::Group, k::AdapterFlag, adapterFlag);
    for (int i = 0; i < tableSize(); ++i) {
        const QString key = channelKey(i);
        channelOn[size_t(i)] = s.readInt(group(k::ChannelOnGroup), key, channelOn[size_t(i)]);
        // A mode outside the three keeps the default.
        const int mode = s.readInt(group(k::InputModeGroup), key, inputMode[size_t(i)]);
        if (mode >= Diff && mode <= Nrse)
            inputMode[size_t(i)] = mode;
        bool ok = false;
        // Limits are stored as text; a missing or unparsable value leaves the current limit.
        const double lower = s.readString(group(k::LowerLimitGroup), key, QString(), 50).toDouble(&ok);
        if (ok)
            lowerLimit[size_t(i)] = lower;
        const double upper = s.readString(group(k::UpperLimitGroup), key, QString(), 50).toDouble(&ok);
        if (ok)
            upperLimit[size_t(i)] = upper;
    }
}

void CAcquisitionSettingsDlg::SaveSettings(fw::Settings& s) const
{
    for (int i = 0; i < tableSize(); ++i) {
        const QString key = channelKey(i);
        s.writeInt(group(k::ChannelOnGroup), key, channelOn[size_t(i)]);
        s.writeInt(group(k::InputModeGroup), key, inputMode[size_t(i)]);
        // Limits are written with four decimals, so 2.5 is stored as 2.5000.
        s.writeString(group(k::LowerLimitGroup), key, QString::number(lowerLimit[size_t(i)], 'f', 4));
        s.writeString(group(k::UpperLimitGroup), key, QString::number(upperLimit[size_t(i)], 'f', 4));
    }
    s.writeInt(k::Group, k::Device, deviceIndex + 1);
    s.writeInt(k::Group, k::DaqConnector, daqConnector);
    s.writeInt(k::Group, k::AdapterFlag, adapterFlag);
}

int CAcquisitionSettingsDlg::GetEnabledChannelCount() const
{
    // Only entries equal to exactly 1 count as on, the same test used throughout this file.
    return int(std::count(channelOn.begin(), channelOn.end(), 1));
}

void CAcquisitionSettingsDlg::GetLimitRange(int& low, int& high) const
{
    // With no channel on, these sentinels are swapped by the min and max below, giving -10000 and
    // 10000. With one channel on from -2.3 to 4.1, the range is -3 to 5.
    int lowest = 10000;
    int highest = -10000;
    for (int i = 0; i < tableSize(); ++i) {
        if (channelOn[size_t(i)] != 1)
            continue;
        lowest = std::min(lowest, int(std::floor(lowerLimit[size_t(i)])));
        highest = std::max(highest, int(std::ceil(upperLimit[size_t(i)])));
    }
    low = std::min(lowest, highest);
    high = std::max(lowest, highest);
}

int CAcquisitionSettingsDlg::UpdateMaxChannelRate()
{
    const int on = GetEnabledChannelCount();
    // Integer division: 100000 over 3 channels gives 33333; with none on, the whole aggregate rate
    // is used.
    maxChannelRate = on > 0 ? maxAggregateRate / on : maxAggregateRate;
    return maxChannelRate;
}

BoardLimits BoardLimitsForName(const QString& name)
{
    // Matches the last five or eight characters of the name; the first matching branch wins.
    const QString last5 = name.right(5);
    const QString last8 = name.right(8);
    auto in = [](const QString& s, std::initializer_list<const char*> list) {
        return std::any_of(list.begin(), list.end(), [&](const char* t) { return s == QLatin1String(t); });
    };
    BoardLimits b;
    // Suffixes 6033E, 64E-3 and 6071E give 32 differential channels, others 8.
    b.differentialChannels = in(last5, {"6033E", "64E-3", "6071E"}) ? 32 : 8;
    if (in(last5, {"6025E", "6024E", "6023E"}))
        b.maxAggregateRate = 200000;
    else if (in(last5, {"6E-10", "DE-10", "XE-10", "6031E", "6032E", "6033E"}))
        b.maxAggregateRate = 100000;
    else if (last8 == QLatin1String("AI-16E-4"))
        b.maxAggregateRate = 250000;
    else if (last8 == QLatin1String("IO-16E-4"))
        b.maxAggregateRate = 333000;
    else if (in(last8, {"IO-16E-2", "IO-64E-3"}))
        b.maxAggregateRate = 500000;
    else if (last8 == QLatin1String("IO-16E-1") || last5 == QLatin1String("6071E"))
        b.maxAggregateRate = 1250000;
    else
        b.maxAggregateRate = 100000;
    return b;
}

bool StoredChannelOn(const fw::Settings& stored, int channel)
{
    // Nothing stored reads as 0, which is off.
    return stored.readInt(group(k::ChannelOnGroup), channelKey(channel), 0) == 1;
}

bool DetectDaqHardware(CAcquisitionSettingsDlg& settings, daq::Driver& driver, const fw::Settings& stored)
{
    QString name;
    try {
        // The board is asked for by its 1-based device number; a missing board throws DeviceError.
        name = driver.board(settings.deviceIndex + 1).name();
    } catch (const daq::DeviceError&) {
        fw::prompt().message(QString::fromLatin1(kNoDaqHardwareText));
        return false;
    }
    const BoardLimits limits = BoardLimitsForName(name);
    settings.differentialChannels = limits.differentialChannels;
    settings.maxAggregateRate = limits.maxAggregateRate;
    // The limits are set before the tables are allocated, because the table size comes from
    // differentialChannels; the rate is updated after loading, because it depends on which
    // channels are on.
    settings.AllocateChannelTables(stored);
    settings.UpdateMaxChannelRate();
    return true;
}
