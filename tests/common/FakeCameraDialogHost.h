#pragma once
// A camera window as the camera dialogs see it: label, the view's orientation words, image size
// and refits, all recorded.
#include "camera/dialogs/CameraDialogHost.h"

#include <utility>
#include <vector>

class FakeCameraDialogHost : public CameraDialogHost {
public:
    QString cameraLabel() const override { return label; }
    void setCameraLabel(const QString& l) override
    {
        label = l;
        ++labelWrites;
    }
    void viewOrientation(int& h, int& v, int& r) const override
    {
        h = flipH;
        v = flipV;
        r = rotation;
    }
    void setViewOrientation(int h, int v, int r) override
    {
        flipH = h;
        flipV = v;
        rotation = r;
    }
    void imageSizeChanged(int w, int h) override { sizes.emplace_back(w, h); }
    void refit() override { ++refits; }

    QString label = QStringLiteral("Camera A");
    int labelWrites = 0, flipH = 0, flipV = 0, rotation = 0, refits = 0;
    std::vector<std::pair<int, int>> sizes;
};
