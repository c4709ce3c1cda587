#pragma once
// The two option dialogs of the spreadsheet analysis, "Spreadsheet Analysis Options" and "Auto
// Tracking Options". Their values load from the settings ("Analysis", "Analysis/Track") when they
// are made; a missing value keeps its default. "Display Crosshair" is kept for the run only.
#include <QDialog>

namespace fw {
class Settings;
}
class QAbstractButton;
class QButtonGroup;
class QCheckBox;

struct SpreadsheetOptionValues {
    int selectionMode = 0;  // 0 single click, 1 left click + select
    bool displayCrosshair = false;
    int exportUnits = 0;    // 0 pixel values, 1 unit values
    bool drawLines = false;
    bool autoAdvance = true;
    bool autoAdvanceFrame = true;
    int frameRate = 60;

    void load(const fw::Settings& s);
    void save(fw::Settings& s) const;
    bool operator==(const SpreadsheetOptionValues&) const = default;
};

struct AutoTrackOptionValues {
    int stopCondition = 0;
    int whichFeature = 0;
    int startFrame = 0;

    void load(const fw::Settings& s);
    void save(fw::Settings& s) const;
    bool operator==(const AutoTrackOptionValues&) const = default;
};

class CSpreadsheetOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSpreadsheetOptionsDlg(QWidget* parent = nullptr);
    SpreadsheetOptionValues values;
    // Shows values in the controls; OK takes them back.
    int exec() override;

private:
    QButtonGroup* m_select;
    QButtonGroup* m_export;
    QCheckBox *m_crosshair, *m_lines, *m_advance, *m_advanceFrame;
};

class CAutoTrackOptionsDlg : public QDialog {
    Q_OBJECT
public:
    enum Result { Track = 0, Update = 1, Cancelled = 2 };
    // The settings the buttons write to.
    explicit CAutoTrackOptionsDlg(fw::Settings& settings, QWidget* parent = nullptr);
    AutoTrackOptionValues values;
    int result = Track;
    int exec() override;

private:
    void finish(int how);
    fw::Settings& m_settings;
    QButtonGroup *m_stop, *m_which, *m_start;
};
