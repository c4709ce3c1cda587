/*
 * Builds the rig's camera drivers and settles where their lock files go: the constructor argument,
 * else the Emulation lock-directory setting, else the runtime location (or the temp directory)
 * with "/tavro-cameras" appended. CreateCamera gives type 1 a Scopira camera over the devices'
 * control of that number. It gives type 2 a Veloxa camera over the one shared board link, but only
 * when that type and number are among the devices' slots. Every other type gets null.
 */
#include "camera/CameraRig.h"

#include "camera/scopira/ScopiraCamera.h"
#include "camera/veloxa/VeloxaCamera.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>

CCameraRig::CCameraRig(std::shared_ptr<CameraDevices> devices, Clock& clock, QString lockDirectory)
    : m_devices(std::move(devices)), m_clock(clock), m_lockDirectory(std::move(lockDirectory))
{
    if (m_lockDirectory.isEmpty())
        m_lockDirectory = fw::Settings::tavro().readString(fw::keys::Emulation::Group, fw::keys::Emulation::LockDirectory,
                                                           QString());
    if (m_lockDirectory.isEmpty()) {
        QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty())
            runtime = QDir::tempPath();
        m_lockDirectory = runtime + QStringLiteral("/tavro-cameras");
    }
}

CCameraRig::~CCameraRig() = default;

QString CCameraRig::ConfiguredList()
{
    namespace k = fw::keys::Emulation;
    const QString stored = fw::Settings::tavro().readString(k::Group, k::Cameras, QString());
    if (!stored.isEmpty())
        return stored;
    const QByteArray env = qgetenv("TAVRO_CAMERAS");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral("board,board-colour,control");
}

std::unique_ptr<CCameraAbstract> CCameraRig::CreateCamera(int type, int number)
{
    if (type == 1) {
        // A number with no control gives no camera rather than a camera without one.
        auto control = m_devices->scopiraControl(number);
        return control ? std::make_unique<CScopiraCamera>(std::move(control)) : nullptr;
    }
    const auto& slots_ = cameraSlots();
    const bool offered = std::any_of(slots_.begin(), slots_.end(),
                                     [&](const CameraSlot& s) { return s.type == type && s.number == number; });
    if (type != 2 || !offered)
        return nullptr;
    // Each number gets its own lock file; number 3 gives "<lock directory>/camera-2-3.lock".
    return std::make_unique<CVeloxaCamera>(veloxaLink(), m_lockDirectory + QStringLiteral("/camera-2-%1.lock").arg(number));
}

VeloxaLink& CCameraRig::veloxaLink()
{
    // Made once, on the first board camera, with whatever board clock is set at that moment; a
    // later SetBoardClock does not reach a link that already exists.
    if (!m_veloxa)
        m_veloxa = std::make_unique<VeloxaLink>(m_devices->boardSystem(), *m_boardClockInUse, m_boardSync);
    return *m_veloxa;
}
