#pragma once
// "Color (Bayer) Adjustment": the modeless dialog of one view. It shows what its controller holds
// and forwards the buttons; the view it adjusts is its owner and goes with it.
#include "video/ColorAdjust.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class CAVIView;
class QLineEdit;
class QSlider;
namespace Ui {
class ColorAdjustDlg;
}
namespace fw {
class ValueLink;
}

class CCameraColorAdjustDlg : public QDialog {
    Q_OBJECT
public:
    CCameraColorAdjustDlg(CAVIView* view, QWidget* parent);
    // Any other owner: ownerWidget is what the owner lives as (the dialog does nothing once it is
    // gone), title gives the caption.
    CCameraColorAdjustDlg(ColorAdjustOwner& owner, QWidget* ownerWidget, std::function<QString()> title, QWidget* parent);
    ~CCameraColorAdjustDlg() override;

    // Fills the dialog from the view and shows it.
    void open() override;
    ColorAdjustController& controller() { return m_controller; }
    QString titleFor() const;

    // "Process Color in Camera": shown as the owner has it when the dialog opens, a tick handed to
    // the owner. Without them the box stays off and disabled.
    std::function<bool()> colourInCamera;
    std::function<void(bool)> setColourInCamera;

    // Presses a button by its control number (what a click does).
    void press(int id);
    // The display button shows what the owner displays now (its depth may have changed elsewhere).
    void RefreshDisplayButton();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void refreshControls(bool coefficientsToo = true);
    void readBlock();
    void setAdvanced(bool on);
    QLineEdit* edit(int id) const;
    bool ownerAlive() const { return !m_ownerWidget.isNull(); }

    QPointer<QWidget> m_ownerWidget;
    ColorAdjustOwner& m_owner;
    std::function<QString()> m_title;
    ColorAdjustController m_controller;
    std::unique_ptr<Ui::ColorAdjustDlg> m_ui;
    std::array<fw::ValueLink*, 3> m_links{};  // each channel's slider and percentage
    bool m_advanced = false;
    bool m_filling = false;
};
