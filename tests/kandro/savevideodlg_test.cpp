// The save dialog's options and its name check for picture sequences.
#include "kandro/KandroView.h"
#include "kandro/SaveVideoDlg.h"
#include "platform/framework/RecordingPrompt.h"

#include "common/TestFiles.h"
#include "common/ValuePairs.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace kandro;

namespace {

class NoFrame : public KandroFrameLink {
public:
    void UpdateState(bool, bool, bool, bool) override {}
    void CameraChanged() override {}
    int PickCamera() override { return -2; }
    QString PickFolder(const QString&) override { return {}; }
    void ShowDestinationFolder(const QString&) override {}
    void SetPanelAddress(const QString&) override {}
};

struct Dialog : ::testing::Test {
    TestDir dir;
    NoFrame frameLink;
    CKandroView view{&frameLink};
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    CSaveVideoDlg dlg{&view, 100, 10, nullptr};
};

} // namespace

TEST_F(Dialog, SkipAndRangeSetTheFramesPerFile)
{
    dlg.skipEvery()->setChecked(true);
    dlg.skipBox()->setValue(1);
    dlg.OnSkipChanged();
    EXPECT_EQ(dlg.slider()->maximum(), 50);
    EXPECT_EQ(dlg.framesPerFile()->value(), 50);

    dlg.OnSaveFrames();
    EXPECT_EQ(dlg.fromBox()->minimum(), -10) << "frames before the first kept one count negative";
    dlg.fromBox()->setValue(20);
    dlg.toBox()->setValue(5);
    dlg.OnToChanged();
    EXPECT_EQ(dlg.fromBox()->value(), 5);
    EXPECT_EQ(dlg.framesPerFile()->value(), 1);

    // The slider moved by keys or page clicks sets the frames per file, not only a released drag.
    dlg.OnSaveEntireRange();
    dlg.spanFiles()->setChecked(true);
    dlg.slider()->setFocus();
    dlg.slider()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(dlg.framesPerFile()->value(), dlg.slider()->value());
    EXPECT_LT(dlg.framesPerFile()->value(), 50);
}

// The frames per file and its slider show one count whatever moves it: the box's arrows, a count
// above what the choices save, a typed size; then the dialog swept as the program's windows are.
TEST_F(Dialog, FramesPerFileAndItsSliderShowOneCount)
{
    dlg.spanFiles()->click();
    dlg.skipEvery()->setChecked(true);
    dlg.skipBox()->setValue(1);
    dlg.OnSkipChanged();  // 50 frames saved
    dlg.framesPerFile()->stepBy(-5);
    EXPECT_EQ(dlg.slider()->value(), 45);
    dlg.framesPerFile()->setValue(90);
    EXPECT_EQ(dlg.framesPerFile()->value(), 50);
    EXPECT_EQ(dlg.slider()->value(), 50);
    dlg.framesPerFile()->setValue(10);
    dlg.estimateEdit()->setText("1000");
    dlg.OnEstimateTyped();
    EXPECT_EQ(dlg.framesPerFile()->value(), 50);
    EXPECT_EQ(dlg.slider()->value(), 50);

    const valuepairs::Sweep swept = valuepairs::PairSweep(&dlg, QStringLiteral("Save")).run();
    EXPECT_EQ(swept.pairs, 1);
    EXPECT_TRUE(swept.faults.isEmpty()) << swept.faults.join('\n').toStdString();
}

TEST_F(Dialog, EstimatesByTypeAndAJpegHasNone)
{
    EXPECT_DOUBLE_EQ(dlg.EstimateSize(), 29.29);  // 100 grey frames of 640 x 480 as AVI, cut to 1/100 MB
    dlg.setPath(dir.file("run.avi"));
    dlg.selectType("jpg");
    EXPECT_DOUBLE_EQ(dlg.EstimateSize(), -1.0);
    EXPECT_TRUE(dlg.estimateEdit()->isHidden());
    EXPECT_EQ(dlg.path(), dir.file("run.jpg"));
}

// Files of a span, and the frames that fit a typed size, are reckoned as AVI whatever the type.
TEST_F(Dialog, SpanAndTypedSizeAreReckonedAsAvi)
{
    dlg.setPath(dir.file("run.tif"));
    dlg.selectType("tif");
    EXPECT_DOUBLE_EQ(dlg.EstimateSize(), 29.58);  // 100 TIFF pictures with their headers
    dlg.spanFiles()->click();
    dlg.framesPerFile()->setValue(10);
    EXPECT_EQ(dlg.estimateEdit()->text(), "2.93");  // 10 frames as AVI; as TIFF 2.95
    // Per frame 0.29 MB as AVI (0.30 as TIFF, which would give 67).
    dlg.estimateEdit()->setText("20");
    dlg.OnEstimateTyped();
    EXPECT_EQ(dlg.framesPerFile()->value(), 69);
    EXPECT_EQ(dlg.slider()->value(), 69);
}

TEST_F(Dialog, SequenceNamesAreCheckedAgainstWhatIsThere)
{
    // A typed .tif chooses the TIFF type before the check.
    dlg.setPath(dir.file("shot.tif"));
    prompt.script(fw::Answer::Cancel);
    EXPECT_TRUE(dlg.OnFileNameOK());
    EXPECT_EQ(dlg.extension(), "tif");
    EXPECT_EQ(prompt.lastText(), "Save as sequence " + dir.file("shot_*.tif") + "?");

    writeAll(dir.file("run_a.bmp"), "x");
    dlg.setPath(dir.file("run.bmp"));
    prompt.script(fw::Answer::Ok);
    EXPECT_FALSE(dlg.OnFileNameOK());
    EXPECT_EQ(prompt.lastText(), "Save as sequence " + dir.file("run_*.bmp") + "?");

    writeAll(dir.file("run_0001.bmp"), "x");
    writeAll(dir.file("run_0002.bmp"), "x");
    prompt.script(fw::Answer::Cancel);
    EXPECT_TRUE(dlg.OnFileNameOK()) << "nothing goes unasked";
    EXPECT_EQ(prompt.lastText(), "Replace the 2 existing files of sequence " + dir.file("run_*.bmp") + "?");
    EXPECT_TRUE(QFile::exists(dir.file("run_0001.bmp")));
    prompt.script(fw::Answer::Ok);
    EXPECT_FALSE(dlg.OnFileNameOK());
    EXPECT_FALSE(QFile::exists(dir.file("run_0001.bmp")));
    EXPECT_FALSE(QFile::exists(dir.file("run_0002.bmp")));
    EXPECT_TRUE(QFile::exists(dir.file("run_a.bmp")));
}
