#pragma once
// "Check for Updates" (dialog 1596): the program's own version and, on Check, the latest one the
// configured update server publishes, with its release notes and download links. Links open in
// the browser only when they are https; the program downloads nothing itself.
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QUrl;
class CStaticLink;

class CCheckUpdatesDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1596;
    static constexpr int IDC_CHECK = 1376;
    static constexpr int IDC_CURRENT_VERSION = 1377;
    static constexpr int IDC_LATEST_VERSION = 1378;
    static constexpr int IDC_RELEASE_NOTES = 1379;
    static constexpr int IDC_DOWNLOAD_LINK = 1380;
    static constexpr int IDC_MESSAGE = 1381;

    static constexpr char kDownloadMessage[] =
        "To download the updated installation, follow the instructions on the page that appears.\n\n"
        "After you have downloaded the installation program:\n\n"
        "\t1. Exit all instances of this program.\n"
        "\t2. Run the installation program that you have just downloaded.\n"
        "\t3. Select 'Repair' from the installation options when prompted.\n";

    // opener hands an https link to the browser (OpenUrlOnDesktop).
    explicit CCheckUpdatesDlg(std::function<bool(const QUrl&)> opener, QWidget* parent = nullptr);
    int DoModal() { return exec(); }

    // Asks the server and shows what it says (the Check button).
    void OnCheck();

    // The update server (the setting by default) and how long an answer may take.
    QString serverUrl;
    int timeoutMs;
    std::function<bool(const QUrl&)> opener;

private:
    void showLink(CStaticLink* link, const QString& text, const QString& message);

    QLabel* m_current = nullptr;
    QLabel* m_latest = nullptr;
    CStaticLink* m_notes = nullptr;
    CStaticLink* m_download = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_check = nullptr;
    bool m_busy = false;
};
