#pragma once
// A camera over an emulated head, in one of two kinds: board-like (camera type 2: every operation,
// 16 recordings, colour operations on colour heads) and control-like (camera type 1: most settings
// answer "not supported", no software trigger, its idle mode reads back as 0). Both feed the live
// and event threads through the callbacks the threads expect, and post the trigger, end-of-recording
// and mode messages to their view. The tests and benchmarks measure the drivers against it.
#include "camera/CameraAbstract.h"
#include "camera/CameraShared.h"
#include "camera/CameraRig.h"
#include "camera/CameraThreads.h"
#include "emulators/camera/CameraHead.h"
#include "emulators/bench/EmulatedBench.h"

#include <QString>

#include <memory>
#include <vector>

class CEmulatedCamera : public CCameraAbstract {
public:
    enum class Profile { Board, Control };

    // sync: the lock shared by the board cameras; lockPath: the file that keeps a second user out.
    CEmulatedCamera(Profile profile, std::shared_ptr<emu::CameraHead> head, CameraSync& sync, QString lockPath);
    ~CEmulatedCamera() override;

    Profile profile() const { return m_profile; }
    emu::CameraHead& head() const { return *m_head; }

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

    // The callbacks of the threads (plain functions; the camera is the fourth argument).
    static int IsFrameReady(CameraSync* sync, int board, int word, CCameraAbstract* camera, int* ready);
    static int GetFrameFormat(CameraSync* sync, int board, int word, CCameraAbstract* camera, int* bits, int* width,
                              int* height, int* byteSize);
    static int CopyLiveFrame(CameraSync* sync, int board, int word, CCameraAbstract* camera, void* buffer,
                             int* byteSize);
    static int PollState(CameraSync* sync, int board, CCameraAbstract* camera, int* state);

private:
    bool board() const { return m_profile == Profile::Board; }
    bool colourOps() const { return board() && m_head->config().colour; }
    // Sends a changed setup: idle while live, the setup, live again.
    int apply(const emu::HeadSetup& setup);
    void configureLiveThread(int word);
    // One frame into dst: raw (top-down) -> colour when asked -> oriented bitmap body.
    struct Geometry {
        int width = 0, height = 0, bits = 8, depth = 0, flipH = 0, flipV = 0, rotation = 0;
    };
    Geometry liveGeometry() const;
    int64_t orientedBytes(const Geometry& g) const;
    bool renderFrame(const Geometry& g, const uint8_t* raw, uint8_t* dst, std::vector<uint8_t>& rgb) const;
    // Frame index of the head's capture (from 0), under m_sync.
    int readCaptureFrame(int capture, int index, int* size, void* buffer);
    void releaseLock();

    Profile m_profile;
    std::shared_ptr<emu::CameraHead> m_head;
    CameraSync& m_sync;
    QString m_lockPath;
    camshared::CameraLockFile m_lock;
    std::shared_ptr<fw::MessageSink> m_owner;
    bool m_connected = false;
    bool m_initialized = false;
    int m_number = 0;

    // Under m_sync: read by the live thread's callbacks.
    int m_percent = 0;
    int m_bits = 8;
    bool m_colourDisplay = false;
    int m_depthMode = 2;  // the interface's word
    int m_flipH = 0, m_flipV = 0, m_rotation = 0;
    float m_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_factory[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int m_mode = kModeIdle;
    int m_currentCapture = -1;
    int m_triggerIndex = 0;
    std::vector<uint8_t> m_liveRaw, m_liveRgb;  // the live thread's
    std::vector<uint8_t> m_readRaw, m_readRgb;  // the caller's
};

// A camera straight over a bench slot's head, without the board's driver and protocol, sharing
// the rig's board lock and lock folder; null for a slot not on the bench or of another type.
std::unique_ptr<CCameraAbstract> CreateEmulatedCamera(CCameraRig& rig, emu::EmulatedBench& bench, int type, int number);
