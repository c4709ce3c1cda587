// The program as it ships: a grey video stored top-down (Y800) and a TIFF sequence show in their
// windows exactly as the same pictures stored bottom-up (an 8-bit bitmap video, BMP files), in the
// picture and under the reticle's read-out.
#include "platform/AviTestSupport.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/Dib.h"
#include "video/StreamFixtures.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class StartedGreyVideoTest : public StartedAppTest {
protected:
    // Subsystems are switched on for every test of this fixture, before the program is started.
    StartedGreyVideoTest() { withSubsystems = true; }

    QString write(const QString& name, bool grey)
    {
        constexpr int w = 37, h = 23;
        avitest::FixtureSpec s;
        s.width = w;
        s.height = h;
        if (grey)
            s.compression = avi::mmioFOURCC('Y', '8', '0', '0');
        else
            s.palette = avitest::greyPalette();
        // Y800 rows are packed at exactly w bytes. Bitmap rows use the stride that avitest::stride
        // gives for 8 bits per pixel.
        const int64_t st = grey ? w : avitest::stride(w, 8);
        for (int k = 0; k < 2; ++k) {
            avitest::Bytes f(size_t(st * h), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    f[size_t(st * (grey ? y : h - 1 - y) + x)] = uint8_t(x * 9 + y * 5 + k * 40);
            // Two frames, k = 0 and 1, are written. The second one (frame 1) adds 40 to every
            // value, and it is the one shown() displays.
            s.frames.push_back(f);
        }
        const avitest::Bytes bytes = avitest::buildFixture(s);
        const QString path = dir.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        return path;
    }

    // Frames 1 and 2 as TIFF files of one strip (top-down) or as BMP files (bottom-up).
    QString writeSequence(const QString& prefix, bool tiff)
    {
        constexpr int w = 37, h = 23;
        for (int k = 0; k < 2; ++k) {
            const QString path = dir.file(QString("%1%2.%3").arg(prefix).arg(k + 1).arg(tiff ? "tif" : "bmp"));
            QByteArray pixels;
            CDib dib(w, h, 8);
            dib.SetGrayColorTable(CDib::kGrayLinear);
            dib.CreateSection();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // The pixels array collects the rows from top to bottom for the TIFF's single
                    // strip. The dib gets the same value at Row(h - 1 - y), which is its bottom-up
                    // layout.
                    pixels += char(x * 9 + y * 5 + k * 40);
                    dib.Row(h - 1 - y)[x] = uint8_t(x * 9 + y * 5 + k * 40);
                }
            if (tiff) {
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(fixtures::makeTiff(fixtures::tiffSpec(w, h, 8, 1, 1, pixels)));
            } else {
                BinaryFile f;
                EXPECT_TRUE(f.open(path, BinaryFile::WriteNew) && dib.Write(f));
            }
        }
        // The caller opens the sequence by its first file, numbered 1.
        return dir.file(QString("%1%2.%3").arg(prefix).arg(1).arg(tiff ? "tif" : "bmp"));
    }

    // The window's picture of frame 1 and what the reticle reads at a few pixels.
    std::pair<QImage, QString> shown(const QString& path)
    {
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        // The view is the document's first view. A failed open, or a document with no views,
        // yields null, and the test then returns an empty pair.
        CAVIView* view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        EXPECT_TRUE(view && view->hasSource());
        if (!view)
            return {};
        // Both windows get the same size, so the two grabbed viewports can be compared pixel for
        // pixel.
        frame->mdiArea()->activeSubWindow()->resize(400, 300);
        view->SetCurrentFrame(1);
        view->EnableReticle(true);
        QString readout;
        // The three points are an interior pixel, the bottom-left corner and the top-right corner.
        // A row order flipped the wrong way would change the two corner readings, for example
        // (0,22) gives 110+40 = 150.
        for (const QPoint at : {QPoint(30, 4), QPoint(0, 22), QPoint(36, 0)}) {
            view->SetReticlePosition(at);
            EXPECT_TRUE(view->SampleReticle(1, true));
            const ImageViewInfo::Pixel raw = view->rawPixel(at), shownPixel = view->displayedPixel(at);
            // Each entry reads "channels/raw grey/displayed grey". At (30,4): 270+20+40 = 330, and
            // 330 mod 256 = 74.
            readout += QString("%1/%2/%3 ").arg(raw.channels).arg(raw.grey).arg(shownPixel.grey);
        }
        QApplication::processEvents();
        const QImage image = view->viewport()->grab().toImage();
        // Closing the window makes the next call's activeSubWindow the newly opened one.
        frame->mdiArea()->activeSubWindow()->close();
        QApplication::processEvents();
        return {image, readout};
    }
};

} // namespace

TEST_F(StartedGreyVideoTest, TopDownGreyVideoShowsAsItsBottomUpTwin)
{
    showMainWindow(QSize(1000, 700));
    const auto grey = shown(write("grey.avi", true));
    const auto bitmap = shown(write("bitmap.avi", false));
    ASSERT_FALSE(grey.first.isNull());
    EXPECT_EQ(grey.first.size(), bitmap.first.size());
    // The two images must match byte for byte, which means the orientation and palette handling
    // were identical.
    EXPECT_TRUE(grey.first == bitmap.first);
    // Frame 1's value at (x, y) is 9x + 5y + 40 (mod 256), read raw and shown alike.
    EXPECT_EQ(grey.second, QStringLiteral("1/74/74 1/150/150 1/108/108 "));
    EXPECT_EQ(grey.second, bitmap.second);
    // Neither open recorded any message.
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(StartedGreyVideoTest, TiffSequenceShowsAsItsBmpTwin)
{
    showMainWindow(QSize(1000, 700));
    const auto tiff = shown(writeSequence("t", true));
    const auto bmp = shown(writeSequence("b", false));
    ASSERT_FALSE(tiff.first.isNull());
    EXPECT_TRUE(tiff.first == bmp.first);
    EXPECT_EQ(tiff.second, QStringLiteral("1/74/74 1/150/150 1/108/108 "));
    EXPECT_EQ(tiff.second, bmp.second);
    EXPECT_TRUE(rec.calls().empty());
}
