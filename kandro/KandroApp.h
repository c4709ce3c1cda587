#pragma once
// The camera program's application: its start (names, the library's message handler, the splash
// picture, the main window) and the splash window's first look at every event.
#include <QApplication>

#include <memory>

namespace kandro {

class CKandroFrame;

class CKandroApp : public QApplication {
    Q_OBJECT
public:
    CKandroApp(int& argc, char** argv);
    ~CKandroApp() override;
    // Builds and shows the main window; false when the program cannot start.
    bool InitInstance();
    CKandroFrame* mainFrame() const { return m_frame.get(); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::unique_ptr<CKandroFrame> m_frame;
};

}  // namespace kandro
