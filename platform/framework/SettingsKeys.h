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
// Which timing card and tracking mount the program drives ("none" for neither); the environment's
// TAVRO_ZQ_BACKEND and TAVRO_MOUNT_BACKEND win over them.
inline constexpr const char* TimingCardBackend = "Timing Card Backend";
inline constexpr const char* MountBackend = "Mount Backend";
} // namespace Emulation

namespace RecentFiles {
inline constexpr const char* Group = "Recent File List";
inline constexpr int MaxFiles = 10;
inline constexpr const char* File = "File%1";  // File1 .. File10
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
// A channel's value in each of the four subgroups, from 1.
inline constexpr const char* Channel = "Channel %1";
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

// The stamped data's format (Format Settings): per-channel values in subgroups, named "Channel %d"
// from 1; factors and offsets are texts.
namespace Stamping {
inline constexpr const char* Group = "Stamping";
inline constexpr const char* LabelGroup = "Stamping\\Label";
inline constexpr const char* FactorGroup = "Stamping\\Factor";
inline constexpr const char* OffsetGroup = "Stamping\\Offset";
inline constexpr const char* UnitsGroup = "Stamping\\Units";
inline constexpr const char* PlotColorGroup = "Stamping\\Plot Color";
inline constexpr const char* Channel = "Channel %1";
inline constexpr const char* Font = "Font";
inline constexpr const char* ExportScaled = "Export Scaled";
} // namespace Stamping

// The analysis window's retained scene calibration and the default calibration record (Set
// Default / Load Default) share one group with the spreadsheet analysis options.
namespace Analysis {
inline constexpr const char* Group = "Analysis";
inline constexpr const char* Calibration = "Calibration";  // "%8.4f" text
inline constexpr const char* Distance = "Distance";        // "%8.4f" text
inline constexpr const char* Units = "Units";
inline constexpr const char* Alpha = "Alpha";  // "%8.4f" text
inline constexpr const char* OriginX = "Origin X";
inline constexpr const char* OriginY = "Origin Y";
// The default calibration record's other fields.
inline constexpr const char* Type = "Type";
inline constexpr const char* PositiveXX = "PositiveX X";
inline constexpr const char* PositiveXY = "PositiveX Y";
inline constexpr const char* PositiveYX = "PositiveY X";
inline constexpr const char* PositiveYY = "PositiveY Y";
inline constexpr const char* CoordNature = "Coord Nature";
inline constexpr const char* FirstPointX = "FirstPoint X";
inline constexpr const char* FirstPointY = "FirstPoint Y";
inline constexpr const char* SecondPointX = "SecondPoint X";
inline constexpr const char* SecondPointY = "SecondPoint Y";
// The spreadsheet analysis options.
inline constexpr const char* UseUnits = "Use Units";
inline constexpr const char* SingleClick = "Single Click";
inline constexpr const char* UseLines = "Use Lines";
inline constexpr const char* FrameRate = "Frame Rate";
inline constexpr const char* AutoAdvance = "Auto Advance";
inline constexpr const char* AutoAdvanceFrame = "Auto Advance Frame";
// The automatic tracking's options.
inline constexpr const char* TrackGroup = "Analysis\\Track";
inline constexpr const char* StopCondition = "Stop Condition";
inline constexpr const char* WhichFeature = "Which Feature";
inline constexpr const char* StartFrame = "Start Frame";
} // namespace Analysis

// The player's own settings file.
namespace TavroPlayer {
inline constexpr const char* Group = "";
inline constexpr const char* AnalysisFile = "Analysis File";
} // namespace TavroPlayer

// The camera program's own settings (organisation "Brevan", application "Kandro").
namespace Kandro {
// What the next download is saved as, kept from the last session.
inline constexpr const char* Group = "Settings";
inline constexpr const char* DestinationFolder = "Destination Folder";
inline constexpr const char* FilePrefix = "File Prefix";
inline constexpr const char* SaveRange = "Save Range";
inline constexpr const char* SaveStart = "Save Start";
inline constexpr const char* SaveEnd = "Save End";
// The main window's place and size at the last exit.
inline constexpr const char* WindowGroup = "Window";
inline constexpr const char* Geometry = "Geometry";
} // namespace Kandro

// Every value above, with the program whose settings hold it, so that whatever goes over all the
// stored options (and their checks) finds a new one without being told. Patterns keep their %1.
enum class Program { Tavro, TavroPlayer, Kandro };
struct StoredKey {
    Program program;
    const char* group;
    const char* key;
};

inline constexpr StoredKey kStoredKeys[] = {
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::AppName},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::PromptBeforeClose},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::PromptBeforeOverwrite},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::PromptBeforeOverwritingMemory},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::AutoLoadData},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::PromptToSaveAttached},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::UnfilteredImages},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::MissingAsRepeat},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::AutoUpdateGpsInfo},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::ReduceLiveFlicker},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::DisableWebLinks},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::AutoDisplayTextTiming},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::AutoDisplayTextTrigger},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::ExportToExcel},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::AutoEnableReticle},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::EnableOverheat},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::ShowPlaybar},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::ShowColorCameraAsBayer},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::ShowColorFileAsBayer},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::LabelImageSequences},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::AutoShowConnectAsst},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::ShowAnalysisClick},
    {Program::Tavro, SystemConfiguration::Group, SystemConfiguration::TitlePasswordHash},
    {Program::Tavro, Updates::Group, Updates::ServerUrl},
    {Program::Tavro, ControlPanel::Group, ControlPanel::LogoLink},
    {Program::Tavro, ControlPanel::Group, ControlPanel::Width},
    {Program::Tavro, Recording::Group, Recording::AdvancedAdlOption},
    {Program::Tavro, Recording::Group, Recording::UseCameraTracker},
    {Program::Tavro, Recording::Group, Recording::LiveDataOption},
    {Program::Tavro, Recording::Group, Recording::Use1xStyleBox},
    {Program::Tavro, Recording::Group, Recording::LiveVideoOption},
    {Program::Tavro, Recording::Group, Recording::LiveDataFixedScale},
    {Program::Tavro, Recording::Group, Recording::UseGpsIrig},
    {Program::Tavro, Recording::Group, Recording::UseTavro},
    {Program::Tavro, Recording::Group, Recording::FirstSlave},
    {Program::Tavro, Recording::Group, Recording::SyncPlayback},
    {Program::Tavro, Recording::Group, Recording::SetAllCameras},
    {Program::Tavro, Recording::Group, Recording::DefaultViewZoom},
    {Program::Tavro, Recording::Group, Recording::DefaultLabel},
    {Program::Tavro, Recording::Group, Recording::DefaultRate},
    {Program::Tavro, Recording::Group, Recording::DefaultWidth},
    {Program::Tavro, Recording::Group, Recording::DefaultHeight},
    {Program::Tavro, Recording::Group, Recording::DefaultShutter},
    {Program::Tavro, Recording::Group, Recording::DefaultTrigger},
    {Program::Tavro, Recording::Group, Recording::DefaultEdge},
    {Program::Tavro, Recording::Group, Recording::DefaultSignalSource},
    {Program::Tavro, Recording::Group, Recording::DefaultHardwareConnection},
    {Program::Tavro, Recording::Group, Recording::SamplesPerFrame},
    {Program::Tavro, Recording::Group, Recording::CameraModel},
    {Program::Tavro, Recording::Group, Recording::AdlSaveRangeFlag},
    {Program::Tavro, Recording::Group, Recording::AdlSaveRangeFrom},
    {Program::Tavro, Recording::Group, Recording::AdlSaveRangeTo},
    {Program::Tavro, Recording::Group, Recording::AdlSaveSingleFrames},
    {Program::Tavro, Recording::Group, Recording::DefaultReplaceMode},
    {Program::Tavro, Recording::Group, Recording::DefaultMultipleBuffers},
    {Program::Tavro, Recording::Group, Recording::CoeffRows[0]},
    {Program::Tavro, Recording::Group, Recording::CoeffRows[1]},
    {Program::Tavro, Recording::Group, Recording::CoeffRows[2]},
    {Program::Tavro, Recording::Group, Recording::DefaultDepth},
    {Program::Tavro, Recording::Group, Recording::DefaultGain},
    {Program::Tavro, Recording::Group, Recording::DefaultPosnLeft},
    {Program::Tavro, Recording::Group, Recording::DefaultPosnTop},
    {Program::Tavro, Recording::Group, Recording::DefaultPosnRight},
    {Program::Tavro, Recording::Group, Recording::DefaultPosnBottom},
    {Program::Tavro, Recording::Group, Recording::DefaultZoomMap},
    {Program::Tavro, Recording::Group, Recording::DefaultInfoPosn},
    {Program::Tavro, Recording::Group, Recording::DefaultFlipHorz},
    {Program::Tavro, Recording::Group, Recording::DefaultFlipVert},
    {Program::Tavro, Recording::Group, Recording::DefaultRotate},
    {Program::Tavro, AutoDownload::Group, AutoDownload::ContinuousFlag},
    {Program::Tavro, AutoDownload::Group, AutoDownload::ResetTimes},
    {Program::Tavro, AutoDownload::Group, AutoDownload::DestinationDirectory},
    {Program::Tavro, Emulation::Group, Emulation::Cameras},
    {Program::Tavro, Emulation::Group, Emulation::LockDirectory},
    {Program::Tavro, Emulation::Group, Emulation::UnpluggedCameras},
    {Program::Tavro, Emulation::Group, Emulation::StoppedCameraClocks},
    {Program::Tavro, Emulation::Group, Emulation::LostCameraReplies},
    {Program::Tavro, Emulation::Group, Emulation::GarbledCameraReplies},
    {Program::Tavro, Emulation::Group, Emulation::TimingCardTimeOut},
    {Program::Tavro, Emulation::Group, Emulation::TimingCardClockStopped},
    {Program::Tavro, Emulation::Group, Emulation::GpsReplyFault},
    {Program::Tavro, Emulation::Group, Emulation::MountSilent},
    {Program::Tavro, Emulation::Group, Emulation::FullDisk},
    {Program::Tavro, Emulation::Group, Emulation::TimingCardEventPulse},
    {Program::Tavro, Emulation::Group, Emulation::HandSwitchPulse},
    {Program::Tavro, Emulation::Group, Emulation::HandSwitchHeld},
    {Program::Tavro, Emulation::Group, Emulation::TimingCardBackend},
    {Program::Tavro, Emulation::Group, Emulation::MountBackend},
    {Program::Tavro, RecentFiles::Group, RecentFiles::File},
    {Program::Tavro, Player::Group, Player::AviWidth},
    {Program::Tavro, Player::Group, Player::AviHeight},
    {Program::Tavro, Graphing::Group, Graphing::XPos},
    {Program::Tavro, Graphing::Group, Graphing::YPos},
    {Program::Tavro, Graphing::Group, Graphing::Width},
    {Program::Tavro, Graphing::Group, Graphing::Height},
    {Program::Tavro, Acquisition::Group, Acquisition::Device},
    {Program::Tavro, Acquisition::Group, Acquisition::DaqConnector},
    {Program::Tavro, Acquisition::Group, Acquisition::AdapterFlag},
    {Program::Tavro, Acquisition::ChannelOnGroup, Acquisition::Channel},
    {Program::Tavro, Acquisition::InputModeGroup, Acquisition::Channel},
    {Program::Tavro, Acquisition::LowerLimitGroup, Acquisition::Channel},
    {Program::Tavro, Acquisition::UpperLimitGroup, Acquisition::Channel},
    {Program::Tavro, Acquisition::Group, Acquisition::Backend},
    {Program::Tavro, Notes::Group, Notes::XPos},
    {Program::Tavro, Notes::Group, Notes::YPos},
    {Program::Tavro, Notes::Group, Notes::Width},
    {Program::Tavro, Notes::Group, Notes::Height},
    {Program::Tavro, Stamping::LabelGroup, Stamping::Channel},
    {Program::Tavro, Stamping::FactorGroup, Stamping::Channel},
    {Program::Tavro, Stamping::OffsetGroup, Stamping::Channel},
    {Program::Tavro, Stamping::UnitsGroup, Stamping::Channel},
    {Program::Tavro, Stamping::PlotColorGroup, Stamping::Channel},
    {Program::Tavro, Stamping::Group, Stamping::Font},
    {Program::Tavro, Stamping::Group, Stamping::ExportScaled},
    {Program::Tavro, Analysis::Group, Analysis::Calibration},
    {Program::Tavro, Analysis::Group, Analysis::Distance},
    {Program::Tavro, Analysis::Group, Analysis::Units},
    {Program::Tavro, Analysis::Group, Analysis::Alpha},
    {Program::Tavro, Analysis::Group, Analysis::OriginX},
    {Program::Tavro, Analysis::Group, Analysis::OriginY},
    {Program::Tavro, Analysis::Group, Analysis::Type},
    {Program::Tavro, Analysis::Group, Analysis::PositiveXX},
    {Program::Tavro, Analysis::Group, Analysis::PositiveXY},
    {Program::Tavro, Analysis::Group, Analysis::PositiveYX},
    {Program::Tavro, Analysis::Group, Analysis::PositiveYY},
    {Program::Tavro, Analysis::Group, Analysis::CoordNature},
    {Program::Tavro, Analysis::Group, Analysis::FirstPointX},
    {Program::Tavro, Analysis::Group, Analysis::FirstPointY},
    {Program::Tavro, Analysis::Group, Analysis::SecondPointX},
    {Program::Tavro, Analysis::Group, Analysis::SecondPointY},
    {Program::Tavro, Analysis::Group, Analysis::UseUnits},
    {Program::Tavro, Analysis::Group, Analysis::SingleClick},
    {Program::Tavro, Analysis::Group, Analysis::UseLines},
    {Program::Tavro, Analysis::Group, Analysis::FrameRate},
    {Program::Tavro, Analysis::Group, Analysis::AutoAdvance},
    {Program::Tavro, Analysis::Group, Analysis::AutoAdvanceFrame},
    {Program::Tavro, Analysis::TrackGroup, Analysis::StopCondition},
    {Program::Tavro, Analysis::TrackGroup, Analysis::WhichFeature},
    {Program::Tavro, Analysis::TrackGroup, Analysis::StartFrame},
    {Program::TavroPlayer, TavroPlayer::Group, TavroPlayer::AnalysisFile},
    {Program::Kandro, Kandro::Group, Kandro::DestinationFolder},
    {Program::Kandro, Kandro::Group, Kandro::FilePrefix},
    {Program::Kandro, Kandro::Group, Kandro::SaveRange},
    {Program::Kandro, Kandro::Group, Kandro::SaveStart},
    {Program::Kandro, Kandro::Group, Kandro::SaveEnd},
    {Program::Kandro, Kandro::WindowGroup, Kandro::Geometry},
};

} // namespace fw::keys
