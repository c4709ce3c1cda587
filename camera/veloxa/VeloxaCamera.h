#pragma once
// The camera of the PCI camera board (camera type 2), over the board library: a settings record
// mirroring the board's setup, re-sent whole on every change; live and event threads fed by
// callbacks that read the board; readout of the board's recordings (captures); colour through the
// colour library. Every failed board call is reported once with its name and answered with 2.
#include "camera/CameraAbstract.h"
#include "camera/CameraShared.h"
#include "camera/CameraThreads.h"
#include "camera/veloxa/BoardLibrary.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <mutex>
#include <vector>

// Messages for the user from any thread: shown on the user-interface thread through the prompt
// service, a text repeated within a short time shown once. A worker's messages wait in order for
// the interface thread, which shows them before any of its own.
class GuiThreadMessages : public board::IMessageSink {
public:
    explicit GuiThreadMessages(QString caption = QStringLiteral("Tavro"));
    void show(const QString& text) override;
    // Messages workers left wait for the interface thread.
    bool pending() const;
    // On the interface thread: the messages workers left, shown now, oldest first.
    void showPending();

private:
    struct Pending {
        std::mutex lock;
        std::deque<QString> texts;
        std::atomic<bool> waiting{false};  // texts is not empty; written under lock
        QString caption;
        void showAll();
    };
    std::shared_ptr<Pending> m_pending;  // shared with the deliveries queued to the interface thread
    std::mutex m_lock;
    QString m_last;
    int64_t m_lastNs = 0;
};

// What every board camera of the process shares: the board library, initialised once, and the
// board lock around every board call.
class VeloxaLink {
public:
    VeloxaLink(board::IBoardSystem& system, board::IClock& clock, CameraSync& boardLock);

    // The library initialised once (without freeing captures or messages of its own); the
    // library's code. A failed attempt is tried again by the next caller.
    int Initialize();
    board::CBoardLibrary& library() { return m_library; }
    CameraSync& boardLock() { return m_boardLock; }
    int boardCount() const { return m_boards; }
    const char* driverVersion() const { return m_driverVersion; }
    const char* libraryVersion() const { return m_libraryVersion; }
    GuiThreadMessages& messages() { return m_messages; }

private:
    CameraSync& m_boardLock;
    GuiThreadMessages m_messages;
    board::CBoardLibrary m_library;
    bool m_initialized = false;
    int m_boards = 0;
    char m_driverVersion[16] = {};
    char m_libraryVersion[8] = {};
};

// Interface depth modes <-> the head's depth codes (low byte only; the high byte passes).
int MapVeloxaDepthToHead(int mode);
int MapVeloxaDepthToInterface(int code);
// TriggerEdge <-> head trigger codes.
int VeloxaHeadTrigger(int edge);
int VeloxaEdge(int headCode);
// Period count and prescaler of a rate on the 24 MHz board clock.
void VeloxaPeriod(int rate, uint16_t* period, uint16_t* prescaler);
// The record call's trigger word.
uint32_t VeloxaTriggerWord(int depthCode, int headTrigger, int burstFrames);

struct VeloxaSettings {
    int triggerMode = 4;
    int period = 0;
    int slave = 0;
    int gain = 0;
    int rate = 60;
    int exposure_us = 16666;
    int delay = 0;
    int length = 0;
    int height = 1024;
    int x = 0, y = 0;
    int width = 1280;
    int maxFrames = 0;
    int bits = 8;
    int flipB = 0, flipA = 0;
    int rotation = 0;
    int depthCode = 2;
    int burstFrames = 0;
    int percent = 0;
    int colourDisplay = 0;
    int filtering = 1;
};

// One capture of board memory as the driver knows it.
struct VeloxaBufferEntry {
    int capture = 0, frames = 0, second = 0;
    int x = 0, y = 0, width = 0, height = 0, rate = 0, exposure_us = 0, length = 0, percent = 0, rotation = 0;
    int burstFrames = 0, triggerIndex = 0, edge = 0, stoppedByUser = 0, flipA = 0, flipB = 0, depthMode = 0;
};

class CVeloxaCamera : public CCameraAbstract {
public:
    static constexpr int kInfoBytes = 100;

    CVeloxaCamera(VeloxaLink& link, QString lockPath);
    ~CVeloxaCamera() override;

    int Connect(std::shared_ptr<fw::MessageSink> owner) override;
    int ReadCameraInfo(int cameraNumber) override;
    int Initialize(int cameraNumber) override;
    int GetModelName(QString& text) override;
    int GetCameraInfo(int info[kCameraInfoWords]) override;
    int IsColor(int* color) override;
    int GetImageSize(int* width, int* height) override;
    int GetImageOrigin(int* x, int* y) override;
    int GetShutter(int* ns) override;
    int GetRecordRate(int* fps) override;
    int GetTriggerPosition(int* edge, int* percent, int* frames) override;
    int GetSetupFlag(int* flag) override;
    int GetMode(int* mode) override;
    int SetImageSize(int width, int height) override;
    int SetImageOrigin(int x, int y) override;
    int SetImageWindow(int x, int y, int width, int height) override;
    int SetShutter(int ns) override;
    int SetRecordRate(int fps) override;
    int SetTriggerPosition(int edge, int percent, int frames) override;
    int Reserved21(int) override { return kCameraUnsupported; }
    int SetSlaveMode(bool slave) override;
    int SetMode(int mode, int word2, int word3, int liveDuringRecord) override;
    int GetGain(double* gain) override;
    int GetGainList(QString& text) override;
    int Reserved26(int) override { return kCameraUnsupported; }
    int Reserved27(int) override { return kCameraUnsupported; }
    int Reserved28(int*, int*, int*) override { return kCameraUnsupported; }
    int GetDepthMode(int* mode) override;
    int SetGain(double gain) override;
    int Reserved31(double) override { return kCameraUnsupported; }
    int Reserved32(int, int, int) override { return kCameraUnsupported; }
    int SetDepthMode(int mode) override;
    int Trigger() override;
    int StopRecord() override;
    int GetFrameCount(int* frames) override;
    int GetMaxFrameCount(int* frames) override;
    int GetFrame(int index, int* size, void* buffer) override;
    int GetLiveFrame(int* size, void* buffer) override;
    int GetMemoryFrameCount(int* frames) override;
    int Reserved41(int) override { return kCameraUnsupported; }
    int Reserved42(int* value) override;
    int SetMaxFrames(int frames) override;
    int GetFirstFrame(int*) override { return kCameraUnsupported; }
    int Reserved45() override { return kCameraUnsupported; }
    int ShowControlWindow(int) override { return kCameraOk; }
    int Reserved47() override { return kCameraUnsupported; }
    int Reserved48() override { return kCameraUnsupported; }
    int Reserved49() override { return kCameraUnsupported; }
    int IsRateSupported(int fps) override;
    int GetRates(int* rates, int* count, int* flag) override;
    int GetSizes(int fps, int* widths, int* heights, int* count, int* flag) override;
    int GetShutterList(int fps, int* ns, int* count, int* flag) override;
    int Reserved54(int* lengths, int* count, int* flag) override;
    int SetOrientation(int flipH, int flipV, int rotation) override;
    int GetOrientation(int* flipH, int* flipV, int* rotation) override;
    int CopyFrame(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation,
                  const uint8_t* src, uint8_t* dst) override;
    int ClearAllBuffers() override;
    int ClearLastBuffer() override;
    int GetRecordedBufferCount(int* count) override;
    int GetMaxBuffers(int* count) override;
    int GetSettings(int buffer, int record[kSettingsWords]) override;
    int Reserved63(int) override { return kCameraUnsupported; }
    int SetColorCoefficients(const float r[3], const float g[3], const float b[3]) override;
    int GetColorCoefficients(float r[3], float g[3], float b[3], bool factory) override;
    int WhiteBalanceRegion(int left, int top, int right, int bottom, float r[3], float g[3], float b[3]) override;
    int ApplyGrayBalance(int red, int green, int blue, float r[3], float g[3], float b[3]) override;
    int GetColorAdjustment(int* red, int* green, int* blue) override;
    int AdjustColorChannels(int red, int green, int blue, float r[3], float g[3], float b[3]) override;
    int GetBufferFrame(int buffer, int index, int* size, void* out) override;
    void SetOwnerTellsOfLostCamera(bool on) override { m_ownerTellsOfLoss = on; }

    // Outside the slots: the view's colour processing switch and the information dialog's reset.
    int SetProcessColorInCamera(bool on);
    int GetProcessColorInCamera(bool* on);
    int Reset();
    // A recording read with every parameter given; negative depth, flip or rotation take the
    // capture's own, a negative filtering flag the current one. Frames count from 0.
    int ReadMemoryFrameEx(int capture, int frame, int bits, int depthMode, int filtering, int flipA, int flipB,
                          int rotation, int* size, void* buffer, const float* rows = nullptr);

    const VeloxaSettings& settings() const { return m_settings; }
    int board() const { return m_board; }

    static int IsFrameReady(CameraSync* sync, int board, int word, CCameraAbstract* camera, int* ready);
    static int GetFrameFormat(CameraSync* sync, int board, int word, CCameraAbstract* camera, int* bits, int* width,
                              int* height, int* byteSize);
    static int CopyLiveFrame(CameraSync* sync, int board, int word, CCameraAbstract* camera, void* buffer,
                             int* byteSize);
    static int PollState(CameraSync* sync, int board, CCameraAbstract* camera, int* state);
    static int OnStateChange(const std::shared_ptr<fw::MessageSink>& owner, int newState, int oldState);

private:
    struct Geometry {
        int width = 0, height = 0, bits = 8, depth = 0, filtering = 1, flipA = 0, flipB = 0, rotation = 0;
    };
    // A message for the user; on the interface thread a box, counted while it is up.
    void say(const QString& text);
    void sayNow(const QString& text, const char* caption);
    // The wrappers: each one board call, reported once when it fails; true on success.
    bool report(const char* name, int code);
    bool vInitialize(int cameraNumber);
    bool vStatus();
    bool vConfigStatus();
    bool vSetup(const VeloxaSettings& s);
    bool vSetupStatus(VeloxaSettings& s);
    bool vFreeBuffer(int8_t which);
    bool vDownload(int capture, uint32_t frame, uint8_t* dst, uint32_t* bytes, board::RowLayout rows = {});
    template <class F>
    bool vCall(const char* name, F&& call);

    // A copy of the settings taken under the board lock.
    VeloxaSettings settingsNow() const;
    int apply(const VeloxaSettings& changed);
    int failInitialize(const QString& text);
    void configureLiveThread(int word);
    void resizeBuffers();
    int readFrame(int capture, uint32_t boardFrame, const Geometry& g, int* size, void* dst, const float* rows,
                  std::vector<uint8_t>& raw, std::vector<uint8_t>& rgb);
    bool colourHead() const;
    bool extendedHead() const;
    int maxRate() const;
    void releaseLock();
    void currentMatrix(float* m) const;

    VeloxaLink& m_link;
    QString m_lockPath;
    camshared::CameraLockFile m_lock;
    std::shared_ptr<fw::MessageSink> m_owner;
    // Set and read on any thread: a worker's failed call may be the one that finds the camera gone.
    std::atomic<bool> m_ownerTellsOfLoss{false};
    bool m_connected = false;
    int m_board = 0;
    uint8_t m_info[kInfoBytes] = {};
    VeloxaBufferEntry m_entries[kMaxCaptures + 1];
    VeloxaSettings m_settings;
    int m_next = 1;
    bool m_statusValid = false;
    bool m_overheated = false;
    int m_current = -1;
    VeloxaBufferEntry m_last;
    int m_sensorWidth = 1280, m_sensorHeight = 1024;
    // The picture size the head is set to when asked for width x height.
    std::pair<int, int> takenSize(int width, int height) const;
    float m_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The failure last reported: repeats of it stay quiet until a call succeeds.
    std::mutex m_reportLock;
    std::map<QString, QString, std::less<>> m_reported;  // by call name
    std::vector<uint8_t> m_liveRaw, m_liveRgb;  // the live thread's
    std::vector<uint8_t> m_readRaw, m_readRgb;  // the caller's
};
