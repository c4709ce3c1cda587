#include "camera/CameraRig.h"

#include "camera/EmulatedCamera.h"
#include "camera/veloxa/VeloxaCamera.h"
#include "emulators/board/EmulatedBoard.h"
#include "camera/scopira/ScopiraCamera.h"
#include "camera/scopira/ScopiraModels.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <QDir>
#include <QStandardPaths>

CCameraRig::CCameraRig(Clock& clock, QString lockDirectory)
    : m_clock(clock), m_lockDirectory(std::move(lockDirectory)), m_line(std::make_shared<emu::TriggerLine>(clock)),
      m_bus(std::make_shared<emu::SyncBus>())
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

void CCameraRig::Configure(const QString& list)
{
    m_slots.clear();
    int boards = 0, controls = 0;
    for (const QString& raw : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (m_slots.size() == 8)
            break;
        const QString word = raw.trimmed().toLower();
        CameraSlot slot;
        if (word == QLatin1String("board") || word == QLatin1String("board-colour")) {
            slot.type = 2;
            slot.number = boards++;
            slot.colour = word == QLatin1String("board-colour");
            slot.label = QStringLiteral("Emulated Board %1%2").arg(slot.number + 1).arg(slot.colour ? QStringLiteral(" Color") : QString());
        } else if (word == QLatin1String("control")) {
            slot.type = 1;
            slot.number = controls++;
            slot.label = QStringLiteral("Emulated Control %1").arg(slot.number + 1);
        } else {
            continue;
        }
        m_slots.push_back(slot);
    }
}

std::shared_ptr<emu::CameraHead> CCameraRig::Head(int type, int number)
{
    const auto key = std::make_pair(type, number);
    if (auto it = m_heads.find(key); it != m_heads.end())
        return it->second;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const CameraSlot& slot = m_slots[i];
        if (slot.type != type || slot.number != number)
            continue;
        emu::HeadConfig config;
        config.id = int(i) + 1;
        config.colour = slot.colour;
        auto head = std::make_shared<emu::CameraHead>(config, m_clock, m_line, m_bus);
        m_heads[key] = head;
        return head;
    }
    return nullptr;
}

std::unique_ptr<CCameraAbstract> CCameraRig::CreateCamera(int type, int number)
{
    auto head = (type == 1 || type == 2) ? Head(type, number) : nullptr;
    if (!head)
        return nullptr;
    if (type == 2)
        return std::make_unique<CVeloxaCamera>(veloxaLink(), m_lockDirectory + QStringLiteral("/camera-2-%1.lock").arg(number));
    // A Scopira camera: the driver over an emulated control of the demonstration model.
    scopira::ControlConfig config;
    config.model = "SDEMO";
    config.codes = scopira::ControlCodes(QString::fromStdString(config.model));
    return std::make_unique<CScopiraCamera>(std::make_shared<scopira::EmulatedControl>(config, std::move(head)));
}

emu::EmulatedBoardSystem& CCameraRig::boardSystem()
{
    if (!m_boardSystem) {
        std::vector<std::shared_ptr<emu::CameraHead>> heads;
        for (int n = 0; auto head = Head(2, n); ++n)
            heads.push_back(std::move(head));
        m_boardSystem = std::make_unique<emu::EmulatedBoardSystem>(std::move(heads));
    }
    return *m_boardSystem;
}

VeloxaLink& CCameraRig::veloxaLink()
{
    if (!m_veloxa)
        m_veloxa = std::make_unique<VeloxaLink>(boardSystem(), *m_boardClockInUse, m_boardSync);
    return *m_veloxa;
}

std::unique_ptr<CCameraAbstract> CCameraRig::CreateEmulatedCamera(int type, int number)
{
    if (type != 1 && type != 2)
        return nullptr;
    auto head = Head(type, number);
    if (!head)
        return nullptr;
    return std::make_unique<CEmulatedCamera>(type == 2 ? CEmulatedCamera::Profile::Board : CEmulatedCamera::Profile::Control,
                                             std::move(head), m_boardSync,
                                             m_lockDirectory + QStringLiteral("/camera-%1-%2.lock").arg(type).arg(number));
}
