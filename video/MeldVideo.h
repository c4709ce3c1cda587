#pragma once
// The integrated video: a copy of the active video with the values of its switched-on analog
// channels written under every frame, one band per channel ("label value units"), saved as an
// uncompressed AVI. The save goes through a temporary name, so a cancelled or failed build leaves
// no partial file and an older file of that name untouched.
#include "video/StampGlyphs.h"
#include "video/StampingSettings.h"

#include <QString>

#include <cstdint>
#include <vector>

class CAVIView;
class ChannelDataLink;
class FrameLink;

class CMeldVideo {
public:
    static constexpr const char* kNoSourceText = "Open/select a Source AVI.";
    static constexpr const char* kNoDataText = "No data associated with the current AVI.";
    static constexpr const char* kAbortCaption = "Meld Aborted";
    static constexpr const char* kTooFewScansText = "Not enough data points to fill video.";
    static constexpr const char* kNoScansText = "No Data in Memory.";
    static constexpr const char* kNoChannelText =
        "No data channel of these data is switched on, so the integrated video would show no data.\n"
        "Data Channels can be selected from the Data Acquisition Settings dialog.";
    static constexpr const char* kUnreadableText = "Could not read source AVI.";
    static constexpr const char* kDepthText = "Only 8, 16, 24 and 32-bit videos can be integrated with data.";
    static constexpr const char* kAbortedText = "Melding Aborted.";
    static constexpr const char* kSaveFailedText = "Could not save AVI file.";
    static constexpr const char* kOverwriteText = "Destination AVI already exists. Overwrite?";
    static constexpr const char* kOpenText = "Cannot overwrite a currently open AVI.";
    static constexpr const char* kBusyText = "Please wait until previous task is finished.";

    enum class Outcome { Declined, Busy, NotWritten, Written };

    CMeldVideo(FrameLink* frame, const StampingSettings& settings);

    // Where the integrated video goes; kept from one build to the next.
    QString destinationPath;

    // Builds the integrated video of the active video at destinationPath: true when it was
    // written; every failure has said why.
    bool Meld();
    // Meld as the user starts it: "Melding data and video..." in the status line, a refusal of a
    // destination open in a window, the question before an existing destination is replaced (with
    // "Prompt Before Overwrite" on), a refusal
    // while the frame's progress window is busy with other work, else the build under that window
    // (its Cancel leaves no file behind). The status line is cleared afterwards.
    Outcome MeldWithProgress();

    // The destination proposed for the active video (empty without one).
    void ProposeDestination();
    // "<path without extension>_srb.avi", or "<title>_srb.avi" for a document without a path yet.
    static QString ProposedDestination(const QString& documentPath, const QString& documentTitle);

    // What the last build stamped with (valid once it got that far).
    GlyphSize glyphSize() const { return m_glyph; }
    // The channel numbers stamped, first directly under the image.
    const std::vector<int>& selectedChannels() const { return m_selected; }
    // Bytes the integrated video of frames frames of width x height (bands included) at
    // bytesPerPixel takes on disk, headers and index counted.
    static int64_t EstimatedBytes(int frames, int width, int height, int bytesPerPixel);

private:
    bool meldVideo(CAVIView* view);
    // Draws the bands of source frame `frame` into a frame buffer whose bands come first.
    bool stampFrame(int32_t frame, uint8_t* buffer, int32_t width);
    bool build(CAVIView& view, ChannelDataLink& data);

    FrameLink* m_frame;
    const StampingSettings& m_settings;
    ChannelDataLink* m_data = nullptr;
    const char* m_said = nullptr;  // what the build has to say, said after it
    std::vector<int> m_selected;   // channel numbers
    std::vector<int> m_positions;  // where each one's samples sit in the data
    GlyphSize m_glyph = kSmallGlyphs;
    int m_bytesPerPixel = 1;
    int m_scansPerFrame = 0;
    int64_t m_frameZeroScan = 0;  // the data's first scan of the first frame saved
    int m_firstFrame = 0;
};
