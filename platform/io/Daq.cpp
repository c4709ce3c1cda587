/*
 * Supplies fixed English text for each daq error code and picks the backend name, with the
 * TAVRO_DAQ_BACKEND environment variable taking precedence over the stored setting. It also
 * provides a Driver whose board lookup throws DeviceError for every device number, for when no
 * backend is available.
 */
#include "platform/io/Daq.h"

#include <QProcessEnvironment>

namespace daq {

QString errorText(int code)
{
    switch (code) {
    case kOk: return QStringLiteral("No error.");
    case kErrRefused: return QStringLiteral("The board refused the operation.");
    case kErrTimeout: return QStringLiteral("The operation timed out.");
    case kErrOverflow: return QStringLiteral("The acquisition buffer overflowed: data was overwritten before it was read.");
    case kErrGone: return QStringLiteral("The board is no longer available.");
    case kErrBadChannel: return QStringLiteral("The channel is not available on this board.");
    case kErrBadLimits: return QStringLiteral("The input limits are outside the board's range.");
    case kErrBadMode: return QStringLiteral("This channel cannot be used in differential mode.");
    case kErrBadRate: return QStringLiteral("The scan rate is too high for this number of channels.");
    case kErrNoChannels: return QStringLiteral("No channels are configured.");
    case kErrNotConfigured: return QStringLiteral("The operation has not been configured.");
    case kErrBadArgument: return QStringLiteral("An argument is out of range.");
    // Any code without a case, positive ones included, gets a generic text carrying the number.
    default: return QStringLiteral("Unknown error %1.").arg(code);
    }
}

namespace {

class MissingDriver : public Driver {
public:
    // Every device number throws, so callers must catch DeviceError to find out that no driver
    // exists.
    Board& board(int) override { throw DeviceError("no data-acquisition driver"); }
};

} // namespace

QString chosenBackend(const QString& setting)
{
    const QString env = QProcessEnvironment::systemEnvironment().value(QStringLiteral("TAVRO_DAQ_BACKEND"));
    // A variable that is set but empty counts as unset, so the setting and then "emulated" apply.
    if (!env.isEmpty())
        return env;
    return setting.isEmpty() ? QStringLiteral("emulated") : setting;
}

std::unique_ptr<Driver> missingDriver()
{
    return std::make_unique<MissingDriver>();
}

} // namespace daq
