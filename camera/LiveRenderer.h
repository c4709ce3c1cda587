#pragma once
// The live picture of a camera: a pure function of one frame, the display settings and what the
// previous drawings left (the fit-to-window view kept while the window is restored), rendering into
// a QImage the size of the view's drawing area. The live thread calls it; tests call it directly.
// Nothing is allocated while the frame format, the area and the tables stay the same.
#include "camera/LiveDisplay.h"
#include "camera/LiveGeometry.h"

#include <QImage>

#include <cstdint>
#include <vector>

// A frame as the camera copies it: a bitmap body, bottom row first, rows padded to 4 bytes.
struct LiveFrame {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;  // 8 or 24
};

class CLiveRenderer {
public:
    // Draws frame into target (RGB32, the display's area or the frame's size when no area is set).
    // Adjusts the display's zoom and pan where fit-to-window is entered or left and reports that
    // in back (its generation grows); answers whether it did.
    bool Render(const LiveFrame& frame, LiveDisplay& display, LiveViewBack& back, QImage& target);

    // The state kept between drawings.
    bool lastFit() const { return m_lastFit; }

private:
    void buildTables(const LiveDisplay& display);
    void drawPixels(const LiveFrame& frame, QImage& target, const LiveGeometry& geometry);
    // Answers the rectangle it drew in (empty when none).
    QRect drawZoomMap(QImage& target, const LiveDisplay& d, int iw, int ih, double scale);

    // What a drawing left in a picture, known by the picture's cache key: a picture drawn again
    // over the same rectangle only blackens the margins where the overlays went.
    struct Left {
        qint64 key = 0;
        QRect picture;
        QRect overlays[5];
        int count = 0;
    };
    Left m_left[4];
    int m_nextLeft = 0;

    bool m_lastFit = false;
    double m_savedZoom = -1.0, m_savedScale = -1.0;
    int m_savedPanX = 0, m_savedPanY = 0;
    double m_lastScale = 1.0;
    int m_tablesFor = -1;
    uint32_t m_mono[256] = {};
    uint32_t m_red[256] = {}, m_green[256] = {}, m_blue[256] = {};
    uint8_t m_greyR[256] = {}, m_greyG[256] = {}, m_greyB[256] = {};
    int m_greyWeights[3] = {1, 1, 1};
    bool m_greyDisplay = false;
    bool m_colourIdentity = true;
    std::vector<int> m_xmap;
};
