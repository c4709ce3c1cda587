#pragma once
// The Connection Assistant: what the open cameras and the time-sync and data boards are, listed for
// wiring. The caller fills the entries and flags, runs it modally and reads the check box back.
#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;

class CConnectionAssistantDlg : public QDialog {
    Q_OBJECT
public:
    enum EntryKind { TimeSyncBoard = 0, DataBox = 1, Camera = 2 };
    struct Entry {
        int kind = Camera;
        // As a label control takes it: "&&" stands for one "&".
        QString name;
        int cameraType = 0;  // cameras only
    };

    explicit CConnectionAssistantDlg(QWidget* parent = nullptr);

    // Any number of entries: two boards and up to eight cameras all have a place.
    std::vector<Entry> entries;
    // Kept for the wiring drawing of the chain.
    bool firstSlave = false;
    // Set by the check box: do not show the assistant when a camera opens.
    int doNotShow = 0;

    // Shows the entries and the flags, then modal; doNotShow follows the check box afterwards.
    int DoModal();

    // The text a label shows for a name with doubled ampersands.
    static QString ShownName(const QString& name);

    QListWidget* entryList() const { return m_list; }
    QCheckBox* doNotShowBox() const { return m_doNotShow; }

private:
    QListWidget* m_list;
    QCheckBox* m_doNotShow;
};
