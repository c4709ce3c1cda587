#pragma once
// Command, resource, control and message numbers of the main program. The numbers are the ones the
// program has always used; files, peers and dialogs refer to them.
#include <cstdint>

namespace ids {

// Commands the framework defines.
constexpr int ID_FILE_OPEN = 0xE101;
constexpr int ID_FILE_CLOSE = 0xE102;
constexpr int ID_FILE_SAVE = 0xE103;
constexpr int ID_FILE_SAVE_AS = 0xE104;
constexpr int ID_FILE_MRU_FILE1 = 0xE110;  // .. ID_FILE_MRU_FILE1 + 9
constexpr int ID_WINDOW_CASCADE = 57650;
constexpr int ID_WINDOW_TILE_HORZ = 57651;
constexpr int ID_APP_ABOUT = 0xE140;
constexpr int ID_APP_EXIT = 0xE141;
constexpr int ID_VIEW_TOOLBAR = 0xE800;
constexpr int ID_VIEW_STATUS_BAR = 0xE801;

// Commands of the main frame.
constexpr int ID_SYSTEM_CONFIGURATION = 32776;
constexpr int ID_CHANGE_APP_TITLE = 32796;
constexpr int ID_VIEW_CONTROL_PANEL = 32822;
constexpr int ID_APP_ABOUT_ZELVANO = 32909;

// Window, panel and tool commands of the main frame.
constexpr int ID_TRACK_REQUEST = 32823;        // accelerator only
constexpr int ID_OVERRIDE_RECORD_RATE = 32824;
constexpr int ID_SAVE_BINARY_FILE = 32825;
constexpr int ID_TAB_MANAGER = 32826;
constexpr int ID_LENS_CALCULATOR = 32827;
constexpr int ID_FILE_SAVE_ENCRYPTED = 32828;  // a video's; never enabled
constexpr int ID_CONNECTION_ASSISTANT = 32831;
constexpr int ID_SHOW_TRACKING_MOUNT = 32835;  // accelerator only
constexpr int ID_WINDOW_RESTORE = 32938;
constexpr int ID_WINDOW_MINIMIZE = 32939;
constexpr int ID_WINDOW_MAXIMIZE = 32940;
constexpr int ID_SHOW_RETICLE_POSITION = 32956;
constexpr int ID_SYNC_ALL_ZERO_FRAME = 32980;
constexpr int ID_CAMERA_1 = 32787;           // to 32794, Camera 1 to Camera 8
constexpr int ID_END_RECORDING_ALL = 32991;    // accelerator only
constexpr int ID_RECORD_OPTIONS = 32777;
// Option toggles of the main menu.
constexpr int ID_OPT_OVERWRITE_FILES = 32926;
constexpr int ID_OPT_AUTOLOAD_DATA = 32927;
constexpr int ID_OPT_PROMPT_PLAYBACK_CLOSE = 32928;
constexpr int ID_OPT_UPDATE_GPS = 32929;
constexpr int ID_OPT_DISABLE_WEB_LINKS = 32930;
constexpr int ID_OPT_REDUCE_FLICKER = 32931;
constexpr int ID_OPT_LABEL_SEQUENCES = 32992;
constexpr int ID_OPT_AUTO_RETICLE = 32993;
constexpr int ID_OPT_OVERHEAT = 33022;
constexpr int ID_OPT_SHOW_PLAYBAR = 33060;
constexpr int ID_OPT_ADVANCED_ANALYSIS = 33008;
constexpr int ID_EXPORT_TO_TEXT = 32975;
constexpr int ID_EXPORT_TO_EXCEL = 32974;
constexpr int ID_EXPORT_TO_TEMPLATE = 33059;
constexpr int ID_REC_LIVE_DATA = 32933;
constexpr int ID_REC_LIVE_VIDEO = 32934;
constexpr int ID_REC_SYNC_PLAYBACK = 33005;
constexpr int ID_REC_SET_ALL_CAMERAS = 33006;
constexpr int ID_MODE_VIDEO_ONLY = 32903;
constexpr int ID_MODE_VIDEO_AND_DATA = 32904;
constexpr int ID_MODE_NO_TIME_SYNC = 32907;
constexpr int ID_MODE_TIME_SYNC = 32908;
constexpr int ID_TOGGLE_DATA_RECORDING = 32932;  // no menu item
constexpr int ID_TOGGLE_TIME_SYNC = 32935;       // no menu item
constexpr int ID_SYNCHRONIZED_DATA = 32912;
constexpr int ID_CLOSE_ALL = 32996;
constexpr int ID_TILE_CAMERAS_HORZ = 33001;
constexpr int ID_TILE_CAMERAS_VERT = 33002;
constexpr int ID_TILE_VIDEOS_HORZ = 33003;
constexpr int ID_TILE_VIDEOS_VERT = 33004;
constexpr int ID_EDIT_RECORDED_PARAMETERS = 33009;
constexpr int ID_TOGGLE_CONSOLE = 33021;       // accelerator only
constexpr int ID_CHECK_FOR_UPDATES = 33062;

// Data commands of the main frame.
constexpr int ID_FORMAT_SETTINGS = 32783;
constexpr int ID_STAMP_DATA = 32795;
constexpr int ID_ACQUISITION_SETTINGS = 32782;
constexpr int ID_SHOW_ACQUISITION_WINDOWS = 32820;
constexpr int ID_OPEN_ANALYSIS_FILE = 32775;
constexpr int ID_EXPORT_DATA_SHEET = 32798;
constexpr int ID_SAVE_DATA_TEXT = 32799;
constexpr int ID_NEW_DATA_GRAPH = 32800;
constexpr int ID_IMPORT_DATA_SHEET = 32886;

// Document templates (resource ids of their menus and strings).
constexpr int IDR_VIDEO = 237;
constexpr int IDR_ANALYSIS = 130;
constexpr int IDR_ANALYSIS_CNTR = 132;
constexpr int IDR_CAMERA = 134;
constexpr int IDR_ZOOM = 131;
constexpr int IDR_DATA = 137;
constexpr int IDR_DATA_CNTR = 138;
constexpr int IDR_GRAPH = 155;
constexpr int IDR_NOTES = 172;
constexpr int IDR_ANALYSIS_BASIC = 110;

// Status bar and its indicator panes.
constexpr int IDC_STATUS_BAR = 102;
constexpr int ID_INDICATOR_RETICLE = 114;
constexpr int ID_INDICATOR_VISIBLE = 127;
constexpr int ID_INDICATOR_IMAGE = 109;
constexpr int ID_INDICATOR_WINDOW = 108;

// Control panel.
constexpr int IDD_CONTROL_PANEL = 107;
constexpr int IDC_CURRENT_STATUS = 1027;

// Open dialog check boxes.
constexpr int IDC_MISSING_AS_REPEAT = 1256;
constexpr int IDC_LOAD_SIMILAR = 1494;

// About dialog.
constexpr int IDD_ABOUT = 100;
constexpr int IDC_ABOUT_VERSION = 1121;
constexpr int IDC_ABOUT_SUPPORT = 1263;
constexpr int IDC_ABOUT_WEB = 1350;
constexpr int IDC_ABOUT_MAIL = 1351;

// Window messages that reach the main frame from outside.
constexpr uint32_t WM_DROPFILES = 0x233;
constexpr uint32_t WM_OPEN_REGISTERED_ANALYSIS = 0x4C8;
// The time-sync page's requests the record page posts through the frame.
constexpr int WM_TIMESYNC_FINISHED = 0x480;
constexpr int WM_TIMESYNC_TRIGGER_STOP = 0x481;
constexpr int WM_TIMESYNC_STOP = 0x482;
constexpr int WM_TRIGGER_ACTIVATED = 0x485;

} // namespace ids
