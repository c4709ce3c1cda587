#pragma once
// The video view's menus as plain data: what the right click does, the context menu's items with
// their enabled and checked states, the "Text Info" popup of the information bar, and the enable
// and check rule of every command of the view. All of it follows from ViewMenuState, which the
// view fills from itself; nothing here knows a widget.
#include "core/PlaybackLinks.h"
#include "video/AVIViewState.h"

#include <QString>

#include <optional>
#include <vector>

struct ViewMenuState {
    // Playback.
    PlayEnables enables;
    bool playing = false;
    bool reverse = false;
    bool loop = false;
    bool synced = false;

    // Zoom, mouse modes, reticle and companions.
    bool zoomDragMode = false;
    bool panMode = false;
    bool reticleOn = false;
    bool reticleWindowVisible = false;  // the main frame's pixel read-out
    bool colorMapVisible = false;
    int navigatorCorner = 0;  // 0 upper-left, 1 upper-right, 2 lower-right, 3 lower-left, -1 hidden
    int filter = 0;

    // Text lines under the video.
    TextInfoLines textInfo;
    bool pointingData = false;

    // Colour and grey levels.
    bool colourVideo = false;   // its frames are colour
    bool shownAsGrey = false;   // colour to black and white
    int grayMode = 0;           // 0 normal, 1 reverse, 2 logarithmic, 3 exponential
    bool colourSource = false;  // a colour camera recording or a colour-converted file
    bool colourAdjustVisible = false;
    bool imageSettingsVisible = false;
    bool decoding = true;       // colour decoding on (Bayer display off)
    bool deciphering = false;   // a decipher key is set

    // Image sequences.
    bool sequence = false;
    bool fileNamesShown = false;

    // Motion analysis: whether it is there at all, and the video's tracking document.
    bool analysisAvailable = false;
    bool trackPanel = false;  // the track panel takes its commands
    bool trackingDocument = false;
    bool analysisOn = false;
    bool advanceByFeature = false, advanceByFrame = false;
    bool showAllFrames = false, showCurrentFrame = false;
    bool linesAllFrames = false, linesCurrentFrame = false;
    bool calibrationInfo = false, nextFeatureIndicator = false;
    bool autoTracking = false;
};

namespace viewmenu {

struct CommandState {
    bool enabled = true;
    int check = -1;  // -1 no check mark, 0 clear, 1 checked
    bool operator==(const CommandState&) const = default;
};

// The state of one of the view's commands; none for a number that is not one of them.
std::optional<CommandState> StateOf(int id, const ViewMenuState& s);

// Enabled state of the play controls 2001-2010 from the transport flags.
bool PlayCommandEnabled(int id, const PlayEnables& enables, bool reverse);

struct Item {
    enum Kind { Command, Separator, Submenu };
    Kind kind = Command;
    int id = 0;
    QString text;
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
    std::vector<Item> items;  // of a submenu
};

// What a right click on the video does, in this order: nothing while the tracking document waits
// for the second click of a "Left then Right" pick; nothing (the request dropped) while an
// attached spreadsheet analysis takes picks by click; the notes window when the click asked for
// it; otherwise the context menu.
enum class RightClick { Nothing, DropNotesRequest, NotesWindow, Menu };
RightClick RightClickAction(int selectStyle, bool pickPending, bool spreadsheetPicks, bool notesRequested);

std::vector<Item> ContextMenu(const ViewMenuState& s);
// The popup of the information bar: "Text Info" with Timing, Trigger and Location.
Item TextInfoMenu(const ViewMenuState& s);

// The corner code of the zoom map commands 121-125 and of the text position commands 136-140.
int CornerOfCommand(int id);

} // namespace viewmenu
