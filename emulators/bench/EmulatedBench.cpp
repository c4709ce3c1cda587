/*
 * Builds the bench's devices on demand and wires them together. Configure turns the camera list
 * into slots. Head makes one head per slot, caches it, and boardSystem and scopiraControl wrap
 * those heads in an emulated board or control. CableToCard and OpenDaqDriver then join the heads,
 * the timing card and the data boards through the shared SyncBus and the FramePulseCable. That
 * cable stays empty until an emulated data driver opens, so until then the bus gets no frame
 * pulses from it.
 */
#include "emulators/bench/EmulatedBench.h"

#include "emulators/daq/EmulatedBoard.h"
#include "emulators/mount/EmuMount.h"
#include "emulators/scopira/EmulatedScopira.h"
#include "emulators/timecard/EmuCard.h"
#include "emulators/timecard/ZqDriver.h"

#include <algorithm>
#include <mutex>

namespace emu {

// The data boards' frame-pulse line, cabled to the heads' bus once a driver is open: heads slaved
// to the data box take their frames from it while a run gives pulses.
class FramePulseCable {
public:
    // Replacing the output under the lock lets a later driver take over the cable while the bus
    // may be asking for pulses on another thread.
    void plug(std::shared_ptr<daq::FramePulseOutput> output)
    {
        std::lock_guard lock(m_lock);
        m_output = std::move(output);
    }
    // Copies the output pointer under the lock and asks it outside the lock, so a slow output
    // never holds up plug. The result is empty when nothing is plugged or when the output gives no
    // count for ns.
    std::optional<int64_t> pulsesAt(int64_t ns)
    {
        std::shared_ptr<daq::FramePulseOutput> output;
        {
            std::lock_guard lock(m_lock);
            output = m_output;
        }
        if (!output)
            return std::nullopt;
        const std::optional<long long> pulses = output->pulsesAt(ns);
        return pulses ? std::optional<int64_t>(*pulses) : std::nullopt;
    }

private:
    std::mutex m_lock;
    std::shared_ptr<daq::FramePulseOutput> m_output;
};

EmulatedBench::EmulatedBench(BenchSettings settings, Clock& clock)
    : m_settings(std::move(settings)), m_clock(clock), m_line(std::make_shared<TriggerLine>(clock)),
      m_bus(std::make_shared<SyncBus>()), m_frameCable(std::make_shared<FramePulseCable>())
{
    // The slots come from the settings at once, so cameraSlots answers before any head is made.
    Configure(m_settings.cameras);
    // An empty backend name chooses nothing here.
    if (!m_settings.cardBackend.isEmpty())
        zq::chooseBackend(m_settings.cardBackend.toStdString());
}

EmulatedBench::~EmulatedBench() = default;

const std::vector<BenchCameraWord>& BenchCameraWords()
{
    // Type 2 marks board cameras and type 1 control cameras, as Configure, Head and boardSystem
    // use it.
    static const std::vector<BenchCameraWord> words = {
        {"board", 2, false, false},
        {"board-colour", 2, true, false},
        {"board-extended", 2, false, true},
        {"control", 1, false, false},
        {"control-colour", 1, true, false},
    };
    return words;
}

void EmulatedBench::Configure(const QString& list)
{
    // Both vectors are rebuilt together and stay index-aligned: m_extended[i] belongs to
    // m_slots[i].
    m_slots.clear();
    m_extended.clear();
    int boards = 0, controls = 0;
    for (const QString& raw : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Once eight slots are filled, the rest of the list is ignored.
        if (m_slots.size() == 8)
            break;
        const QString word = raw.trimmed().toLower();
        const auto& words = BenchCameraWords();
        const auto known = std::find_if(words.begin(), words.end(),
                                        [&](const BenchCameraWord& w) { return word == QLatin1String(w.word); });
        // An unknown word is skipped without using up a number.
        if (known == words.end())
            continue;
        CameraSlot slot;
        slot.type = known->type;
        // Boards and controls are numbered separately from 0 in list order, so
        // "board,control,board-colour" gives board 0, control 0 and board 1.
        slot.number = known->type == 2 ? boards++ : controls++;
        slot.colour = known->colour;
        // The label counts from 1, so board number 1 with colour becomes "Emulated Board 2 Color".
        slot.label = QStringLiteral("Emulated %1 %2%3")
                         .arg(known->type == 2 ? QStringLiteral("Board") : QStringLiteral("Control"))
                         .arg(slot.number + 1)
                         .arg(slot.colour ? QStringLiteral(" Color") : QString());
        m_slots.push_back(slot);
        m_extended.push_back(known->extended);
    }
}

std::shared_ptr<CameraHead> EmulatedBench::Head(int type, int number)
{
    // A head is made once per (type, number) and handed out again on later calls, so the board
    // system, the controls and the cabling all share one head.
    const auto key = std::make_pair(type, number);
    if (auto it = m_heads.find(key); it != m_heads.end())
        return it->second;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const CameraSlot& slot = m_slots[i];
        if (slot.type != type || slot.number != number)
            continue;
        HeadConfig config;
        // The id is the slot's position plus 1, so the first slot's head has id 1.
        config.id = int(i) + 1;
        config.colour = slot.colour;
        if (m_extended[i]) {
            config.extended = true;
            config.maxRate = 16000;
        }
        auto head = std::make_shared<CameraHead>(config, m_clock, m_line, m_bus);
        m_heads[key] = head;
        return head;
    }
    // No slot has that type and number.
    return nullptr;
}

EmulatedBoardSystem& EmulatedBench::boardSystem()
{
    if (!m_boardSystem) {
        std::vector<std::shared_ptr<CameraHead>> heads;
        // Board numbers run from 0 without gaps, so asking until the first null collects every
        // board slot in order. Board n of the system drives board camera n.
        for (int n = 0; auto head = Head(2, n); ++n)
            heads.push_back(std::move(head));
        m_boardSystem = std::make_unique<EmulatedBoardSystem>(std::move(heads));
    }
    return *m_boardSystem;
}

std::shared_ptr<scopira::IScopiraControl> EmulatedBench::scopiraControl(int number)
{
    auto head = Head(1, number);
    if (!head)
        return nullptr;
    scopira::ControlConfig config;
    config.model = m_settings.controlModel;
    config.codes = m_settings.controlCodes;
    // A colour control takes the colour model and 24 bits. It keeps the monochrome rate codes
    // unless colour codes are given.
    if (head->config().colour) {
        config.model = m_settings.colourControlModel;
        if (!m_settings.colourControlCodes.empty())
            config.codes = m_settings.colourControlCodes;
        config.bits = 24;
    }
    // Each call makes a new control, over the same cached head.
    return std::make_shared<scopira::EmulatedControl>(config, std::move(head));
}

EmuMount* EmulatedBench::mount()
{
    return EmuMount::shared(m_settings.mountBackend.toStdString());
}

void EmulatedBench::CableToCard(std::function<void(int slot, CameraHead::Event)> relay)
{
    // Each listener keeps its slot index. It pulses the card's event input with a rising and then
    // a falling edge before relaying, so relay runs after the card has seen the pulse.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (const auto head = Head(m_slots[i].type, m_slots[i].number))
            head->SetEventListener([relay, index = int(i)](CameraHead::Event event) {
                zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
                card.injectEdge(true);
                card.injectEdge(false);
                relay(index, event);
            });
    // Its heartbeat output clocks heads slaved to it; so do the boards' frame pulses.
    m_bus->SetOutsideTicks([](int64_t ns) { return zq::emu::EmuCard::instance().heartbeatTicksAtHost(ns / 1000); },
                           [] { return zq::emu::EmuCard::instance().heartbeatEnabled(); });
    // The bus holds the cable by shared pointer. Its pulses stay empty until OpenDaqDriver plugs
    // an emulated board output into it.
    m_bus->SetOutsidePulses([cable = m_frameCable](int64_t ns) { return cable->pulsesAt(ns); });
}

std::unique_ptr<daq::Driver> EmulatedBench::OpenDaqDriver(const QString& backend)
{
    // A backend that gives a non-emulated driver gets it back as opened, with no cabling.
    std::unique_ptr<daq::Driver> driver = daq::openDriver(backend);
    if (auto* emulated = dynamic_cast<daq::EmulatedDriver*>(driver.get())) {
        // What a user sees on the bench lies inside each channel's range; the ramp of raw scan
        // numbers is for the tests that pick it.
        for (int device = 1; device <= 3; ++device)
            if (daq::EmulatedBoard* board = emulated->emulated(device))
                board->setSignal(daq::Signal::Sine);
        // From here on, heads slaved to the data box take their frames from this driver's frame
        // output.
        m_frameCable->plug(emulated->frameOutput());
        // The same bus carries the recording camera's record output the other way, to the boards'
        // camera line: a camera can clock the scans.
        emulated->cableCameraPulses([bus = m_bus](int64_t ns) -> std::optional<long long> {
            // Only converts the optional's integer type.
            const std::optional<int64_t> pulses = bus->RecordPulsesAt(ns);
            return pulses ? std::optional<long long>(*pulses) : std::nullopt;
        });
        // The card's heartbeat is the boards' external scan clock and what their counters count;
        // the boards ask on the steady clock the card's host time runs on.
        emulated->cableExternalClock(
            [](int64_t ns) { return (long long)zq::emu::EmuCard::instance().heartbeatTicksAtHost(ns / 1000); },
            [] { return zq::emu::EmuCard::instance().heartbeatHz(); });
    }
    return driver;
}

void EmulatedBench::PulseDataBoard(daq::Driver& driver, int device, CameraHead::Event event)
{
    // Nothing happens unless the driver is emulated, device has an emulated board and that board
    // is running.
    auto* emulated = dynamic_cast<daq::EmulatedDriver*>(&driver);
    daq::EmulatedBoard* board = emulated ? emulated->emulated(device) : nullptr;
    if (!board || !board->running())
        return;
    // RecordStarted starts the board's camera line; every other event counts as a trigger.
    if (event == CameraHead::Event::RecordStarted)
        board->cameraStart();
    else
        board->trigger();
}

} // namespace emu
