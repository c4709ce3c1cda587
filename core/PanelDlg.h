#pragma once
// Base of the modeless pages of the control panel and of the small panels that live inside other
// windows. A page is built from a layout id it keeps, so its contents can be torn down and built
// again from another layout; Enter moves to the next control instead of pressing a default button;
// and the page can place itself inside its parent with margins.
#include <QPointer>
#include <QWidget>

#include <functional>

class CPanelDlg;
class FrameLink;

// Makes the page of a subsystem for the control panel of frame.
using PanelPageFactory = std::function<CPanelDlg*(FrameLink* frame)>;

class CPanelDlg : public QWidget {
    Q_OBJECT
public:
    explicit CPanelDlg(int templateId = 0, QWidget* parent = nullptr);
    ~CPanelDlg() override;

    // Builds the page's contents from the kept layout inside parent; false when the layout cannot
    // be built. A page that exists is torn down first.
    virtual bool Create(QWidget* parent);
    // Keeps templateId as the page's layout, then builds it inside parent.
    virtual bool Create(int templateId, QWidget* parent);
    // Tears the contents down and hides the page; the object stays.
    void DestroyWindow();
    // True between a successful Create and DestroyWindow.
    bool windowExists() const { return m_created; }

    QWidget* GetParentWnd() const { return m_parentWnd; }
    int templateId() const { return m_templateId; }

    // Moves the page into its parent's client area: centred by its own width, offset by left and
    // top, widened by right and heightened by bottom.
    void FitToParent(int left, int right, int top, int bottom);

    // The refresh the control panel runs at every idle pass; nothing by default.
    virtual void RefreshPage() {}

    // Moves values between the controls and the page's members: save = true reads the controls,
    // false writes them. False when a value did not pass the page's checks.
    bool DoUpdateData(bool save) { return DoDataExchange(save); }

protected:
    // Builds the controls of layout templateId into this widget; the base builds nothing (a blank
    // page). Answer false for a layout the page does not know.
    virtual bool buildPage(int templateId);
    // Runs after the controls exist, as a dialog's initialisation.
    virtual void OnInitDialog() {}
    // The page's own exchange of values; nothing to exchange by default.
    virtual bool DoDataExchange(bool /*save*/) { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab, Enter and a control greyed while it has the focus move the focus on within the page, as
    // in a dialog: handed to a window of the workspace, it would bring that window to the front.
    bool focusNextPrevChild(bool next) override;

private:
    void watchEnterKey(QWidget* root);
    void clearContents();

    QPointer<QWidget> m_parentWnd;
    int m_templateId = 0;
    bool m_created = false;
};
