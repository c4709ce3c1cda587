// The menus shown while a spreadsheet analysis ("Tracking") window is active: the frame's own, with
// the workbook's two saves in File and the golf-ball analysis. The analysis view carries them out.
#include "shell/MainFrm.h"

#include "analysis/AnalysisCommandIds.h"
#include "shell/ResourceIds.h"

#include <QMenu>

QList<QMenu*> CMainFrame::createAnalysisMenus(const QList<QMenu*>& frameMenus)
{
    // Items of this window only: the data window uses the same ids with texts of its own.
    const auto item = [this](QMenu* menu, int id, const char* text) {
        menu->addAction(commandItem(id, QString::fromLatin1(text)));
    };
    QMenu* frameFile = frameMenus.value(0);
    auto* file = new QMenu(frameFile->title(), this);
    for (QAction* a : frameFile->actions()) {
        file->addAction(a);
        if (a == commandAction(ids::ID_FILE_OPEN)) {
            item(file, analysiscmd::ID_SAVE_SHEET_AS, "Save &Spreadsheet as...");
            item(file, analysiscmd::ID_SAVE_SHEET, "&Save the active Excel Data Sheet");
        }
    }
    auto* analysis = new QMenu(QStringLiteral("&Analysis"), this);
    item(analysis, analysiscmd::ID_ANALYZE_GOLF_BALL, "Analyze motion of golf ball");
    QList<QMenu*> menus = frameMenus;
    menus[0] = file;
    menus.insert(menus.size() - 2, analysis);  // before Window and Help
    return menus;
}
