#pragma once
// What the Image Settings dialog edits, without its widgets: the colour and black-and-white
// look-up records, the channel selection and links, and the rules that tie them to the slides'
// pointers (links, means, clamps). The dialog shows this and feeds it the user's moves; setting
// the pointers from it never comes back as a move. Also the image-settings file (.lut).
#include "video/BasicLut.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The option words of the dialog and of the file, in stored order. The file's last two words once
// held the owner's callback and window; they are written as zeros and never read.
struct ImageSettingsOptions {
    int32_t colorSource = 1;  // 1: a colour source; colour layout and controls
    std::array<int32_t, 3> channelSelected{1, 1, 1};  // red, green, blue
    std::array<int32_t, 4> link{0, 0, 0, 0};          // brightness, contrast, gamma, exp/log
};

class ImageSettingsModel {
public:
    enum Quantity { Brightness, Contrast, Gamma, ExpLog, QuantityCount };
    // Pointers of a colour slide: red, green, blue, then the linked one.
    static constexpr int kLinkedPointer = 3;

    CBasicLutParams colour;
    CBasicLutParams bw;  // only channel 0 is used
    ImageSettingsOptions options;

    // Edits are limited to these ranges.
    static int clampValue(int value);
    static double clampGamma(double value);

    // A grey source selects no channel and shows colour as grey.
    void normalise();

    // A slide's value of one channel: the value, gamma in tenths (truncated).
    int pointerValue(Quantity q, int channel) const;
    int bwPointerValue(Quantity q) const;
    // The linked pointer: the mean of the selected channels, truncated; none without a selection.
    std::optional<int> linkedValue(Quantity q) const;
    // Pointer 3 shows while the quantity is linked, pointer c while it is not and channel c is
    // selected.
    bool pointerVisible(Quantity q, int pointer) const;
    // The pointer the keys move: `current` while visible, else the first visible one (red, green,
    // blue, linked); -1 when none is.
    int activePointer(Quantity q, int current) const;
    // The colour slides can be used only with a channel selected.
    bool anyChannelSelected() const;

    // The user moved pointer (0..3) of a colour slide to a slide value. A linked quantity moves
    // every selected channel; pointer 3 of an unlinked one moves the first selected channel. False
    // when nothing was set.
    bool movePointer(Quantity q, int pointer, int value);
    void moveBwPointer(Quantity q, int value);
    // The user typed value into a channel's edit: clamped, then to every selected channel when
    // linked, else to that channel.
    void editValue(Quantity q, int channel, double value);
    void editBwValue(Quantity q, double value);

    // Both records back to their defaults; options stay.
    void reset();

    // ---- The .lut file ----
    static constexpr int kFileBytes = 259;
    static const char kSignature[11];
    // The file's bytes: signature, both records, the options with the last two words 0.
    QByteArray fileBytes() const;
    // Takes a file's records. The stored options are not used: the selection follows this
    // colorSource and a link stays only where the file's three channels agree. A file that is not
    // whole changes nothing: the answer is the message saying why.
    std::optional<QString> loadFile(const QByteArray& bytes);

private:
    void setChannel(CBasicLutParams& r, Quantity q, int channel, double value);
};
