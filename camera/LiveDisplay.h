#pragma once
// What the live picture is drawn with: the view's display settings, handed to the live thread as
// one value under a lock (never word by word), and what the drawing writes back (zoom, scale, pan
// as fit-to-window and its leaving adjust them).
#include "video/BasicLut.h"

#include <QRect>

struct LiveDisplay {
    bool reticleShown = false;
    int reticleX = 0, reticleY = 0;
    bool fitToWindow = false;
    int panX = 0, panY = 0;
    double zoom = 1.0;
    int overviewCorner = 1;  // 0 top left, 1 top right, 2 bottom right, 3 bottom left, -1 none
    CBasicLutParams colourLut;  // colour and 16-bit frames
    CBasicLutParams monoLut;    // the palette of 8-bit frames
    int lutGeneration = 0;      // changes with every new pair of tables
    // "Reduce Live Flicker", as the option says. Nothing needs to read it: the live thread
    // composes each picture whole off screen and the view shows it in one paint, which the
    // window system's backing store double-buffers in any case, so there is no flicker to reduce.
    bool doubleBuffered = false;
    int selLeft = 0, selTop = 0, selRight = 0, selBottom = 0;
    int infoCorner = -1;
    bool infoShown = false;
    bool videoTriggerShown = false;
    int videoTriggerThreshold = 20;
    int vtLeft = 0, vtTop = 0, vtRight = 0, vtBottom = 0;
    int areaWidth = 0, areaHeight = 0;  // the view's client size
    // A write-back since the view last set zoom or pan: the drawing's values win until then.
    int viewGeneration = 0;
};

// The view's zoom and pan as the live drawing left them.
struct LiveViewBack {
    double zoom = 1.0;
    double scale = 1.0;
    int panX = 0, panY = 0;
    int generation = 0;  // grows with each write-back
};
