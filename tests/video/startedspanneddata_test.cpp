// A spanned recording opened in the started program reads the analog data of its spans one after
// the other; a span's data file that is missing ends the data there, and that is said. The status
// line is painted with what is being read while the open holds the window.
#include "common/PaintedTexts.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class StartedSpannedDataTest : public StartedAppTest {
protected:
    StartedSpannedDataTest() { withSubsystems = true; }
};

} // namespace

TEST_F(StartedSpannedDataTest, AMissingSpanDataFileEndsTheDataThereAndIsSaid)
{
    // Three spans of video (pictures as the sequence reader reads them), the data of the first and
    // the third beside them.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    for (int span = 1; span <= 3; ++span)
        ASSERT_TRUE(picture.save(dir.file(QStringLiteral("run[%1of3].pvi").arg(span)), "BMP"));
    const QByteArray spanData = readAll(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"));
    writeAll(dir.file(QStringLiteral("run[1of3].au2")), spanData);
    writeAll(dir.file(QStringLiteral("run[3of3].au2")), spanData);

    fw::Document* doc = app->OpenDocumentFile(dir.file(QStringLiteral("run[1of3].pvi")));
    QApplication::processEvents();
    auto* video = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(video && video->hasSource()) << rec.texts().join(" | ").toStdString();
    EXPECT_EQ(rec.texts().join(" | ").toStdString(),
              "The data file of span 2 of run[1of3].pvi is missing or cannot be read. The data of the spans after it "
              "are not loaded: they would not be in step with the frames.");
    // The first span's data are kept, alone.
    ASSERT_TRUE(video->channelData());
    const int firstSpanScans = video->channelData()->totalScans();
    ASSERT_GT(firstSpanScans, 0);
    // With the second span's data in place the three spans follow one another.
    writeAll(dir.file(QStringLiteral("run[2of3].au2")), spanData);
    rec.clear();
    fw::Document* whole = app->OpenDocumentFile(dir.file(QStringLiteral("run[2of3].pvi")));
    QApplication::processEvents();
    auto* wholeVideo = whole ? qobject_cast<CAVIView*>(whole->views().value(0)) : nullptr;
    ASSERT_TRUE(wholeVideo && wholeVideo->channelData());
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join(" | ").toStdString();
    EXPECT_EQ(wholeVideo->channelData()->totalScans(), 3 * firstSpanScans) << "all three spans once in step";
}

// The open holds the window from the video to its last span's data: each step's text must be
// painted as it starts, or the line shows nothing until it is cleared again.
TEST_F(StartedSpannedDataTest, TheStatusLineIsPaintedWithEachStepOfTheOpen)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const QByteArray spanData = readAll(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"));
    for (int span = 1; span <= 2; ++span) {
        ASSERT_TRUE(picture.save(dir.file(QStringLiteral("run[%1of2].pvi").arg(span)), "BMP"));
        writeAll(dir.file(QStringLiteral("run[%1of2].au2").arg(span)), spanData);
    }
    auto* status = fw::control<QLabel>(frame->controlPanel(), CControlPanelBar::IDC_CURRENT_STATUS);
    ASSERT_TRUE(status && status->isVisible());
    QApplication::processEvents();  // the window shown on screen, as before any open
    QStringList painted;
    PaintedTexts watch(painted);
    status->installEventFilter(&watch);
    fw::Document* doc = app->OpenDocumentFile(dir.file(QStringLiteral("run[1of2].pvi")));
    status->removeEventFilter(&watch);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join(" | ").toStdString();
    for (const char* step : {"Loading Video", "Importing Data.", "Appending Data."})
        EXPECT_TRUE(painted.contains(QString::fromLatin1(step))) << step << ": " << painted.join('|').toStdString();
    EXPECT_EQ(frame->controlPanel()->statusText(), QString());
}
