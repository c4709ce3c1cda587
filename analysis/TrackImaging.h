#pragma once
// The image work of a tracking run: the frame as the search sees it, the templates cut from it and
// the searches of one frame side by side. OpenCV does it, in the module tavro_tracking
// (analysis/imaging/) loaded with the first run, so a start of the program does not load OpenCV.
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// An error of the image layer; nobody ends the program over one.
class ImageLayerError : public std::runtime_error {
public:
    ImageLayerError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

namespace tracksearch {

// Results of one search.
enum Result { kFound = 1, kNothing = 3, kTooFar = 4, kAmbiguous = 5 };

// OpenCV's TM_CCOEFF_NORMED.
constexpr int kCorrelationCoefficientNormed = 5;

struct Params {
    double thresholdRatio = 0.95;
    double distanceLimit = 100.0;  // squared pixels
    double windowFactor = 2.0;
    int zoom = 7;
    // A peak below this (0..255) is no match: without it a feature that left the picture would be
    // "found" in whatever the window still shows, and one that dims reported off its place before
    // the decision gives up (see the tracker's tests).
    int minimumPeak = 128;
    // TM_CCOEFF_NORMED: subtracting the means keeps the peak narrow on bright or evenly lit
    // ground, where plain normalised correlation is nearly flat (see the tracker's tests).
    int method = kCorrelationCoefficientNormed;
};

struct Outcome {
    Result result = kNothing;
    int nearestX10 = 0, nearestY10 = 0;      // frame coordinates
    int strongestX10 = 0, strongestY10 = 0;
    int peak = 0;                            // highest correlation, 0..255
    bool blobCapExceeded = false;
};

} // namespace tracksearch

class TrackImaging {
public:
    // How a call ended; no exception crosses into the caller.
    struct Status {
        enum Kind { Ok, NoMemory, Failed } kind = Ok;
        int code = 0;  // the library's error code when Failed
    };
    // One feature's search: its template's slot and the region's top-left corner and size
    // (right - left, bottom - top) where it was last.
    struct Search {
        int slot = 0;
        int left = 0, top = 0, w = 0, h = 0;
    };

    virtual ~TrackImaging() = default;
    // The image the search sees: grey levels (rows top-down, width bytes each) through the display
    // table (256 entries).
    virtual Status setImage(const uint8_t* grey, int width, int height, const uint8_t* table) = 0;
    // Cuts the template of slot from the image: w + 1 x h + 1 pixels at (left, top), clamped to the
    // image. False, and no template, when none of the region lies inside.
    virtual Status cutTemplate(int slot, int left, int top, int w, int h, bool& cut) = 0;
    // The searches side by side on the library's workers; outcomes[i] belongs to searches[i].
    virtual Status search(const std::vector<Search>& searches, const tracksearch::Params& params,
                          std::vector<tracksearch::Outcome>& outcomes) = 0;
};

// A new instance from the module, loaded by the first call; null with the reason for the user in
// *error when the module cannot be loaded.
std::unique_ptr<TrackImaging> makeTrackImaging(QString* error);
