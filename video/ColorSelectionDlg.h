#pragma once
// "Color Selection" (dialog 238): picks one colour as three 0..255 channel values, each a slider
// and an edit kept in step. The caller sets red, green and blue before exec() and reads them after
// OK; OK refuses an edit outside 0..255 with the range message and leaves the values alone.
#include <QDialog>

#include <memory>

class QLineEdit;
class QSlider;
class Ui_dlg_238;
namespace fw {
class ValueLink;
}

class CColorSelectionDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 238;

    explicit CColorSelectionDlg(QWidget* parent = nullptr);
    ~CColorSelectionDlg() override;

    int red = 0, green = 0, blue = 0;

    QSlider* slider(int channel) const;
    QLineEdit* edit(int channel) const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int& value(int channel);

    std::unique_ptr<Ui_dlg_238> m_ui;
    fw::ValueLink* m_links[3] = {};
};
