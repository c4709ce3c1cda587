// The floor of a start to a painted frame: a Qt Widgets program that opens a maximised window and
// paints one 8-bit grey frame, read from a file of its rows (top row first), scaled to fit the
// window as the program's video view fits it. Says "first frame painted" on stderr once the first
// paint has ended.
//   firstpaint_baseline <rows file> <width> <height>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

class FrameWindow : public QWidget {
public:
    explicit FrameWindow(QImage image) : m_image(std::move(image)) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        {
            QPainter painter(this);
            painter.fillRect(rect(), Qt::black);
            painter.drawImage(QRect(QPoint(0, 0), m_image.size().scaled(size(), Qt::KeepAspectRatio)), m_image);
        }
        if (!m_told) {
            m_told = true;
            std::fputs("first frame painted\n", stderr);
            std::fflush(stderr);
        }
    }

private:
    QImage m_image;
    bool m_told = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    QImage image(width, height, QImage::Format_Grayscale8);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (image.isNull() || !file.open(QIODevice::ReadOnly))
        return 1;
    for (int y = 0; y < height; ++y)
        if (file.read(reinterpret_cast<char*>(image.scanLine(y)), width) != width)
            return 1;
    FrameWindow window(std::move(image));
    if (QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}
