#pragma once
// The camera as every window of the camera program sees it: the operations the program calls
// (pure, so a camera that lacks one does not compile) and what all cameras share: the table of
// supported modes, frame sizes, the frame copy with flips, rotation and channel extraction, and the
// control of the live-picture thread.
#include <QString>

#include <cstdint>
#include <memory>

class QObject;

namespace kandro {

class CCameraLiveThread;

enum CameraResult { kCameraOk = 0, kCameraFailed = 2, kCameraNotSupported = 4 };
enum CameraMode { kModeLive = 1, kModePlayback = 2, kModeRecord = 3, kModeUnsupported = 4, kModeIdle = 5 };

// One supported (rate, width, height); a row with rate 0 ends a table.
struct CameraModeRow {
    int rate;
    int width;
    int height;
};

// Extraction codes in bits 8..15 of a frame operation's format word.
enum ChannelExtraction { kExtractByte2 = 0x100, kExtractByte1 = 0x200, kExtractByte0 = 0x300, kExtractMean = 0x400 };

class CCameraAbstract {
public:
    CCameraAbstract();
    virtual ~CCameraAbstract();
    CCameraAbstract(const CCameraAbstract&) = delete;
    CCameraAbstract& operator=(const CCameraAbstract&) = delete;

    virtual int Connect(QObject* view) = 0;
    virtual int Initialize(int tag) = 0;
    virtual int GetModelName(QString& name) = 0;
    virtual int GetCameraName(QString& name) = 0;
    virtual int GetCameraInfo(unsigned char* info) = 0;
    virtual int IsColor(int* colour) = 0;
    virtual int GetImageSize(int* width, int* height) = 0;
    virtual int GetImageOrigin(int* x, int* y) = 0;
    virtual int GetShutter(int* ns) = 0;
    virtual int GetRecordRate(int* fps) = 0;
    virtual int GetTriggerPosition(int* edge, int* percent, int* frames) = 0;
    virtual int GetMode(int* mode) = 0;
    virtual int SetImageSize(int width, int height) = 0;
    virtual int SetShutter(int ns) = 0;
    virtual int SetRecordRate(int fps) = 0;
    virtual int SetTriggerPosition(int edge, int percent, int frames) = 0;
    virtual int SetMode(int mode, int, int, int* liveWhileRecording) = 0;
    virtual int Trigger() = 0;
    virtual int GetFrameCount(int* count) = 0;
    virtual int GetMaxFrameCount(int* count) = 0;
    // index counts from the recording's first frame; a null buffer asks only for the byte size.
    virtual int GetFrame(int index, int* size, void* buffer) = 0;
    virtual int GetLiveFrame(int* size, void* buffer) = 0;
    virtual int GetMemoryFrameCount(int* count) = 0;
    virtual int GetFirstFrame(int* first) = 0;
    virtual int GetRates(int* rates, int* count, int* flag);
    virtual int GetShutterList(int fps, int* ns, int* count, int) = 0;
    virtual int GetSettings(int buffer, int* record) = 0;
    virtual int SetColorBalance(int preset) = 0;
    virtual int GetColorBalance(int* preset) = 0;

    void SetModeTable(const CameraModeRow* table) { m_modes = table; }
    int IsRateSupported(int fps) const;
    int GetSizes(int fps, int* widths, int* heights, int* count, int* flag) const;
    static int GetFrameByteSize(int width, int height, int bitsPerPixel, int format, int* size);
    // Source rows top-down and packed; destination rows padded to 4 bytes. Rotation in quarter
    // turns; the camera's base flips and rotation are applied first.
    int CopyFrame(int width, int height, int bitsPerPixel, int format, int flipA, int flipB, int rotation,
                  const void* source, void* destination) const;

    int StartLiveThread();
    int SuspendLiveThread();
    int ResumeLiveThread();
    int EndLiveThread();
    CCameraLiveThread* liveThread() const { return m_live.get(); }
    int SetLiveReticle(bool on);
    int SetLiveFitToWindow(bool on);
    int SetLivePan(int x, int y);
    int SetLiveZoom(double zoom);

protected:
    const CameraModeRow* m_modes = nullptr;
    int m_baseFlipH = 0;
    int m_baseFlipV = 0;
    int m_baseRotation = 0;
    std::unique_ptr<CCameraLiveThread> m_live;
};

// The modes the Ethernet camera offers, ended by a zero row.
extern const CameraModeRow kKandroModes[];

}  // namespace kandro
