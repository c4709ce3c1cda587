#pragma once
// The emulated bench: every device the program drives when no hardware is chosen, made and cabled
// together as on a bench. The camera heads of the camera list share a trigger line and a
// frame-clock bus; board cameras sit behind emulated camera boards (one per board camera), cameras
// of the control kind behind an emulated Scopira control. Cabled to the timing card, each head's
// record start and trigger pulse the card's event input; the card's heartbeat clocks slaved heads
// and is the data boards' external scan clock and counter input; the data boards' frame pulses
// clock heads slaved to the data box, and the recording camera's record output reaches the
// boards' camera line.
//
// The heads outlive the camera windows that show them, as camera memory does.
#include "emulators/board/EmulatedBoard.h"
#include "emulators/camera/CameraHead.h"
#include "platform/io/CameraDevices.h"
#include "platform/io/Daq.h"
#include "platform/time/Clock.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace emu {

class EmuMount;
class FramePulseCable;

struct BenchSettings {
    // The cameras, such as "board,board-colour,control": "board" and "board-colour" are board
    // cameras (type 2, monochrome or colour), "board-extended" a monochrome board camera whose head
    // knows the extended rate table (up to 16000 fps), "control" and "control-colour" cameras of the
    // control kind (type 1; the colour one hands 24-bit frames, its mosaic byte in every channel).
    // At most eight; other words are skipped.
    QString cameras = QStringLiteral("board,board-colour,control");
    // The model of the emulated Scopira controls and the rate codes (with sizes) it offers; the
    // colour controls' own (their codes those of the monochrome model when not given).
    std::string controlModel = "SDEMO";
    std::vector<scopira::RateCodeSize> controlCodes;
    std::string colourControlModel = "SCDEMO";
    std::vector<scopira::RateCodeSize> colourControlCodes;
    // The timing card's and the tracking mount's backend as set ("none": no device, empty: the
    // emulated one); the environment's TAVRO_ZQ_BACKEND and TAVRO_MOUNT_BACKEND come first.
    QString cardBackend;
    QString mountBackend;
};

// The words of the camera list, one per kind of emulated camera the bench makes.
struct BenchCameraWord {
    const char* word;
    int type;
    bool colour;
    bool extended;
};
const std::vector<BenchCameraWord>& BenchCameraWords();

class EmulatedBench : public CameraDevices {
public:
    explicit EmulatedBench(BenchSettings settings = {}, Clock& clock = Clock::system());
    ~EmulatedBench() override;

    // The slots of another camera list, before any head is made.
    void Configure(const QString& list);
    const std::vector<CameraSlot>& cameraSlots() const override { return m_slots; }
    // Made with the heads of every board slot on first use.
    EmulatedBoardSystem& boardSystem() override;
    // A new emulated control over the head of that camera.
    std::shared_ptr<scopira::IScopiraControl> scopiraControl(int number) override;

    // The head of a slot, made on first use; null for a slot not on the bench.
    std::shared_ptr<CameraHead> Head(int type, int number);
    const std::shared_ptr<TriggerLine>& triggerLine() const { return m_line; }
    const std::shared_ptr<SyncBus>& syncBus() const { return m_bus; }
    Clock& clock() const { return m_clock; }
    // The tracking mount on its own line; null when none is chosen or its line would not open.
    EmuMount* mount();

    // Cables every head to the timing card and the card and data boards to the heads' bus (see
    // above). relay hears each head's record start and trigger with the head's slot index, on the
    // head's thread, after the card's pulse.
    void CableToCard(std::function<void(int slot, CameraHead::Event)> relay);
    // The data-acquisition driver the backend names; its emulated boards cabled to the card and
    // the heads.
    std::unique_ptr<daq::Driver> OpenDaqDriver(const QString& backend);
    // A camera's record start or trigger on the camera line of the emulated data board at device,
    // while that board runs; nothing for any other driver or board.
    static void PulseDataBoard(daq::Driver& driver, int device, CameraHead::Event event);

private:
    BenchSettings m_settings;
    Clock& m_clock;
    std::shared_ptr<TriggerLine> m_line;
    std::shared_ptr<SyncBus> m_bus;
    std::vector<CameraSlot> m_slots;
    std::vector<bool> m_extended;  // per slot: its head knows the extended rate table
    std::map<std::pair<int, int>, std::shared_ptr<CameraHead>> m_heads;
    std::unique_ptr<EmulatedBoardSystem> m_boardSystem;
    std::shared_ptr<FramePulseCable> m_frameCable;
};

} // namespace emu
