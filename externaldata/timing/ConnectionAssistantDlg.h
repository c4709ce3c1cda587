#pragma once
// The Connection Assistant: a drawing of how the timing card, the data box and the cameras are
// wired, one picture per device in a column with its connectors labelled and the cables between
// them. The caller fills the entries and flags, runs it modally and reads the check box back.
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <vector>

class QCheckBox;
class QPushButton;

class CConnectionAssistantDlg : public QDialog {
    Q_OBJECT
public:
    enum EntryKind { TimeSyncBoard = 0, DataBox = 1, Camera = 2 };
    struct Entry {
        int kind = Camera;
        // As a label control takes it: "&&" stands for one "&".
        QString name;
        int cameraType = 0;  // cameras only; a camera with a type shows its phase-lock connectors
    };
    static constexpr QRgb kBandColor = qRgb(0x26, 0x42, 0x8E);
    static constexpr int kBandWidth = 180;

    explicit CConnectionAssistantDlg(QWidget* parent = nullptr);

    // Any number of entries: the window grows by 100 pixels for each.
    std::vector<Entry> entries;
    // The chain's first camera is a slave: its second input is wired too.
    bool firstSlave = false;
    // Set by the check box: do not show the assistant when a camera opens.
    int doNotShow = 0;

    // Sizes the window for the entries and sets the box, then modal; doNotShow follows the box.
    int DoModal();
    // What DoModal does before it shows the window.
    void prepare();

    // The text a label shows for a name with doubled ampersands.
    static QString ShownName(const QString& name);
    // The connector labels of an entry, top to bottom.
    static QStringList ConnectorLabels(const Entry& entry);
    // The entries' names as drawn.
    QStringList shownNames() const;

    QCheckBox* doNotShowBox() const { return m_doNotShow; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_band;
    QPixmap m_pictures[3];
    QCheckBox* m_doNotShow;
    QPushButton* m_ok;
};
