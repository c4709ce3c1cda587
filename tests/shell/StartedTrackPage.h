#pragma once
// The STrack page of a started program, shown as a user opens it, with "Start Analysis" pressed
// for the active video: the page, or none when it did not come up.
#include "analysis/TrackPanel.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

inline CTrackPanel* PressStartAnalysis(CMainFrame* frame)
{
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTrack);
    auto* panel = dynamic_cast<CTrackPanel*>(frame->controlPanel()->page(CControlPanelBar::PageTrack));
    if (!panel || !panel->windowExists())
        return nullptr;
    panel->UpdateControls();
    fw::control<QPushButton>(panel, CTrackPanel::IDC_START_ANALYSIS)->click();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return panel;
}

// The page's Export to a workbook, as a user does it: the workbook format chosen, Export pressed and
// its save dialog answered with the path.
inline void ExportToWorkbook(CTrackPanel* panel, const QString& path)
{
    auto* format = fw::control<QComboBox>(panel, CTrackPanel::IDC_FORMAT);
    format->setCurrentIndex(1);
    emit format->activated(1);
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            files->findChild<QLineEdit*>("fileNameEdit")->setText(path);
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    answerer.start(5);
    fw::control<QPushButton>(panel, CTrackPanel::IDC_EXPORT)->click();
}
