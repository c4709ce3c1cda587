#pragma once
// Plain values the video view keeps about its display and reads from the main frame; split from
// AVIView.h so tests and the main frame can use them without the view.
#include "core/VideoOptions.h"

#include <QSize>

// Which text lines the information bar under the video shows.
struct TextInfoLines {
    bool timing = false;
    bool location = false;
    bool trigger = false;
    bool orientation = false;
    bool shown = false;  // the bar is up
};

// Formats EstimateSaveSize knows.
enum class SaveFormat { Avi = 0, Bitmaps = 1, Tiffs = 2, Jpegs = 3 };
