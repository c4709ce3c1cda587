#pragma once
// The camera program's small windows: the "please wait" message, the save progress with Cancel,
// the camera properties, the test panel, the splash picture and the camera picker.
#include "platform/framework/ListChoiceDialog.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

class QLabel;
class QProgressBar;
class QTableWidget;
class CStaticLink;

namespace kandro {

class CKandro;

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent);
    // Opens the box with its caption and, above the progress, the line that says what is being
    // done (none when empty): one box, as wide as its texts and its title need.
    void Open(const QString& caption, const QString& message = QString());
    void Step(int percent);
    bool cancelled() const { return m_cancelled; }
    int position() const;
    QString text() const;
    QString message() const;

signals:
    void cancelRequested();

private:
    void reject() override;
    QProgressBar* m_bar;
    QLabel* m_message;
    QString m_messageText;  // as given, before it is broken into lines that fit the screen
    QLabel* m_text;
    bool m_cancelled = false;
};

class CDlgProperties : public QDialog {
    Q_OBJECT
public:
    CDlgProperties(CKandro* camera, QWidget* parent);
    QTableWidget* list() const { return m_list; }

private:
    QTableWidget* m_list;
};

class CDlgTestPanel : public QDialog {
    Q_OBJECT
public:
    explicit CDlgTestPanel(QWidget* parent);
    void SetCamera(CKandro* camera);
    int OnTestTrigger();
    // Starts the measurement; transferMeasured tells when the result is shown.
    void OnTestTransferSpeed();
    QString transferText() const;

signals:
    void transferMeasured();

private:
    void reject() override { hide(); }
    void accept() override { hide(); }
    void takeSpeedSample();
    CKandro* m_camera = nullptr;
    QLabel* m_result;
    QTimer m_speedTimer;
    int m_samples = -1;  // -1: no measurement running
    double m_sum = 0;
};

// The product, its version and two links: mail to support and the product's web page.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent);
    CStaticLink* mailLink() const { return m_mail; }
    CStaticLink* webLink() const { return m_web; }

private:
    CStaticLink* m_mail;
    CStaticLink* m_web;
};

// The start-up picture: one of four, chosen at random, each with a hot rectangle that opens the
// product's web page. Gone after 12 seconds or a click there.
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static void EnableSplashScreen(bool enable);
    static void ShowSplashScreen(QWidget* parent);
    static void HideSplashScreen();
    static CSplashWnd* current();
    // The application's first look at every event: true when the splash window consumed it (a
    // left click in the picture's hot rectangle).
    static bool PreTranslateAppMessage(QObject* receiver, QEvent* event);
    // The picture on show, 0..3, and its hot rectangle.
    static int pictureIndex();
    static QRect HotRect(int index);
    static QString webPage();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    explicit CSplashWnd(QWidget* parent);
};

// Lists the configured cameras, the first chosen; chosen() is the row, or -1 when cancelled.
class CameraPickerDialog : public fw::ListChoiceDialog {
    Q_OBJECT
public:
    CameraPickerDialog(const QStringList& cameras, QWidget* parent)
        : fw::ListChoiceDialog(QStringLiteral("Select Camera"), cameras, 0, parent)
    {
    }
};

}  // namespace kandro
