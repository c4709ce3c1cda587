#pragma once
// The recording options of the program and the defaults of one camera at a time, with their
// loading and saving under "Recording" and "Recording\Camera Type <type>\<number>". The main frame
// holds one; camera windows and the record page read and change it through the frame link. A
// missing value leaves its field as it was (also from the camera loaded before, except the label).
#include <QString>

#include <optional>

struct CameraDefaults {
    QString label;
    int rate_fps = 60;
    int width = 1280;
    int height = 1024;
    int shutter_ns = 16666666;
    int triggerPercent = 0;
    int edge = 0;
    int signalSource = 2;
    int hardwareConnection = 0;
    int samplesPerFrame = 1;
    QString model;
    bool rangeFlag = true;
    int rangeFrom = -20;
    int rangeTo = 20;
    bool singleFramesToFiles = false;
    bool replaceMode = true;
    bool multipleBuffers = false;
    float coefficients[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};  // red, green, blue rows
    bool coefficientsValid = false;
    int depth = 2;
    int gain = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // the window's place
    int zoomMap = 1;
    int infoPosition = -1;
    int flipH = 0, flipV = 0, rotation = 0;
};

class CRecordOptions {
public:
    int advancedAdl = 0;
    int useCameraTracker = 0;
    int liveDataOption = 1;
    int use1xStyleBox = 0;
    int liveVideoOption = 1;
    int liveDataFixedScale = 1;
    int useGpsIrig = 0;
    int useTavro = 0;
    int firstSlave = 0;
    int syncPlayback = 0;
    int setAllCameras = 0;
    // The user's Live Data Option while the automatic download holds it off: what is stored.
    std::optional<int> liveDataHeld;

    CameraDefaults camera;  // the camera loaded last

    void LoadRecordingSettings();
    // viewZoom is written as "Default View Zoom" x 100.
    void SaveRecordingSettings(double viewZoom);
    // The stored "Default View Zoom" x 0.01; 1 when none is stored or it is not above 0.
    static double LoadDefaultViewZoom();
    void LoadCameraTypeSettings(int type, int number);
    // The label stored for one camera ("Default Label"); empty when none is.
    static QString StoredCameraLabel(int type, int number);
    // Writes the defaults; the coefficients only when withCoefficients.
    void SaveCameraTypeSettings(int type, int number, const CameraDefaults& values, bool withCoefficients,
                                double viewZoom);

    // The record mode 0-4 the three flags stand for, and back.
    int recordMode() const;
    void setRecordMode(int mode);

    static QString cameraGroup(int type, int number);
};
