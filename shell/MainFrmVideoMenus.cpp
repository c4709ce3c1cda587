// The menus shown while a video window is active: the frame's own, with the video view's commands
// (zoom, display, text lines, frames and markers, analysis). The view carries the commands out
// and decides their states; the frame only lists them. A data sheet window's File menu likewise
// lists the sheet's saves and prints.
#include "shell/MainFrm.h"

#include "externaldata/analog/DataSheetCommandIds.h"
#include "platform/framework/ViewPrinting.h"
#include "shell/ResourceIds.h"
#include "video/ViewCommandIds.h"

#include <QMenu>

// Returns the menu bar order for a video window, reusing the frame's Tools, Window and Help menus
// unchanged. The window menu commands get their texts first, so their actions exist when listed.
QList<QMenu*> CMainFrame::createVideoMenus(QMenu* file, QMenu* tools, QMenu* window, QMenu* help)
{
    using namespace vcmd;
    for (const MenuCommand& c : kWindowMenuCommands)
        addCommand(c.id, QString::fromLatin1(c.text));
    // In each command list, 0 stands for a separator, so no listed command can use id 0.
    const auto add = [this](QMenu* menu, std::initializer_list<int> commands) {
        for (int id : commands)
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(commandAction(id));
    };
    // Submenus are handed to watchMenu like the top-level ones.
    const auto submenu = [this, add](QMenu* menu, const QString& title, std::initializer_list<int> commands) {
        QMenu* sub = menu->addMenu(title);
        add(sub, commands);
        watchMenu(sub);
    };

    // A video's File menu: the frame's, with the video's Close and saves after Open.
    addCommand(ids::ID_FILE_CLOSE, QStringLiteral("&Close"));
    addCommand(ids::ID_FILE_SAVE, QStringLiteral("&Save\nSave"), QKeySequence::Save);
    addCommand(ids::ID_FILE_SAVE_AS, QStringLiteral("Save &As..."));
    addCommand(ids::ID_FILE_SAVE_ENCRYPTED, QStringLiteral("Sa&ve As (Encrypted) ..."));
    // The new menu shares the frame File menu's own QAction objects, in order, with the video's
    // close and saves inserted right after Open. If the File menu has no Open item, those four
    // never appear.
    auto* videoFile = new QMenu(file->title(), this);
    const QList<QAction*> fileItems = file->actions();
    for (QAction* a : fileItems) {
        videoFile->addAction(a);
        if (a == commandAction(ids::ID_FILE_OPEN))
            add(videoFile, {ids::ID_FILE_CLOSE, ids::ID_FILE_SAVE, ids::ID_FILE_SAVE_AS, ids::ID_FILE_SAVE_ENCRYPTED});
    }

    auto* view = new QMenu(QStringLiteral("&View"), this);
    // Window-level items come first, then the zoom steps from largest to smallest, then the fit,
    // zoom and pan modes.
    add(view, {ids::ID_VIEW_TOOLBAR, ids::ID_VIEW_STATUS_BAR, ids::ID_VIEW_CONTROL_PANEL, ids::ID_TAB_MANAGER,
               ids::ID_SHOW_RETICLE_POSITION, 0, ID_VIEW_MAX, ID_VIEW_400, ID_VIEW_200, ID_VIEW_ACTUAL, ID_VIEW_50,
               ID_VIEW_25, 0, ID_FIT_IN_WINDOW, ID_ZOOM_IMAGE, ID_PAN_IMAGE, 0});
    submenu(view, QStringLiteral("Zoom Window"), {ID_SET_ZOOM_WINDOW, ID_ZOOM_FIT, ID_ZOOM_NONE});
    add(view, {0, ID_ENABLE_RETICLE, ID_CROSS_HAIR, ID_SHOW_COLOR_MAP});
    submenu(view, QStringLiteral("Zoom Map Location"),
            {ID_MAP_UPPER_LEFT, ID_MAP_UPPER_RIGHT, ID_MAP_LOWER_LEFT, ID_MAP_LOWER_RIGHT, ID_MAP_HIDE});
    add(view, {ID_SHOW_FILENAMES});

    auto* display = new QMenu(QStringLiteral("&Display"), this);
    add(display, {ID_UNFILTERED, ID_SMOOTH, ID_SHARPEN, ID_ENHANCED, 0, ID_IMAGE_SETTINGS});
    // The normal grey curve is set in Image Settings, so its item is a second name of that command.
    display->addAction(commandItem(ID_IMAGE_SETTINGS, QStringLiteral("Grayscale - Normal")));
    add(display, {ID_GRAY_REVERSE, ID_GRAY_LOG, ID_GRAY_EXP, ID_COLOR_TO_BW, 0, ID_DISPLAY_AS_BAYER, ID_COLOR_DECODING, 0});
    submenu(display, QStringLiteral("Text Info"),
            {ID_TEXT_TIMING, ID_TEXT_TRIGGER, ID_TEXT_LOCATION, ID_TEXT_ORIENTATION, 0, ID_TAVRO_NOTES});
    submenu(display, QStringLiteral("Encryption"), {ID_DECRYPT, ID_VIEW_RAW});

    auto* playback = new QMenu(QStringLiteral("&Playback"), this);
    add(playback, {ID_JUMP_TO_FRAME, ID_SET_START_FRAME, ID_SET_END_FRAME});

    auto* analysis = new QMenu(QStringLiteral("&Analysis"), this);
    add(analysis, {ID_ANALYSIS_ON, 0});
    submenu(analysis, QStringLiteral("Auto-Advance"), {ID_ADVANCE_FEATURE, ID_ADVANCE_FRAME, 0, ID_SKIP_FRAMES});
    submenu(analysis, QStringLiteral("Selection"), {ID_SELECT_SINGLE_LEFT, ID_SELECT_LEFT_RIGHT});
    add(analysis, {ID_TRACK, ID_TRACK_BACK, ID_SELECT, ID_SELECT_AND_TRACK});
    submenu(analysis, QStringLiteral("Clear Features"),
            {ID_CLEAR_ALL, ID_CLEAR_FORWARD, ID_CLEAR_CURRENT_FRAME, ID_CLEAR_FEATURE_AT_FRAME});
    submenu(analysis, QStringLiteral("Show Features"), {ID_SHOW_ALL_FRAMES, ID_SHOW_CURRENT_FRAME});
    submenu(analysis, QStringLiteral("Lines Between Features"), {ID_LINES_ALL_FRAMES, ID_LINES_CURRENT_FRAME});
    add(analysis, {ID_CALIBRATION_INFO, ID_NEXT_FEATURE_INDICATOR, 0, ID_CALIBRATION, ID_MEASUREMENTS, ID_FEATURES_EDITED, 0,
                   ID_SAVE_ANALYSIS, ID_LOAD_ANALYSIS, 0, ID_ANNOTATION, ID_DESCRIPTION});

    // Order is the menu bar order: File, View, Display, Playback, Analysis, Tools, Window, Help.
    return {videoFile, view, display, playback, analysis, tools, window, help};
}

QList<QMenu*> CMainFrame::createDataSheetMenus(const QList<QMenu*>& frameMenus)
{
    // Items of their own, not frame commands: the spreadsheet analysis uses the same numbers.
    QList<QMenu*> menus = frameMenus;
    // The first of the frame's menus is taken as the File menu and is the only one replaced. The
    // rest are passed through.
    QMenu* file = frameMenus.value(0);
    auto* sheetFile = new QMenu(file->title(), this);
    for (QAction* a : file->actions()) {
        sheetFile->addAction(a);
        // The sheet's saves and the three print commands go right after Open, set off by
        // separators.
        if (a == commandAction(ids::ID_FILE_OPEN)) {
            sheetFile->addSeparator();
            sheetFile->addAction(commandItem(datasheetcmd::ID_SAVE_DATA, QStringLiteral("Save Data")));
            sheetFile->addAction(commandItem(datasheetcmd::ID_SAVE_DATA_AS, QStringLiteral("Save &Spreadsheet as...")));
            sheetFile->addSeparator();
            QAction* print = commandItem(fw::ViewPrinting::ID_FILE_PRINT, QStringLiteral("&Print..."));
            // Print alone gets the platform's standard print shortcut.
            print->setShortcut(QKeySequence::Print);
            sheetFile->addAction(print);
            sheetFile->addAction(commandItem(fw::ViewPrinting::ID_FILE_PRINT_DIRECT, QStringLiteral("Print &Direct")));
            sheetFile->addAction(commandItem(fw::ViewPrinting::ID_FILE_PRINT_PREVIEW, QStringLiteral("Print Pre&view")));
        }
    }
    menus[0] = sheetFile;
    return menus;
}
