#pragma once
// "Advanced Buffer Configuration" and its information variant "Buffer Information": the camera's
// memory as a bar map of recorded and planned buffers, the plan of the next recording, clearing
// buffers and opening a playback view of a recorded one.
#include "camera/dialogs/BufferPlan.h"

#include <QDialog>
#include <QRect>

#include <functional>
#include <vector>

class CCameraAbstract;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CBufferMap;

// What the dialog asks of its camera window.
struct BufferDialogLinks {
    int cameraType = 0;
    int rate = 60, width = 0, height = 0;  // the view's record rate and image size
    std::function<void()> clearAll;        // the view's clearing, with its own refusals
    std::function<void()> clearLast;
    // Opens (or brings forward) the playback view of a recorded buffer from 1; the status text.
    std::function<QString(int buffer)> openPlayback;
};

class CBufferConfigDlg : public QDialog {
    Q_OBJECT
public:
    CBufferConfigDlg(CCameraAbstract& camera, BufferDialogLinks links, bool information, QWidget* parent = nullptr);

    bufferplan::Plan& plan() { return m_plan; }
    QComboBox* modeList() const { return m_mode; }
    QComboBox* countList() const { return m_count; }
    QComboBox* bufferList() const { return m_buffer; }
    QComboBox* triggerList() const { return m_trigger; }
    QLineEdit* framesEdit() const { return m_frames; }
    QLineEdit* triggerEdit() const { return m_triggerValue; }
    QLabel* derivedText() const { return m_derived; }
    QLabel* triggerLabel() const { return m_triggerLabel; }
    QLabel* derivedLabel() const { return m_derivedLabel; }
    QLabel* status() const { return m_status; }
    QPushButton* openPlaybackButton() const { return m_open; }
    QPushButton* clearAllButton() const { return m_clearAll; }
    QWidget* map() const;
    QString field(const char* name) const;

    void ShowBuffer(int index);
    int selected() const { return m_selected; }

private:
    void load();
    void rebuild();
    void refillBuffers(int select);

    CCameraAbstract& m_camera;
    BufferDialogLinks m_links;
    bool m_info;
    bufferplan::Plan m_plan;
    int m_selected = -1;
    QComboBox* m_mode;
    QComboBox* m_count;
    QComboBox* m_buffer;
    QComboBox* m_trigger;
    QLineEdit* m_frames;
    QLineEdit* m_triggerValue;
    QLabel* m_derived;
    QLabel* m_triggerLabel;  // "Trigger Percent" or "Burst Frames"
    QLabel* m_derivedLabel;  // "Pre/Post" or "Trig/Buf"
    QLabel* m_status;
    QLabel* m_marker;
    QPushButton* m_open;
    QPushButton* m_clearAll;
    QPushButton* m_clearLast;
    CBufferMap* m_map;
    std::vector<std::pair<const char*, QLabel*>> m_fields;

    friend class CBufferMap;
};

bool RunBufferDialog(CCameraAbstract& camera, BufferDialogLinks links, bool information, QWidget* parent);
