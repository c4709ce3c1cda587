/*
 * Implements the emulated backend and its test controls over a shared list of cameras guarded by
 * one recursive mutex, so any method here may call another that locks again. Grabbers find a
 * camera by MAC, keep it by shared pointer and forward to it under the same lock, and a held grab
 * waits on the gate condition until a release, unplug or reset notifies it. Time is either real
 * steady-clock time minus an origin, or a virtual counter moved only by sleepMs and advanceMs, and
 * either can be frozen. A background thread delivers queued interrupt callbacks outside every lock
 * and, on the real clock, moves all cameras forward about every 5 ms.
 */
#include "emulators/sorncam/EmulatedNetwork.h"

#include "emulators/sorncam/EmulatedCamera.h"

#include <QFile>
#include <QXmlStreamReader>

#include <chrono>
#include <cstdlib>

namespace sorncam {
namespace {

// Only differences of this value mean anything, since the steady clock's epoch is unspecified;
// real network time is it minus m_realOriginUs.
std::int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A grabber linked to one emulated camera; the camera outlives a network reset while linked.
class EmulatedGrabber final : public ipx::Grabber {
public:
    explicit EmulatedGrabber(EmulatedNetwork& network) : m_network(network) {}
    // Locks the network mutex, so the network must still exist when a grabber is destroyed.
    ~EmulatedGrabber() override { disconnect(); }

    ipx::Result connect(const ipx::DeviceEntry& entry) override
    {
        std::lock_guard lock(m_network.mutex());
        auto camera = m_network.cameraByMac(entry.mac);
        if (!camera)
            return ipx::kNotFound;
        if (camera->unplugged())
            return ipx::kNotConnected;
        // Drops any earlier link first, so that camera logs "unlink" and is detached; relinking
        // the same camera logs "unlink" then "link".
        disconnect();
        m_camera = camera;
        m_camera->attach(true);
        // The size is copied at link time; setSize later changes only this grabber's copy, never
        // the camera.
        m_width = m_camera->frameWidth();
        m_height = m_camera->frameHeight();
        m_camera->log("link");
        return ipx::kOk;
    }
    ipx::Result disconnect() override
    {
        std::lock_guard lock(m_network.mutex());
        if (!m_camera)
            return ipx::kOk;
        m_camera->log("unlink");
        m_camera->attach(false);
        m_camera.reset();
        return ipx::kOk;
    }
    bool linked() const override { return m_camera != nullptr; }
    // Dereferences the camera unchecked, so callers must see linked() true first.
    ipx::Device& device() override { return *m_camera; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    ipx::Result setSize(int width, int height) override
    {
        std::lock_guard lock(m_network.mutex());
        if (!m_camera || m_camera->unplugged())
            return ipx::kNotConnected;
        m_camera->log("size " + std::to_string(width) + "x" + std::to_string(height));
        // The size is logged before the check, so a rejected request such as 641x480 still shows
        // in the transcript while the old size stays.
        if (width <= 0 || height <= 0 || width > 640 || height > 480)
            return ipx::kFailed;
        m_width = width;
        m_height = height;
        return ipx::kOk;
    }
    ipx::Result saveConfig() override
    {
        std::lock_guard lock(m_network.mutex());
        if (!m_camera || m_camera->unplugged())
            return ipx::kNotConnected;
        m_camera->log("save config");
        return ipx::kOk;
    }
    ipx::Result grab(int channel, std::uint8_t* buffer, std::size_t size, int) override
    {
        // A unique_lock rather than a guard, because waitAtGate must be able to release it while
        // waiting.
        std::unique_lock lock(m_network.mutex());
        if (!m_camera)
            return ipx::kNotConnected;
        if (channel < 0 || channel >= m_camera->channelCount())
            return ipx::kNotFound;
        // The local copy keeps the camera alive if another thread disconnects this grabber or
        // resetAll empties the list during the wait.
        const std::shared_ptr<EmulatedCamera> camera = m_camera;  // the gate lets the lock go meanwhile
        m_network.waitAtGate(*camera, lock);
        return camera->grab(buffer, size);
    }

private:
    EmulatedNetwork& m_network;
    std::shared_ptr<EmulatedCamera> m_camera;
    int m_width = 0;
    int m_height = 0;
};

// Base 0 takes C-style prefixes, so "0x1F" gives 31 and "31" gives 31; an absent attribute reads
// as an empty string, fails, and yields the fallback.
std::uint32_t numberOf(const QString& text, std::uint32_t fallback)
{
    bool ok = false;
    std::uint32_t v = text.toUInt(&ok, 0);
    return ok ? v : fallback;
}

}  // namespace

EmulatedNetwork::EmulatedNetwork() : m_realOriginUs(steadyUs())
{
    // Started last in the body, after every member is initialised, since run() reads them at once.
    m_thread = std::thread([this] { run(); });
}

EmulatedNetwork::~EmulatedNetwork()
{
    {
        std::lock_guard lock(m_queueMutex);
        // Set under the queue mutex so run() cannot miss it between its check and its wait; join
        // then waits for any callback in progress.
        m_quit = true;
    }
    m_queueWake.notify_all();
    m_thread.join();
}

// Interrupts in the order raised, each called without any lock of the network. In real time the
// cameras are also moved along here, so a trigger arrives without anyone asking.
void EmulatedNetwork::run()
{
    // The queue lock is always released before the network lock is taken, so this thread never
    // waits on the network while holding the queue.
    std::unique_lock lock(m_queueMutex);
    while (!m_quit) {
        if (m_queue.empty()) {
            // The 5 ms wait doubles as the real-time tick, which only happens while the queue
            // stays empty; a steady stream of interrupts delays it.
            m_queueWake.wait_for(lock, std::chrono::milliseconds(5));
            if (m_queue.empty()) {
                lock.unlock();
                {
                    std::lock_guard net(m_mutex);
                    // On the virtual clock nothing moves here; only sleepMs and advanceMs push
                    // time.
                    if (!m_virtual)
                        advanceAll();
                }
                lock.lock();
            }
            continue;
        }
        // Moved out and called with no lock held, so the callback may call straight back into the
        // network or a camera.
        auto callback = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        (*callback)();
        lock.lock();
    }
}

void EmulatedNetwork::queueInterrupt(std::shared_ptr<std::function<void()>> callback)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(callback));
    }
    m_queueWake.notify_all();
}

std::int64_t EmulatedNetwork::nowUs() const
{
    std::lock_guard lock(m_mutex);
    // A stopped virtual clock needs no branch, since sleepMs and advanceMs leave m_virtualUs alone
    // while stopped.
    if (m_virtual)
        return m_virtualUs;
    // Example: origin 1,000,000 and steady 1,250,000 give 250,000 us; while stopped the value
    // stays at the moment of the stop.
    return m_stopped ? m_stoppedAtUs : steadyUs() - m_realOriginUs;
}

void EmulatedNetwork::advanceAll()
{
    // Callers hold m_mutex already; nowUs locks it again, which the recursive mutex allows.
    // Unplugged cameras are skipped and keep their old time.
    std::int64_t now = nowUs();
    for (auto& c : m_cameras)
        if (!c->unplugged())
            c->advanceTo(now);
}

// Our own list of emulated cameras: <sorn><camera name= mac= ip= adapter= .../></sorn>. SORN_CONFIG
// names another file in place of the one asked for. Cameras already on the link stay.
ipx::Result EmulatedNetwork::loadConfig(const std::string& path)
{
    // An empty SORN_CONFIG counts as unset and the given path is used.
    const char* overridden = std::getenv("SORN_CONFIG");
    QFile file(QString::fromStdString(overridden && *overridden ? std::string(overridden) : path));
    if (!file.open(QIODevice::ReadOnly))
        return ipx::kBadConfig;
    QXmlStreamReader xml(&file);
    std::vector<CameraSpec> found;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("sorn"))
        return ipx::kBadConfig;
    while (xml.readNextStartElement()) {
        // At most 64 cameras are taken; extra cameras and other elements are passed over by
        // skipCurrentElement.
        if (xml.name() == QLatin1String("camera") && found.size() < 64) {
            auto a = xml.attributes();
            CameraSpec spec;
            spec.name = a.value("name").toString().left(127).toStdString();
            if (a.hasAttribute("mac"))
                spec.mac = a.value("mac").toString().left(127).toStdString();
            if (a.hasAttribute("ip"))
                spec.ip = "[" + a.value("ip").toString().left(64).toStdString() + "]";
            if (a.hasAttribute("adapter"))
                spec.adapterId = a.value("adapter").toString().left(127).toStdString();
            spec.accessMode = int(numberOf(a.value("access").toString(), 1));
            // The cast keeps the low 8 bits, so firmware="300" becomes 44.
            spec.firmware = std::uint8_t(numberOf(a.value("firmware").toString(), 140));
            spec.modelWords[0] = numberOf(a.value("serial").toString(), spec.modelWords[0]);
            spec.modelWords[1] = numberOf(a.value("model").toString(), spec.modelWords[1]);
            spec.modelWords[3] = numberOf(a.value("defaults").toString(), spec.modelWords[3]);
            found.push_back(spec);
        }
        xml.skipCurrentElement();
    }
    // Parsing fills a local list first, so a malformed file adds no camera at all.
    if (xml.hasError())
        return ipx::kBadConfig;
    std::lock_guard lock(m_mutex);
    // A MAC already present is skipped, including one added earlier from the same file, so the
    // first entry for a MAC wins.
    for (const CameraSpec& spec : found)
        if (!cameraByMac(spec.mac))
            addCamera(spec);
    return ipx::kOk;
}

// The timeout is ignored; unplugged cameras are left out of the list.
ipx::Result EmulatedNetwork::find(std::vector<ipx::DeviceEntry>& found, int)
{
    std::lock_guard lock(m_mutex);
    found.clear();
    for (auto& c : m_cameras)
        if (!c->unplugged())
            found.push_back(c->entry());
    return ipx::kOk;
}

// Stands in for the interactive picker: the index a test or the host chose, else the only camera.
ipx::Result EmulatedNetwork::selectDevice(ipx::DeviceEntry& chosen)
{
    std::lock_guard lock(m_mutex);
    // Example: no pick and two cameras give -1 and kCancelled; a pick out of range or of an
    // unplugged camera is cancelled too.
    int index = m_picked >= 0 ? m_picked : (m_cameras.size() == 1 ? 0 : -1);
    if (index < 0 || index >= int(m_cameras.size()) || m_cameras[std::size_t(index)]->unplugged())
        return ipx::kCancelled;
    chosen = m_cameras[std::size_t(index)]->entry();
    return ipx::kOk;
}

// The device takes its new address and name at once; both show in its transcript.
ipx::Result EmulatedNetwork::setIp(const ipx::DeviceEntry& device, const std::string& ipBracketed)
{
    std::lock_guard lock(m_mutex);
    auto camera = cameraByMac(device.mac);
    if (!camera || camera->unplugged())
        return ipx::kNotFound;
    camera->setNetworkIdentity(ipBracketed, camera->spec().name);
    camera->log("set ip " + ipBracketed);
    return ipx::kOk;
}

ipx::Result EmulatedNetwork::setName(const std::string& mac, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    auto camera = cameraByMac(mac);
    if (!camera || camera->unplugged())
        return ipx::kNotFound;
    camera->setNetworkIdentity(camera->spec().ip, name);
    camera->log("set name " + name);
    return ipx::kOk;
}

std::unique_ptr<ipx::Grabber> EmulatedNetwork::makeGrabber() { return std::make_unique<EmulatedGrabber>(*this); }

void EmulatedNetwork::sleepMs(int ms)
{
    // The real sleep happens after the lock is dropped, so other threads keep working; a stopped
    // real clock returns without sleeping.
    bool real = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_virtual) {
            if (!m_stopped)
                m_virtualUs += std::int64_t(ms) * 1000;
            // Runs even when stopped, so cameras still catch up to the frozen time.
            advanceAll();
        } else {
            real = !m_stopped;
        }
    }
    if (real)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void EmulatedNetwork::resetAll()
{
    {
        std::lock_guard lock(m_mutex);
        for (auto& c : m_cameras)
            c->releaseReadouts();  // a camera still linked outlives the reset: its reader goes on
        m_cameras.clear();
        m_virtual = false;
        m_stopped = false;
        m_picked = -1;
    }
    m_gateOpened.notify_all();
}

int EmulatedNetwork::addCamera(const CameraSpec& spec)
{
    std::lock_guard lock(m_mutex);
    // The index is the position in the list, which at() and the Control calls use.
    m_cameras.push_back(std::make_shared<EmulatedCamera>(*this, spec, int(m_cameras.size())));
    return int(m_cameras.size()) - 1;
}

int EmulatedNetwork::cameraCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_cameras.size());
}

void EmulatedNetwork::useVirtualClock(bool on)
{
    std::lock_guard lock(m_mutex);
    if (on == m_virtual)
        return;
    // Time carries on from where it stood, so the cameras never see it jump back.
    std::int64_t now = nowUs();
    m_virtual = on;
    if (on)
        m_virtualUs = now;
    else
        m_realOriginUs = steadyUs() - now;
}

void EmulatedNetwork::advanceMs(std::int64_t ms)
{
    std::lock_guard lock(m_mutex);
    // On the real clock ms is ignored and the cameras are only brought up to the current real
    // time.
    if (m_virtual && !m_stopped)
        m_virtualUs += ms * 1000;
    advanceAll();
}

void EmulatedNetwork::stopClock(bool stopped)
{
    std::lock_guard lock(m_mutex);
    if (stopped == m_stopped)
        return;
    if (stopped)
        m_stoppedAtUs = nowUs();
    else if (!m_virtual)
        m_realOriginUs = steadyUs() - m_stoppedAtUs;
    m_stopped = stopped;
}

std::shared_ptr<EmulatedCamera> EmulatedNetwork::cameraByMac(const std::string& mac) const
{
    std::lock_guard lock(m_mutex);
    for (auto& c : m_cameras)
        if (c->spec().mac == mac)
            return c;
    return nullptr;
}

// vector::at throws std::out_of_range for a bad index, which every Control hook passes on.
EmulatedCamera& EmulatedNetwork::at(int camera) const { return *m_cameras.at(std::size_t(camera)); }

// The guard lives through expr, so each hook runs as one locked statement.
#define SORNCAM_LOCKED(expr)              \
    do {                                  \
        std::lock_guard lock(m_mutex);    \
        expr;                             \
    } while (0)

// Cameras are brought to the current time first, so the input edge falls at now and not at a
// camera's older time.
void EmulatedNetwork::setExternalInput(int camera, bool high) { SORNCAM_LOCKED(advanceAll(); at(camera).setExternalInput(high)); }
void EmulatedNetwork::pulseExternalInput(int camera) { SORNCAM_LOCKED(advanceAll(); at(camera).pulseExternalInput()); }
void EmulatedNetwork::pulseExternalInputAfterRecordStart(int camera, int ms) { SORNCAM_LOCKED(at(camera).pulseAfterRecordStart(ms)); }
void EmulatedNetwork::raiseInterrupt(int camera, int times) { SORNCAM_LOCKED(at(camera).raiseInterrupt(times)); }
void EmulatedNetwork::refuseCommands(int camera, int skip, int count) { SORNCAM_LOCKED(at(camera).refuseCommands(skip, count)); }
void EmulatedNetwork::faultAnswers(int camera, AnswerFault fault, int skip, int count) { SORNCAM_LOCKED(at(camera).faultAnswers(fault, skip, count)); }
void EmulatedNetwork::failGrabs(int camera, int count) { SORNCAM_LOCKED(at(camera).failGrabs(count)); }
void EmulatedNetwork::scriptAnswers(int camera, const std::vector<std::uint8_t>& bytes) { SORNCAM_LOCKED(at(camera).scriptAnswers(bytes)); }
void EmulatedNetwork::unplug(int camera)
{
    SORNCAM_LOCKED(at(camera).unplug());
    // Notified after the lock is gone; an unplugged camera counts as an open gate.
    m_gateOpened.notify_all();
}
void EmulatedNetwork::unplugAfterGrabs(int camera, int grabs) { SORNCAM_LOCKED(at(camera).unplugAfterGrabs(grabs)); }
void EmulatedNetwork::holdReadouts(int camera, int afterGrabs) { SORNCAM_LOCKED(at(camera).holdReadouts(afterGrabs)); }

void EmulatedNetwork::releaseReadouts(int camera)
{
    SORNCAM_LOCKED(at(camera).releaseReadouts());
    m_gateOpened.notify_all();
}

bool EmulatedNetwork::readoutHeld(int camera) const
{
    std::lock_guard lock(m_mutex);
    return at(camera).readoutHeld();
}

void EmulatedNetwork::waitAtGate(EmulatedCamera& camera, std::unique_lock<std::recursive_mutex>& lock)
{
    // The lock must be held exactly once: the wait unlocks it once, and a deeper hold would keep
    // the mutex from everyone else.
    if (!camera.holdsThisGrab())
        return;
    camera.log("grab held");
    camera.setReadoutHeld(true);
    // notify_all wakes waiters of every camera; the predicate sends back to sleep any whose own
    // gate is still shut.
    m_gateOpened.wait(lock, [&] { return camera.gateOpen(); });
    camera.setReadoutHeld(false);
}

void EmulatedNetwork::clearTranscript(int camera) { SORNCAM_LOCKED(at(camera).transcript().clear()); }
void EmulatedNetwork::setUserRegister(int camera, int reg, int value) { SORNCAM_LOCKED(at(camera).storeRegister(reg, value)); }

void EmulatedNetwork::setEeprom(int camera, int address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    auto& image = at(camera).eeprom();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        image[(std::size_t(address) + i) % image.size()] = bytes[i];
}

std::vector<std::string> EmulatedNetwork::transcript(int camera) const
{
    std::lock_guard lock(m_mutex);
    // Returned by copy so the caller reads it after the lock is released.
    return at(camera).transcript();
}

int EmulatedNetwork::userRegister(int camera, int reg) const
{
    std::lock_guard lock(m_mutex);
    return at(camera).readRegister(reg);
}

int EmulatedNetwork::sensorRegister(int camera, int reg) const
{
    std::lock_guard lock(m_mutex);
    return at(camera).sensorRegister(reg);
}

std::vector<std::uint8_t> EmulatedNetwork::eeprom(int camera) const
{
    std::lock_guard lock(m_mutex);
    return at(camera).eeprom();
}

std::string EmulatedNetwork::plcProgram(int camera) const
{
    std::lock_guard lock(m_mutex);
    return at(camera).plcText();
}

bool EmulatedNetwork::recording(int camera) const
{
    std::lock_guard lock(m_mutex);
    // The camera is brought up to the current time first, so a recording that has ended by now
    // reads as stopped.
    at(camera).advanceTo(nowUs());
    return at(camera).recording();
}

std::int64_t EmulatedNetwork::triggerFrameStamp(int camera) const
{
    std::lock_guard lock(m_mutex);
    return at(camera).triggerFrameStamp();
}

std::int64_t EmulatedNetwork::framesRecorded(int camera) const
{
    std::lock_guard lock(m_mutex);
    return at(camera).framesRecorded();
}

}  // namespace sorncam
