#pragma once
// Where a pixel of a camera's window appears in the picture OrientFrame makes of it, and back.
// The picture is a bitmap body shown bottom row last in memory, so "display" coordinates count
// from its top-left as the user sees it. The camera's own flips are XORed with the asked ones and
// a half turn is both flips, exactly as OrientFrame does it.
struct FrameOrientation {
    int width = 0, height = 0;  // the camera's window
    int flipH = 0, flipV = 0, rotation = 0;
    int defaultFlipH = 0, defaultFlipV = 1;

    int displayWidth() const { return turned() ? height : width; }
    int displayHeight() const { return turned() ? width : height; }
    void toDisplay(int x, int y, int* dx, int* dy) const;
    void toCamera(int dx, int dy, int* x, int* y) const;
    // A display rectangle (edges inclusive, either corner order) as a camera rectangle.
    void rectToCamera(int left, int top, int right, int bottom, int* x0, int* y0, int* x1, int* y1) const;

private:
    bool turned() const { return quarter() == 1 || quarter() == 3; }
    int quarter() const { return ((rotation % 4) + 4) % 4; }
};
