#pragma once
// What the camera dialogs need of the camera they are opened for. The camera's recorder
// implements it; tests use a fake.
#include <QString>

class CameraDialogHost {
public:
    virtual ~CameraDialogHost() = default;
    // The frame's label of the camera's chain position. Setting it also rebuilds the "Open Camera"
    // menu and the window title, once.
    virtual QString cameraLabel() const = 0;
    virtual void setCameraLabel(const QString& label) = 0;
    // The picture's orientation words (flip horizontal, flip vertical, rotation 0-3).
    virtual void viewOrientation(int& flipH, int& flipV, int& rotation) const = 0;
    virtual void setViewOrientation(int flipH, int flipV, int rotation) = 0;
    // The camera took a window of this size: it is kept and the window refits.
    virtual void imageSizeChanged(int width, int height) = 0;
    // Sizes the window to the image again.
    virtual void refit() = 0;
};
