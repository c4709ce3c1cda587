#pragma once
// The Scopira camera (camera type 1): the abstract camera over the Scopira camera control. The
// driver adds what the control does not know: the model table with its rates and sizes, the rate
// codes, the exposure as a divisor of the frame time, and colour from the model name. Operations
// the control has no call for answer "not supported".
//
// The live and event threads read the control through the same lock as the caller's operations.
#include "camera/CameraAbstract.h"
#include "camera/CameraThreads.h"
#include "platform/io/ScopiraControl.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class CScopiraCamera : public CCameraAbstract {
public:
    explicit CScopiraCamera(std::shared_ptr<scopira::IScopiraControl> control);
    ~CScopiraCamera() override;

    scopira::IScopiraControl& control() const { return *m_control; }

    int Connect(std::shared_ptr<fw::MessageSink> owner) override;
    int ReadCameraInfo(int cameraNumber) override;
    int Initialize(int cameraNumber) override;
    int GetModelName(QString& text) override;
    int GetCameraInfo(int info[kCameraInfoWords]) override;
    int IsColor(int* color) override;
    int GetImageSize(int* width, int* height) override;
    int GetImageOrigin(int*, int*) override { return kCameraUnsupported; }
    int GetShutter(int* ns) override;
    int GetRecordRate(int* fps) override;
    int GetTriggerPosition(int* edge, int* percent, int* frames) override;
    int GetSetupFlag(int* flag) override;
    int GetMode(int* mode) override;
    int SetImageSize(int width, int height) override;
    int SetImageOrigin(int, int) override { return kCameraUnsupported; }
    int SetImageWindow(int, int, int, int) override { return kCameraUnsupported; }
    int SetShutter(int ns) override;
    int SetRecordRate(int fps) override;
    int SetTriggerPosition(int edge, int percent, int frames) override;
    int Reserved21(int) override { return kCameraUnsupported; }
    int SetSlaveMode(bool slave) override;
    int SetMode(int mode, int word2, int word3, int liveDuringRecord) override;
    int GetGain(double*) override { return kCameraUnsupported; }
    int GetGainList(QString&) override { return kCameraUnsupported; }
    int Reserved26(int) override { return kCameraUnsupported; }
    int Reserved27(int) override { return kCameraUnsupported; }
    int Reserved28(int*, int*, int*) override { return kCameraUnsupported; }
    int GetDepthMode(int*) override { return kCameraUnsupported; }
    int SetGain(double) override { return kCameraUnsupported; }
    int Reserved31(double) override { return kCameraUnsupported; }
    int Reserved32(int, int, int) override { return kCameraUnsupported; }
    int SetDepthMode(int) override { return kCameraUnsupported; }
    int Trigger() override { return kCameraUnsupported; }
    int StopRecord() override { return kCameraUnsupported; }
    int GetFrameCount(int* frames) override;
    int GetMaxFrameCount(int* frames) override;
    int GetFrame(int index, int* size, void* buffer) override;
    int GetLiveFrame(int*, void*) override { return kCameraUnsupported; }
    int GetMemoryFrameCount(int* frames) override;
    int Reserved41(int value) override;
    int Reserved42(int* value) override;
    int SetMaxFrames(int) override { return kCameraUnsupported; }
    int GetFirstFrame(int*) override { return kCameraUnsupported; }
    int Reserved45() override;
    int ShowControlWindow(int show) override;
    int Reserved47() override;
    int Reserved48() override;
    int Reserved49() override;
    int IsRateSupported(int fps) override;
    int GetRates(int* rates, int* count, int* flag) override;
    int GetSizes(int fps, int* widths, int* heights, int* count, int* flag) override;
    int GetShutterList(int fps, int* ns, int* count, int* flag) override;
    int Reserved54(int*, int*, int*) override { return kCameraUnsupported; }
    int SetOrientation(int, int, int) override { return kCameraUnsupported; }
    int GetOrientation(int*, int*, int*) override { return kCameraUnsupported; }
    int CopyFrame(int, int, int, int, int, int, int, const uint8_t*, uint8_t*) override { return kCameraUnsupported; }
    int ClearAllBuffers() override { return kCameraUnsupported; }
    int ClearLastBuffer() override { return kCameraUnsupported; }
    int GetRecordedBufferCount(int*) override { return kCameraUnsupported; }
    int GetMaxBuffers(int*) override { return kCameraUnsupported; }
    void SetOwnerTellsOfLostCamera(bool on) override { m_ownerTellsOfLoss = on; }
    int GetSettings(int buffer, int record[kSettingsWords]) override;
    int Reserved63(int) override { return kCameraUnsupported; }
    int SetColorCoefficients(const float*, const float*, const float*) override { return kCameraUnsupported; }
    int GetColorCoefficients(float*, float*, float*, bool) override { return kCameraUnsupported; }
    int WhiteBalanceRegion(int, int, int, int, float*, float*, float*) override { return kCameraUnsupported; }
    int ApplyGrayBalance(int, int, int, float*, float*, float*) override { return kCameraUnsupported; }
    int GetColorAdjustment(int*, int*, int*) override { return kCameraUnsupported; }
    int AdjustColorChannels(int, int, int, float*, float*, float*) override { return kCameraUnsupported; }

    // The divisor of the frame time for an exposure at a rate: rounded half up, at least 1, and at
    // most 10 from 8000 frames per second on; 0 for an exposure or rate not above 0.
    static int ShutterDivisor(int ns, int fps);
    bool controlWindowShown() const { return m_controlShown; }

private:
    // The model text of the information block.
    QString modelText();
    int frameBytes() const;
    void configureLiveThread(int word);
    static int IsFrameReady(CameraSync* sync, int board, int word, CCameraAbstract* camera, int* ready);
    static int GetFrameFormat(CameraSync* sync, int board, int word, CCameraAbstract* camera, int* bits, int* width,
                              int* height, int* byteSize);
    static int CopyLiveFrame(CameraSync* sync, int board, int word, CCameraAbstract* camera, void* buffer,
                             int* byteSize);
    static int PollState(CameraSync* sync, int board, CCameraAbstract* camera, int* state);

    std::shared_ptr<scopira::IScopiraControl> m_control;
    CameraSync m_sync;
    std::shared_ptr<fw::MessageSink> m_owner;
    bool m_connected = false;
    bool m_controlShown = false;
    // The owner is told once when the live thread finds the control silent, again only after it answered.
    std::atomic<bool> m_ownerTellsOfLoss{false};
    std::atomic<bool> m_lossTold{false};
    int m_number = 0;
    // Under m_sync: the size the control last accepted and the bits of a pixel.
    int m_width = 0;
    int m_height = 0;
    int m_bits = 8;
};
