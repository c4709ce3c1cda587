#pragma once
// "About" of a camera window: a property list of the camera's versions, serial numbers and limits
// read from its information record; for a board camera its second button resets the camera. And
// the overheat notice, whose OK slows the camera down.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QPushButton;
class QTreeWidget;

struct CameraAboutRows {
    QString heading;  // the maker's name and the model
    std::vector<std::pair<QString, QString>> rows;
};
// The rows of a camera type's information record (at most 272 bytes are read).
CameraAboutRows AboutRowsOf(int cameraType, const QString& model, const uint8_t* record, int size);

class CCameraAboutDlg : public QDialog {
    Q_OBJECT
public:
    // resetAllowed: whether the camera is idle and no playback of its memory is open, asked again
    // at each press and after its question (a recording may begin under the box). reset: what
    // "Reset Camera" does once the user confirmed.
    CCameraAboutDlg(int cameraType, const QString& model, const QString& label, const std::vector<uint8_t>& record,
                    std::function<bool()> resetAllowed, std::function<void()> reset, QWidget* parent = nullptr);
    QTreeWidget* list() const { return m_list; }
    QPushButton* secondButton() const { return m_button; }
    QString headingText() const;

private:
    void onSecondButton();
    bool resetStillAllowed();
    int m_type;
    std::function<bool()> m_resetAllowed;
    std::function<void()> m_reset;
    QTreeWidget* m_list;
    QPushButton* m_button;
    class QLabel* m_heading;
};

class COverheatNoticeDlg : public QDialog {
    Q_OBJECT
public:
    // slowDown: selects the fourth rate of the Record page and lets the camera take it.
    explicit COverheatNoticeDlg(std::function<void()> slowDown, QWidget* parent = nullptr);
    void accept() override;

private:
    std::function<void()> m_slowDown;
};

bool RunCameraAboutDialog(int cameraType, const QString& model, const QString& label, const std::vector<uint8_t>& record,
                          std::function<bool()> resetAllowed, std::function<void()> reset, QWidget* parent);
