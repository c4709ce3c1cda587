#pragma once
// Every settings group and value name, spelled once. INI keys are case-sensitive (the registry's
// were not), so code never writes a name literally: it takes it from here. One namespace per group;
// `Group` is the group's path for Settings.
namespace fw::keys {

// The main program's application-wide options (System Configuration dialog).
namespace SystemConfiguration {
inline constexpr const char* Group = "System Configuration";
inline constexpr const char* AppName = "App Name";  // string, at most 99 characters
inline constexpr const char* PromptBeforeClose = "Prompt Before Close";
inline constexpr const char* PromptBeforeOverwrite = "Prompt Before Overwrite";
inline constexpr const char* PromptBeforeOverwritingMemory = "Prompt Before Overwriting Memory";
inline constexpr const char* AutoLoadData = "AutoLoad Data";
inline constexpr const char* PromptToSaveAttached = "Prompt to Save Attached";
inline constexpr const char* UnfilteredImages = "Unfiltered Images";
inline constexpr const char* MissingAsRepeat = "Missing as Repeat";
inline constexpr const char* AutoUpdateGpsInfo = "AutoUpdate GPS Info";
inline constexpr const char* ReduceLiveFlicker = "Reduce Live Flicker";
inline constexpr const char* DisableWebLinks = "Disable Web Links";
inline constexpr const char* AutoDisplayTextTiming = "Auto Display Text Timing";
inline constexpr const char* AutoDisplayTextTrigger = "Auto Display Text Trigger";
inline constexpr const char* ExportToExcel = "Export To Excel";
inline constexpr const char* AutoEnableReticle = "Auto Enable Reticle";
inline constexpr const char* EnableOverheat = "Enable Overheat";
inline constexpr const char* ShowPlaybar = "Show Playbar";
inline constexpr const char* ShowColorCameraAsBayer = "Show Color Camera As Bayer";
inline constexpr const char* ShowColorFileAsBayer = "Show Color File As Bayer";
inline constexpr const char* LabelImageSequences = "Label Image Sequences";
inline constexpr const char* AutoShowConnectAsst = "Auto Show Connect Asst";
inline constexpr const char* ShowAnalysisClick = "Show Analysis Click";
// Provisioned by an administrator, never written by the program:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
inline constexpr const char* TitlePasswordHash = "Title Password Hash";
} // namespace SystemConfiguration

// Where Check for Updates asks for the latest versions: an https address (http only to this
// computer). Empty: no update server is configured and nothing is asked.
namespace Updates {
inline constexpr const char* Group = "Updates";
inline constexpr const char* ServerUrl = "Server URL";
} // namespace Updates

// The control panel.
namespace ControlPanel {
inline constexpr const char* Group = "Control Panel";
inline constexpr const char* LogoLink = "Logo Link";  // string, the web address behind the logo
inline constexpr const char* Width = "Panel Width";   // int, pixels, the docked panel's width at the last exit
} // namespace ControlPanel

// The recording options and, per camera type and number ("Recording\\Camera Type 2\\0"), the
// defaults a camera window opens with.
namespace Recording {
inline constexpr const char* Group = "Recording";
inline constexpr const char* AdvancedAdlOption = "Advanced ADL Option";
inline constexpr const char* UseCameraTracker = "Use Camera Tracker";
inline constexpr const char* LiveDataOption = "Live Data Option";
inline constexpr const char* Use1xStyleBox = "Use 1.x Style Box";
inline constexpr const char* LiveVideoOption = "Live Video Option";
inline constexpr const char* LiveDataFixedScale = "Live Data Fixed Scale";
inline constexpr const char* UseGpsIrig = "Use GPSIRIG";
inline constexpr const char* UseTavro = "Use Tavro";
inline constexpr const char* FirstSlave = "First Slave";
inline constexpr const char* SyncPlayback = "Sync Playback";
inline constexpr const char* SetAllCameras = "Set All Cameras";
inline constexpr const char* DefaultViewZoom = "Default View Zoom";
// Per camera:
inline constexpr const char* DefaultLabel = "Default Label";
inline constexpr const char* DefaultRate = "Default Rate";
inline constexpr const char* DefaultWidth = "Default Width";
inline constexpr const char* DefaultHeight = "Default Height";
inline constexpr const char* DefaultShutter = "Default Shutter nSec";
inline constexpr const char* DefaultTrigger = "Default Trigger";
inline constexpr const char* DefaultEdge = "Default Edge";
inline constexpr const char* DefaultSignalSource = "Default Signal Source";
inline constexpr const char* DefaultHardwareConnection = "Default Hardware Connection";
inline constexpr const char* SamplesPerFrame = "Samples Per Frame";
inline constexpr const char* CameraModel = "Camera Model";
inline constexpr const char* AdlSaveRangeFlag = "ADL Save Range Flag";
inline constexpr const char* AdlSaveRangeFrom = "ADL Save Range From";
inline constexpr const char* AdlSaveRangeTo = "ADL Save Range To";
inline constexpr const char* AdlSaveSingleFrames = "ADL Save Single Frames To Files";
inline constexpr const char* DefaultReplaceMode = "Default Replace Mode";
inline constexpr const char* DefaultMultipleBuffers = "Default Multiple Buffers";
inline constexpr const char* CoeffRows[3] = {"Color Red Coeff %1", "Color Green Coeff %1", "Color Blue Coeff %1"};
inline constexpr const char* DefaultDepth = "Default Depth Setting";
inline constexpr const char* DefaultGain = "Default Gain Setting";
inline constexpr const char* DefaultPosnLeft = "Default Posn Left";
inline constexpr const char* DefaultPosnTop = "Default Posn Top";
inline constexpr const char* DefaultPosnRight = "Default Posn Right";
inline constexpr const char* DefaultPosnBottom = "Default Posn Bottom";
inline constexpr const char* DefaultZoomMap = "Default Zoom Map";
inline constexpr const char* DefaultInfoPosn = "Default Info Posn";
inline constexpr const char* DefaultFlipHorz = "Default Flip Horz";
inline constexpr const char* DefaultFlipVert = "Default Flip Vert";
inline constexpr const char* DefaultRotate = "Default Rotate";
} // namespace Recording

// The automatic-download page's choices.
namespace AutoDownload {
inline constexpr const char* Group = "AutoDownload";
inline constexpr const char* ContinuousFlag = "Continous Flag";
inline constexpr const char* ResetTimes = "Reset Times";
inline constexpr const char* DestinationDirectory = "Destination Directory";
} // namespace AutoDownload

// Which emulated cameras the program offers without camera hardware: a list such as
// "board,board-colour,control".
namespace Emulation {
inline constexpr const char* Group = "Emulation";
inline constexpr const char* Cameras = "Cameras";
// Where the emulated cameras keep the lock files that keep a second user out; empty: the user's
// runtime folder.
inline constexpr const char* LockDirectory = "Lock Directory";
// Fault switches, thrown while the program runs (shell/FaultSwitches.h). Camera switches name
// cameras by their place in the Cameras list, from 1 ("1,3"); the others are 0/1, but for the GPS
// receiver's reply fault, a word.
inline constexpr const char* UnpluggedCameras = "Unplugged Cameras";
inline constexpr const char* StoppedCameraClocks = "Stopped Camera Clocks";
inline constexpr const char* LostCameraReplies = "Lost Camera Replies";
inline constexpr const char* GarbledCameraReplies = "Garbled Camera Replies";
inline constexpr const char* TimingCardTimeOut = "Timing Card Time-Out";
inline constexpr const char* TimingCardClockStopped = "Timing Card Clock Stopped";
inline constexpr const char* GpsReplyFault = "GPS Reply Fault";
inline constexpr const char* MountSilent = "Mount Silent";
inline constexpr const char* FullDisk = "Full Disk";
// Not a switch but a push button: every new value (1, 2, 3 ...) is one pulse on the timing card's
// trigger/event input, as a hand switch wired to it gives.
inline constexpr const char* TimingCardEventPulse = "Timing Card Event Pulse";
// The same for a hand switch wired to the cameras' trigger inputs and the card's event input.
inline constexpr const char* HandSwitchPulse = "Hand Switch Pulse";
// A switch: 1 holds that hand switch down (the cameras' trigger line high) until it is set back
// to empty or 0, as a camera recording on the trigger's level needs.
inline constexpr const char* HandSwitchHeld = "Hand Switch Held";
} // namespace Emulation

namespace RecentFiles {
inline constexpr const char* Group = "Recent File List";
inline constexpr int MaxFiles = 10;  // keys File1 .. File10
} // namespace RecentFiles

// The size of the last video window, for the player (Software\Brevan\Tavro\Player).
namespace Player {
inline constexpr const char* Group = "Player";
inline constexpr const char* AviWidth = "AVI Width";
inline constexpr const char* AviHeight = "AVI Height";
} // namespace Player

// Where the last graph window was (Software\Brevan\Tavro\Graphing): its left, top, width and
// height in the MDI client, written as it closes and read by the next one.
namespace Graphing {
inline constexpr const char* Group = "Graphing";
inline constexpr const char* XPos = "Graph XPos";
inline constexpr const char* YPos = "Graph YPos";
inline constexpr const char* Width = "Graph Width";
inline constexpr const char* Height = "Graph Height";
} // namespace Graphing

// The data-acquisition board's channel table (Software\Brevan\Tavro\Acquisition). Per-channel
// values sit in subgroups, named "Channel %d" from 1; limits are "%.4f" texts.
namespace Acquisition {
inline constexpr const char* Group = "Acquisition";
inline constexpr const char* Device = "Device";  // the board's device number (index + 1)
inline constexpr const char* DaqConnector = "DAQ Connector";
inline constexpr const char* AdapterFlag = "Adapter Flag";
inline constexpr const char* ChannelOnGroup = "Acquisition\\ChannelOn";
inline constexpr const char* InputModeGroup = "Acquisition\\Input Mode";
inline constexpr const char* LowerLimitGroup = "Acquisition\\Lower Limit";
inline constexpr const char* UpperLimitGroup = "Acquisition\\Upper Limit";
// Which board driver: "emulated" (the default where no board exists); the environment's
// TAVRO_DAQ_BACKEND wins over it.
inline constexpr const char* Backend = "DAQ Backend";
} // namespace Acquisition

// Where the last notes window was (Software\Brevan\Tavro\Notes); written as it closes, never read:
// a new notes window always opens at the same place.
namespace Notes {
inline constexpr const char* Group = "Notes";
inline constexpr const char* XPos = "Notes XPos";
inline constexpr const char* YPos = "Notes YPos";
inline constexpr const char* Width = "Notes Width";
inline constexpr const char* Height = "Notes Height";
} // namespace Notes

// The player's own settings file.
namespace TavroPlayer {
inline constexpr const char* Group = "";
inline constexpr const char* AnalysisFile = "Analysis File";
} // namespace TavroPlayer

} // namespace fw::keys
