// The Image Settings window: its two layouts, the owner's call-backs (and the silence of pointers
// set from the data), edits, the .lut buttons with their messages, and the video's command that
// shows it over the view and hands it the view's records.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/widgets/MultiPointerSlider.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/ImageSettingsDlg.h"
#include "video/ViewCommandIds.h"
#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

using M = ImageSettingsModel;

namespace {

// Fixture for a dialog under test. Messages go to a recording prompt for the fixture's lifetime,
// the file chooser answers with chosen, and each owner call-back adds to calls. owner is declared
// after dlg, so it is destroyed first.
struct Dialog {
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    QString chosen;  // the file chooser's answer; none: Cancel
    FakeFrameLink link;
    // The chooser ignores its two flags and reads chosen at call time, so tests can change the
    // answer between button presses.
    CImageSettingsDlg dlg{[this](bool, bool) { return chosen; }, link};
    QObject owner;
    int calls = 0;
    Dialog() { dlg.SetOwner(&owner, [this] { ++calls; }); }
};

} // namespace

TEST(ImageSettingsDlg, SettingTheDataMovesPointersWithoutCallingTheOwner)
{
    Dialog d;
    CBasicLutParams colour;
    colour.brightness[0] = 10;
    colour.brightness[2] = 21;
    colour.gamma[1] = 2.26;
    ImageSettingsOptions options;
    options.channelSelected = {1, 0, 1};
    options.link[M::Brightness] = 1;
    // Passes only the colour record and the options; data set this way moves sliders but never
    // calls the owner.
    d.dlg.SetSettings(&colour, nullptr, &options);
    d.dlg.show();
    EXPECT_EQ(d.calls, 0);
    fw::MultiPointerSlider* brightness = d.dlg.colourSlide(M::Brightness);
    // The linked pointer shows 15, the mean of red 10 and blue 21, and is made the current
    // pointer.
    EXPECT_EQ(brightness->value(3), 15);
    EXPECT_TRUE(brightness->pointerVisible(3));
    EXPECT_FALSE(brightness->pointerVisible(0));
    EXPECT_EQ(brightness->currentPointer(), 3);
    // Gamma 2.26 appears on the slider in tenths (22) and in the edit with one decimal.
    EXPECT_EQ(d.dlg.colourSlide(M::Gamma)->value(1), 22);
    EXPECT_FALSE(d.dlg.colourSlide(M::Gamma)->pointerVisible(1));  // green is not selected
    EXPECT_EQ(d.dlg.edit(M::Gamma, 1)->text(), "2.3");
    EXPECT_FALSE(d.dlg.edit(M::Gamma, 1)->isEnabled());

    // The user drags the linked pointer to 40: red and blue follow, green stays.
    emit brightness->pointerValueChanged(3, 40);
    // One user move makes exactly one owner call.
    EXPECT_EQ(d.calls, 1);
    CBasicLutParams out;
    d.dlg.GetSettings(&out, nullptr, nullptr);
    EXPECT_EQ(out.brightness[0], 40);
    EXPECT_EQ(out.brightness[1], 0);
    EXPECT_EQ(out.brightness[2], 40);
    EXPECT_EQ(brightness->value(3), 40);
    // Blue's edit follows the model after the drag.
    EXPECT_EQ(d.dlg.edit(M::Brightness, 2)->text(), "40");
}

TEST(ImageSettingsDlg, EditsAreClampedAndNonNumbersRefused)
{
    Dialog d;
    d.dlg.show();
    QLineEdit* red = d.dlg.edit(M::Brightness, 0);
    red->setText("300");
    // editingFinished commits the text: 300 is clamped to 127, the edit is rewritten with it, and
    // the owner is told.
    emit red->editingFinished();
    EXPECT_EQ(d.dlg.model().colour.brightness[0], 127);
    EXPECT_EQ(red->text(), "127");
    EXPECT_EQ(d.calls, 1);
    QLineEdit* gamma = d.dlg.edit(M::Gamma, 2);
    gamma->setText("0.5");
    emit gamma->editingFinished();
    // A gamma below range is stored as 1.0.
    EXPECT_EQ(d.dlg.model().colour.gamma[2], 1.0);
    red->setText("abc");
    emit red->editingFinished();
    // A non-number brings up a message, restores the last valid text and does not call the owner,
    // so calls stays at 2 from the two accepted edits.
    EXPECT_EQ(d.prompt.texts(), QStringList{"Please enter an integer."});
    EXPECT_EQ(red->text(), "127");
    EXPECT_EQ(d.calls, 2);
}

TEST(ImageSettingsDlg, GreySourceShowsTheBlackAndWhiteLayout)
{
    Dialog d;
    d.dlg.show();
    EXPECT_EQ(d.dlg.GetCurrentPageIndex(), CImageSettingsDlg::kColourPage);
    EXPECT_TRUE(d.dlg.colourSlide(M::Brightness)->isVisible());
    const QSize colourSize = d.dlg.size();
    ImageSettingsOptions grey;
    grey.colorSource = 0;
    // Passing only the options switches to the black-and-white page. That page is narrower, hides
    // the colour sliders and weight bars, and clears the channel selection.
    d.dlg.SetSettings(nullptr, nullptr, &grey);
    EXPECT_EQ(d.dlg.GetCurrentPageIndex(), CImageSettingsDlg::kBwPage);
    EXPECT_LT(d.dlg.width(), colourSize.width());
    EXPECT_FALSE(d.dlg.colourSlide(M::Brightness)->isVisible());
    EXPECT_FALSE(d.dlg.weightBar(0)->isVisible());
    EXPECT_TRUE(d.dlg.bwSlide(M::Brightness)->isVisible());
    EXPECT_TRUE(d.dlg.bwSlide(M::Brightness)->isEnabled());  // grey display is forced on
    EXPECT_EQ(d.dlg.model().options.channelSelected, (std::array<int32_t, 3>{0, 0, 0}));
    // A black-and-white gamma pointer at 30 is stored as 3.0 and shown as "3.0".
    emit d.dlg.bwSlide(M::Gamma)->pointerValueChanged(0, 30);
    EXPECT_EQ(d.dlg.model().bw.gamma[0], 3.0);
    EXPECT_EQ(d.dlg.bwEdit(M::Gamma)->text(), "3.0");
}

TEST(ImageSettingsDlg, WeightBarsAndButtonsNotifyTheOwnerUntilItGoes)
{
    Dialog d;
    d.dlg.show();
    d.dlg.weightBar(0)->setValue(55);  // red: the record keeps blue, green, red
    // The bar value 55 is stored as 200 in the record's last weight.
    EXPECT_EQ(d.dlg.model().colour.grayWeights[2], 200);
    // The buttons are found by their object names as they stand.
    auto* toGrey = d.dlg.findChild<QPushButton*>("c1412");
    ASSERT_TRUE(toGrey);
    // In Qt button text, && shows a single ampersand; clicking toggles the label between the two
    // layouts.
    EXPECT_EQ(toGrey->text(), "Display As B&&W");
    toGrey->click();
    EXPECT_EQ(toGrey->text(), "Display As Color");
    d.dlg.findChild<QToolButton*>("c1410")->click();
    EXPECT_EQ(d.dlg.model().colour.reverse[0], 1);
    // Three owner calls: the weight bar, the grey toggle and the red reverse.
    EXPECT_EQ(d.calls, 3);
    d.dlg.channelButton(1)->click();  // selection changes notify nobody
    // Clicking channel 1 deselects it.
    EXPECT_EQ(d.dlg.model().options.channelSelected[1], 0);
    EXPECT_EQ(d.calls, 3);

    auto gone = std::make_unique<QObject>();
    int goneCalls = 0;
    d.dlg.SetOwner(gone.get(), [&] { ++goneCalls; });
    // Destroying the owner object must stop the call-back: ResetSettings then calls nobody, the
    // owner reads as null, and the colour record returns to its defaults.
    gone.reset();
    d.dlg.ResetSettings();
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(d.dlg.owner(), nullptr);
    EXPECT_EQ(d.dlg.model().colour, CBasicLutParams());
}

TEST(ImageSettingsDlg, SaveAndLoadThroughTheButtons)
{
    Dialog d;
    TestDir dir;
    const QString path = dir.file("look.lut");
    // The chooser returns path for both save and load.
    d.chosen = path;
    // ExpLog -60 differs from the default, so a later load can be seen to restore it.
    emit d.dlg.colourSlide(M::ExpLog)->pointerValueChanged(0, -60);
    d.dlg.SaveToFile();
    EXPECT_EQ(d.prompt.lastText(), "Image settings saved to file " + path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.size(), 259);
    saved.close();

    // After a reset, loading brings -60 back and notifies the owner once.
    d.dlg.ResetSettings();
    const int before = d.calls;
    d.dlg.LoadFromFile();
    EXPECT_EQ(d.dlg.model().colour.expLog[0], -60);
    EXPECT_EQ(d.calls, before + 1);

    // A file that is no .lut and one that is gone change nothing and say why.
    d.chosen = dir.file("missing.lut");
    d.dlg.LoadFromFile();
    EXPECT_EQ(d.prompt.lastText(), "Error loading image settings from file.");
    QFile other(dir.file("other.lut"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // 259 bytes of 'x' have the right length but fail the tag check.
    other.write(QByteArray(259, 'x'));
    other.close();
    d.chosen = dir.file("other.lut");
    d.dlg.LoadFromFile();
    EXPECT_EQ(d.prompt.lastText(), "File does not contain image settings.  Error loading.");
    // Neither failed load changes the model or calls the owner.
    EXPECT_EQ(d.dlg.model().colour.expLog[0], -60);
    EXPECT_EQ(d.calls, before + 1);

    // Saving into a folder that does not exist reports a failure.
    d.chosen = dir.file("no/such/folder/x.lut");
    d.dlg.SaveToFile();
    EXPECT_EQ(d.prompt.lastText(), "Error saving image settings to file.");
    d.chosen = QString();  // Cancel
    // With Cancel, neither save nor load may show any message.
    const int messages = int(d.prompt.calls().size());
    d.dlg.SaveToFile();
    d.dlg.LoadFromFile();
    EXPECT_EQ(int(d.prompt.calls().size()), messages);
}

TEST(ImageSettingsDlg, TheVideosCommandShowsItOverTheViewWithTheViewsRecords)
{
    FakeFrameLink link;
    TestDir dir;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    addVideoTemplate(docs, &link);
    // The dialog is parented to the frame and handed to the link, which is where the view finds
    // it.
    auto* dlg = new CImageSettingsDlg(ChooseLutFile, link, &frame);
    link.imageSettings = dlg;
    frame.resize(800, 600);
    frame.show();
    // Three grey 64 x 32 frames, every byte 90, at rate 1000.
    std::vector<avitest::Bytes> data(3, avitest::Bytes(size_t(64 * 32), uint8_t(90)));
    const QString path = dir.file("clip.avi");
    ASSERT_EQ(avitest::writeAvi(path, 64, 32, 8, data, 1000, avitest::greyPalette()), avi::AVIERR_OK);
    fw::Document* doc = docs.openDocumentFile(path);
    ASSERT_TRUE(doc);
    auto* view = qobject_cast<CAVIView*>(doc->views().value(0));
    ASSERT_TRUE(view);
    // Lets the newly opened view finish setting up before the command runs.
    QApplication::processEvents();

    ASSERT_TRUE(view->handlesCommand(vcmd::ID_IMAGE_SETTINGS));
    // The command shows the dialog; the link records the view it was toggled over, and the view
    // becomes its owner.
    EXPECT_TRUE(view->executeCommand(vcmd::ID_IMAGE_SETTINGS));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(link.imageSettingsToggledOver, std::vector<QWidget*>{view});
    EXPECT_EQ(dlg->owner(), view);
    EXPECT_EQ(dlg->model().options.colorSource, 0);  // a grey video
    EXPECT_EQ(dlg->GetCurrentPageIndex(), CImageSettingsDlg::kBwPage);

    // A black-and-white pointer move reaches the view's own record read back by lutParams(2).
    emit dlg->bwSlide(M::Brightness)->pointerValueChanged(0, 33);
    EXPECT_EQ(view->lutParams(2).brightness[0], 33);

    // Running the command again hides the dialog.
    EXPECT_TRUE(view->executeCommand(vcmd::ID_IMAGE_SETTINGS));
    EXPECT_FALSE(dlg->isVisible());
    // A closed video is no owner any more.
    docs.closeAllDocuments();
    // Running deferred deletes destroys the closed view, after which the dialog must report no
    // owner.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dlg->owner(), nullptr);
}
