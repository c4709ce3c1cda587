#pragma once
// The one abstract camera. Every camera implementation derives from it and every other part of the
// program reaches a camera only through it: 68 operations in a fixed slot order, each answering a
// CameraResult; common state (rate table, orientation defaults, the two worker threads); and
// operations shared by implementations and callers (rate-table look-ups, frame sizes, the oriented
// frame copy, thread control, display settings for the live thread).
//
// All operations are called on the user-interface thread. They never throw and show no message,
// except an implementation's own initialisation failure.
#include "camera/CameraThreads.h"
#include "camera/CameraTypes.h"
#include "camera/LiveDisplay.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace fw {
class MessageSink;
}
class CCameraLiveThread;
class CCameraEventThread;

class CCameraAbstract {
public:
    CCameraAbstract();
    // Slot 0. Implementations end their threads before their own members go.
    virtual ~CCameraAbstract();
    CCameraAbstract(const CCameraAbstract&) = delete;
    CCameraAbstract& operator=(const CCameraAbstract&) = delete;

    // Slots 1 to 68.
    // The owner is the camera view's message sink: the camera and its threads post to it.
    virtual int Connect(std::shared_ptr<fw::MessageSink> owner) = 0;
    virtual int ReadCameraInfo(int cameraNumber) = 0;
    virtual int Initialize(int cameraNumber) = 0;
    virtual int GetModelName(QString& text) = 0;
    virtual int GetCameraInfo(int info[kCameraInfoWords]) = 0;
    virtual int IsColor(int* color) = 0;
    virtual int GetImageSize(int* width, int* height) = 0;
    virtual int GetImageOrigin(int* x, int* y) = 0;
    virtual int GetShutter(int* ns) = 0;
    virtual int GetRecordRate(int* fps) = 0;
    // Burst recording answers its frames with percent -1; otherwise frames is -1.
    virtual int GetTriggerPosition(int* edge, int* percent, int* frames) = 0;
    virtual int GetSetupFlag(int* flag) = 0;
    virtual int GetMode(int* mode) = 0;
    virtual int SetImageSize(int width, int height) = 0;
    virtual int SetImageOrigin(int x, int y) = 0;
    virtual int SetImageWindow(int x, int y, int width, int height) = 0;
    virtual int SetShutter(int ns) = 0;
    virtual int SetRecordRate(int fps) = 0;
    virtual int SetTriggerPosition(int edge, int percent, int frames) = 0;
    virtual int Reserved21(int) = 0;
    virtual int SetSlaveMode(bool slave) = 0;
    // liveDuringRecord: for mode 3, non-zero keeps the live picture during the recording. A value,
    // never a place the threads could read later.
    virtual int SetMode(int mode, int word2, int word3, int liveDuringRecord) = 0;
    virtual int GetGain(double* gain) = 0;
    virtual int GetGainList(QString& text) = 0;
    virtual int Reserved26(int) = 0;
    virtual int Reserved27(int) = 0;
    // The red, green and blue levels of a colour camera that takes levels (Reserved32 sets them).
    virtual int Reserved28(int* red, int* green, int* blue) = 0;
    virtual int GetDepthMode(int* mode) = 0;
    virtual int SetGain(double gain) = 0;
    virtual int Reserved31(double) = 0;
    virtual int Reserved32(int, int, int) = 0;
    virtual int SetDepthMode(int mode) = 0;
    virtual int Trigger() = 0;
    virtual int StopRecord() = 0;
    virtual int GetFrameCount(int* frames) = 0;
    virtual int GetMaxFrameCount(int* frames) = 0;
    // *size enters as the buffer's capacity; with no buffer it receives one oriented frame's size.
    virtual int GetFrame(int index, int* size, void* buffer) = 0;
    virtual int GetLiveFrame(int* size, void* buffer) = 0;
    virtual int GetMemoryFrameCount(int* frames) = 0;
    virtual int Reserved41(int) = 0;
    virtual int Reserved42(int* value) = 0;
    virtual int SetMaxFrames(int frames) = 0;
    virtual int GetFirstFrame(int* frame) = 0;
    virtual int Reserved45() = 0;
    virtual int ShowControlWindow(int show) = 0;
    virtual int Reserved47() = 0;
    virtual int Reserved48() = 0;
    virtual int Reserved49() = 0;
    virtual int IsRateSupported(int fps) = 0;
    // *count enters as the arrays' capacity and leaves as the entries written.
    virtual int GetRates(int* rates, int* count, int* flag) = 0;
    virtual int GetSizes(int fps, int* widths, int* heights, int* count, int* flag) = 0;
    virtual int GetShutterList(int fps, int* ns, int* count, int* flag) = 0;
    virtual int Reserved54(int* lengths, int* count, int* flag) = 0;
    virtual int SetOrientation(int flipH, int flipV, int rotation) = 0;
    virtual int GetOrientation(int* flipH, int* flipV, int* rotation) = 0;
    virtual int CopyFrame(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation,
                          const uint8_t* src, uint8_t* dst) = 0;
    virtual int ClearAllBuffers() = 0;
    virtual int ClearLastBuffer() = 0;
    // Negative when every buffer is held.
    virtual int GetRecordedBufferCount(int* count) = 0;
    virtual int GetMaxBuffers(int* count) = 0;
    // Buffers count from 1; -1: the last recorded one.
    virtual int GetSettings(int buffer, int record[kSettingsWords]) = 0;
    virtual int Reserved63(int) = 0;
    virtual int SetColorCoefficients(const float r[3], const float g[3], const float b[3]) = 0;
    virtual int GetColorCoefficients(float r[3], float g[3], float b[3], bool factory) = 0;
    virtual int WhiteBalanceRegion(int left, int top, int right, int bottom, float r[3], float g[3], float b[3]) = 0;
    virtual int ApplyGrayBalance(int red, int green, int blue, float r[3], float g[3], float b[3]) = 0;
    virtual int GetColorAdjustment(int* red, int* green, int* blue) = 0;
    virtual int AdjustColorChannels(int red, int green, int blue, float r[3], float g[3], float b[3]) = 0;

    // Outside the slots: frame `index` of recorded buffer `buffer` (from 1; -1 the last), read as
    // GetFrame reads the last one but with that recording's own size. A camera that holds one
    // recording only answers for -1.
    virtual int GetBufferFrame(int buffer, int index, int* size, void* out);
    // Outside the slots: the owner tells the user in words when the camera stops answering, so a
    // lost camera reaches it as WM_CAMERA_NOT_ANSWERING instead of as the failed call's code. A
    // camera that never loses its connection this way ignores it.
    virtual void SetOwnerTellsOfLostCamera(bool on);

    // ---- Rate table ----
    int FindRate(int fps) const;
    int FindRateSize(int fps, int width, int height) const;
    int IsRateInTable(int fps) const;
    int ListRates(int* rates, int* count, int* flag) const;
    int ListSizes(int fps, int* widths, int* heights, int* count, int* flag) const;

    // The oriented copy with this camera's defaults.
    int OrientFrame(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation,
                    const uint8_t* src, uint8_t* dst) const;

    // ---- Threads ----
    int StartLiveThread();
    int SuspendLiveThread();
    int ResumeLiveThread();
    int EndLiveThread();
    int StartEventThread();
    int EndEventThread();
    CCameraLiveThread* liveThread() const { return m_liveThread.get(); }
    CCameraEventThread* eventThread() const { return m_eventThread.get(); }

    // ---- Display settings for the live thread; 4 while there is none ----
    int SetReticleShown(bool on);
    int SetReticlePosition(int x, int y);
    int SetFitToWindow(bool on);
    int SetPanOffset(int x, int y);
    int SetZoom(double zoom);
    int SetOverviewCorner(int corner);
    int SetLutParams(const CBasicLutParams& colour, const CBasicLutParams& mono);
    int SetDoubleBuffered(bool on);
    int SetSelectionRect(int left, int top, int right, int bottom);
    int SetInfoCorner(int corner);
    int SetInfoShown(bool on);
    int SetVideoTriggerShown(bool on);
    int SetVideoTriggerThreshold(int threshold);
    int SetVideoTriggerRect(int left, int top, int right, int bottom);
    // The drawing area the view offers (its client size).
    int SetDrawingArea(int width, int height);
    // What the live thread last wrote back (zoom, scale, pan); false without a live thread.
    bool GetLiveView(LiveViewBack& back) const;

protected:
    // The live thread made if need be, paused, and set up to paint this camera's frames.
    void SetUpLiveThread(const std::shared_ptr<fw::MessageSink>& owner, int board, int word, FrameReadyFn ready,
                         FrameFormatFn format, CopyFrameFn copy, CameraSync* sync);
    // A new event thread watching this camera from lastState on; not yet running.
    void SetUpEventThread(const std::shared_ptr<fw::MessageSink>& owner, int board, PollFn poll, StateChangeFn change,
                          CameraSync* sync, int lastState);

    const RateRecord* m_rateTable = nullptr;  // not owned
    int m_defaultFlipH = 0;
    int m_defaultFlipV = 0;
    int m_baseRotation = 0;
    std::unique_ptr<CCameraLiveThread> m_liveThread;
    std::unique_ptr<CCameraEventThread> m_eventThread;

private:
    // Makes the live thread, or replaces one that has ended.
    void replaceEndedLiveThread();
    template <class F>
    int forward(F&& change);
};

// Bytes of one frame: rows of width pixels padded to 4 bytes; one byte per pixel when the depth
// mode picks a channel of 24-bit pixels.
int GetFrameByteSize(int width, int height, int bits, int depthMode, int* size);
int64_t FrameByteSize(int width, int height, int bits, int depthMode);
// A frame of width x height unpadded top-down rows to a bitmap body with rows padded to 4 bytes,
// turned by rotation quarter turns, mirrored, and reduced to one channel when the depth mode says.
// defaultFlipH/V are the camera's own orientation, XORed with the asked flips.
void OrientFrame(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation,
                 const uint8_t* src, uint8_t* dst, int defaultFlipH = 0, int defaultFlipV = 0, int baseRotation = 0);
// Whether that copy only moves whole rows (no turn, no mirror, no channel picked): then source
// row y lands at dst + *first + y * *stride (stride negative when the rows are reversed).
bool OrientRows(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation, int64_t* first,
                int64_t* stride, int defaultFlipH = 0, int defaultFlipV = 0, int baseRotation = 0);

// The number the next recording's buffer gets (GetRecordedBufferCount), every buffer held (a
// negative answer) counted as the maximum + 1; none when the camera cannot say.
std::optional<int> NextBufferNumber(CCameraAbstract& camera);

// Exposure choices for a rate: 1e9 / (fps x k) ns for k = 1..10, and k = 11..20 below 8000 fps;
// no more than *count entries.
int ShutterList(int fps, int* ns, int* count);

// The display text of a rate code and its three variant flags.
struct RateOption {
    QString text;
    int a = 0, b = 0, c = 0;
};
RateOption RateOptionText(int code);
