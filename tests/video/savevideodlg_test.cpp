// The save dialog of a video, driven as a user drives it: the name check's questions and answers,
// the old sequence it finds (and leaves on disk), the range and skip rules and the size estimate.
#include "video/SaveVideoDlg.h"

#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/AVIView.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using fw::Answer;

namespace {

// Control ids of the dialog's own controls. ctl finds each one by its id, and a missing id shows
// up in the failure message.
constexpr int kFrom = 1019, kTo = 1020, kSkipBox = 1466, kSkipCount = 1467, kSaveData = 1059,
              kSpreadsheet = 1142, kScale = 1141, kSpan = 1465, kSlider = 1463, kFramesPerFile = 1464,
              kSize = 1009, kEncryptData = 1502, kSaveEncrypted = 1255, kBayer = 1503, kSaveFrames = 1016;

// The caption handed to every dialog here. The replace-it and open-AVI boxes repeat it, so the
// cases expect it back as their caption.
const QString kTitle = QStringLiteral("Save Video and Data");

template <class T>
T* ctl(CSaveVideoDlg& dlg, int id)
{
    // EXPECT_TRUE is non-fatal, so a missing control is reported with its id and the null pointer
    // is still returned to the caller.
    T* c = fw::control<T>(dlg.dialog(), id);
    EXPECT_TRUE(c) << id;
    return c;
}

// The widget behind dialog() is taken to be a QFileDialog. Every helper below that reaches the
// name filters, the name edit or accept/reject goes through this cast.
QFileDialog* fileDialog(CSaveVideoDlg& dlg) { return static_cast<QFileDialog*>(dlg.dialog()); }

void type(CSaveVideoDlg& dlg, const QString& name)
{
    // Fills the file-name box directly, as typing would, without pressing Save. findChild returns
    // null if no child edit has this object name.
    fileDialog(dlg)->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
}

void leave(QLineEdit* edit, const QString& text)
{
    // setText alone does not emit editingFinished. The signal is emitted by hand so that the
    // dialog's on-leave handling runs, as it would when a user tabs away.
    edit->setText(text);
    emit edit->editingFinished();
}

// Runs the dialog: `steps` act on it once it is up, then Save is pressed; a dialog the name check
// kept open is cancelled. Answers DoModal's result; keptOpen tells whether Save was refused.
int run(CSaveVideoDlg& dlg, const std::function<void()>& steps, bool* keptOpen = nullptr)
{
    // DoModal blocks until the dialog closes. A zero-delay single shot runs the steps from inside
    // its event loop, once the dialog is up.
    QTimer::singleShot(0, [&] {
        if (steps)
            steps();
        QFileDialog* d = fileDialog(dlg);
        // Steps that already closed the dialog, such as the estimate test's reject, leave nothing
        // to press.
        if (!d->isVisible())
            return;
        // Invoking the accept slot by name stands in for pressing Save. The dialog's name check
        // can refuse it and leave the dialog visible.
        QMetaObject::invokeMethod(d, "accept");
        // Visibility is read right after accept and before the reject below hides the dialog. That
        // is the only moment it tells whether Save was refused.
        if (keptOpen)
            *keptOpen = d->isVisible();
        // Cancels a refused dialog so that DoModal returns Rejected instead of waiting for ever.
        if (d->isVisible())
            d->reject();
    });
    return dlg.DoModal();
}

class SaveVideoDlgTest : public ::testing::Test {
protected:
    // Each dialog starts from dir.file("placeholder"), so that file is made to exist before any
    // test builds one.
    void SetUp() override { touch("placeholder"); }
    void touch(const QString& name) { writeAll(dir.file(name), "x"); }
    // Expected message texts write the test directory as %1. The copy taken by value gets the real
    // path so it can be compared with what the prompt recorded.
    QString at(QString text) const { return text.replace(QStringLiteral("%1"), dir.path()); }

    TestDir dir;
    FakeFrameLink frame;
    fw::RecordingPrompt rec;
    // Constructed after rec and destroyed before it, by member order. While a test runs, the
    // dialog's boxes reach rec, which records them and hands back the scripted answers.
    fw::ScopedPrompt scoped{rec};
};

} // namespace

TEST_F(SaveVideoDlgTest, NameCheckAsksWhatTheNameNeedsAndPicksTheTypeFromTheExtension)
{
    // The symlink is made while clip.avi does not exist yet. It resolves only in the cases that
    // touch clip.avi, where a window showing link.avi must count as showing clip.avi.
    ASSERT_TRUE(QFile::link(dir.file("clip.avi"), dir.file("link.avi")));
    // A path relative to the working directory. A window that names the clip this way must still
    // be matched against the absolute path being saved.
    const QString relative = QDir::current().relativeFilePath(dir.file("clip.avi"));
    const QString notice = QStringLiteral("When the skip frame feature is used in saving,\nthe associated data, "
                                          "analysis, and notes will not be saved.\nContinue with save?");
    struct Box {
        QString text, caption;
    };
    // Cases cover: a typed image extension overriding the AVI filter and asking about a sequence;
    // jpeg written as .jpg; no extension taking the selected filter's; a foreign extension kept in
    // the name with .avi added; replacing an existing AVI with and without the overwrite prompt;
    // an AVI open through a symlink or a relative path; and the skip notice declined or accepted.
    const struct {
        const char* what;
        QString typed;
        int filter;  // index into the filter list
        bool clipExists;
        bool promptOverwrite;
        QStringList shown;  // paths the frame's windows show
        int skip;
        std::vector<Answer> answers;
        std::vector<Box> boxes;
        bool accepted;
        QString path;
        SaveFormat type;
    } cases[] = {
        {"shot.tif while AVI is selected", "shot.tif", 0, false, true, {}, 0, {Answer::Ok},
         {{"Save as sequence %1/shot_*.tif?", ""}}, true, "shot.tif", SaveFormat::Tiffs},
        {"hand-typed jpeg", "shot.jpeg", 0, false, true, {}, 0, {Answer::Ok},
         {{"Save as sequence %1/shot_*.jpg?", ""}}, true, "shot.jpg", SaveFormat::Jpegs},
        {"no extension takes the filter's", "shot", 1, false, true, {}, 0, {Answer::Cancel},
         {{"Save as sequence %1/shot_*.bmp?", ""}}, false, "", SaveFormat::Avi},
        {"another extension stays part of the name", "clip.v2", 0, false, true, {}, 0, {}, {}, true, "clip.v2.avi",
         SaveFormat::Avi},
        {"existing AVI, replace refused", "clip", 0, true, true, {}, 0, {Answer::No},
         {{"%1/clip.avi already exists.\nDo you want to replace it?", kTitle}}, false, "", SaveFormat::Avi},
        {"existing AVI, replaced", "clip.avi", 0, true, true, {}, 0, {Answer::Yes},
         {{"%1/clip.avi already exists.\nDo you want to replace it?", kTitle}}, true, "clip.avi", SaveFormat::Avi},
        {"existing AVI without the overwrite prompt", "clip.avi", 0, true, false, {}, 0, {}, {}, true, "clip.avi",
         SaveFormat::Avi},
        {"AVI open through a symlink", "clip.avi", 0, true, true, {dir.file("link.avi")}, 0, {},
         {{"Cannot overwrite a currently open AVI.", kTitle}}, false, "", SaveFormat::Avi},
        {"AVI open through a relative path", "clip.avi", 0, true, false, {relative}, 0, {},
         {{"Cannot overwrite a currently open AVI.", kTitle}}, false, "", SaveFormat::Avi},
        {"skipping frames, not confirmed", "new.avi", 0, false, true, {}, 2, {Answer::No}, {{notice, "Notice"}},
         false, "", SaveFormat::Avi},
        {"skipping frames, confirmed", "new.avi", 0, false, true, {}, 2, {Answer::Yes}, {{notice, "Notice"}}, true,
         "new.avi", SaveFormat::Avi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts without clip.avi, so only cases with clipExists meet an existing file.
        // The symlink dangles in between.
        QFile::remove(dir.file("clip.avi"));
        if (c.clipExists)
            touch("clip.avi");
        // Recorded boxes and leftover answers from the previous case are dropped, so the counts
        // and texts checked below belong to this case alone.
        rec.clear();
        for (Answer a : c.answers)
            rec.script(a);
        frame.promptOverwrite = c.promptOverwrite;
        frame.windowPaths = c.shown;
        // A fresh dialog per case. Its options are set before run shows it, so they count from the
        // first check.
        CSaveVideoDlg dlg(frame, nullptr, kTitle, dir.file("placeholder"));
        dlg.m_frameCount = 10;
        // The skip box is ticked only for the cases that skip frames. With 10 frames, a skip count
        // of 2 lies inside the allowed 0 to 9.
        dlg.m_skipBox = c.skip > 0;
        dlg.m_skipCount = c.skip;
        bool keptOpen = false;
        const int result = run(dlg, [&] {
            // The filter is chosen before the name is typed, because changing the filter renames
            // the file (see the estimate test) and would overwrite a typed name.
            fileDialog(dlg)->selectNameFilter(fileDialog(dlg)->nameFilters()[c.filter]);
            type(dlg, c.typed);
        }, &keptOpen);
        // An accepted save and a Save that stayed open are exact opposites. Checking both catches
        // a dialog closed by some other path.
        EXPECT_EQ(result == QDialog::Accepted, c.accepted);
        EXPECT_EQ(keptOpen, !c.accepted);
        // ASSERT stops the case on a wrong count before the indexed loop reads past either list.
        // The joined texts show which boxes appeared.
        ASSERT_EQ(rec.calls().size(), c.boxes.size()) << rec.texts().join('|').toStdString();
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(rec.calls()[i].text, at(c.boxes[i].text));
            EXPECT_EQ(rec.calls()[i].caption, c.boxes[i].caption);
        }
        // Every scripted answer must have been asked for. An unused one means an expected question
        // never came.
        EXPECT_EQ(rec.scriptedLeft(), 0);
        if (c.accepted) {
            EXPECT_EQ(dlg.m_path, dir.file(c.path));
            EXPECT_EQ(dlg.m_type, c.type);
            // The directory holds no sequence for these names, so an accepted save lists no old
            // files.
            EXPECT_TRUE(dlg.m_oldSequenceFiles.isEmpty());
        }
    }
}

// The files of an old sequence are listed by exact name rules and left on disk: the saver removes
// them once the new sequence is complete. Brackets, '*' and '?' in names are plain characters.
TEST_F(SaveVideoDlgTest, OldSequenceIsListedExactlyAndNothingIsDeleted)
{
    // shot_000.bmp to shot_099.bmp, three digits zero-padded, all of which must be listed.
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << QStringLiteral("shot_%1.bmp").arg(i, 3, 10, QLatin1Char('0'));
    // The others test each rule: a non-digit or empty number, a different prefix, another
    // extension, or an extra suffix. Bracketed, starred and questioned names check that those
    // characters match only themselves, not as wildcards.
    const struct {
        QString typed;
        QStringList others;  // beside the sequence, never listed
        QStringList sequence;
    } cases[] = {
        {"shot.bmp", {"shot_a.bmp", "shotx_001.bmp", "shot_.bmp", "shot_001.tif", "shot_001.bmp.bak"}, hundred},
        {"a[1].bmp", {"a1_000.bmp", "a1_001.bmp"}, {"a[1]_000.bmp", "a[1]_001.bmp"}},
        {"b*.bmp", {"bx_000.bmp", "b_000.bmp", "b*x_000.bmp"}, {"b*_000.bmp"}},
        {"c?.tif", {"cc_007.tif", "c_007.tif"}, {"c?_007.tif"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Files stay in the directory across cases. The prefixes differ, so no earlier case's
        // files fall under a later name.
        for (const QString& name : c.others + c.sequence)
            touch(name);
        QString pattern = dir.file(c.typed);
        // The question names the sequence as the typed path with _* before its extension. For
        // example shot.bmp becomes dir/shot_*.bmp.
        pattern.insert(pattern.lastIndexOf('.'), QStringLiteral("_*"));
        rec.clear();
        // Yes to the overwrite question. The files must still be listed rather than deleted.
        rec.script(Answer::Yes);
        CSaveVideoDlg dlg(frame, nullptr, kTitle, dir.file("placeholder"));
        EXPECT_EQ(run(dlg, [&] { type(dlg, c.typed); }), QDialog::Accepted);
        EXPECT_EQ(rec.texts(), QStringList(QStringLiteral("The files ") + pattern +
                                           QStringLiteral(" already exist.\nDo you want to overwrite these files?")))
            << rec.texts().join('|').toStdString();
        QStringList expected;
        for (const QString& name : c.sequence)
            expected << dir.file(name);
        // The dialog's list is compared as a sorted list of full paths.
        expected.sort();
        EXPECT_EQ(dlg.m_oldSequenceFiles, expected);
        for (const QString& name : c.others + c.sequence)
            EXPECT_TRUE(QFileInfo::exists(dir.file(name))) << name.toStdString();
    }

    // Refused: a window shows one of the files, or the user keeps them.
    for (const auto& [shown, answer, text] :
         {std::tuple{dir.file("shot_050.bmp"), Answer::Yes, QStringLiteral("Cannot overwrite a currently open file.")},
          std::tuple{QString(), Answer::No,
                     QStringLiteral("The files %1/shot_*.bmp already exist.\nDo you want to overwrite these files?")}}) {
        rec.clear();
        rec.script(answer);
        // An empty path means no window shows any file. In that case the refusal comes from the No
        // answer to the overwrite question.
        frame.windowPaths = shown.isEmpty() ? QStringList() : QStringList(shown);
        CSaveVideoDlg dlg(frame, nullptr, kTitle, dir.file("placeholder"));
        bool keptOpen = false;
        EXPECT_EQ(run(dlg, [&] { type(dlg, QStringLiteral("shot.bmp")); }, &keptOpen), QDialog::Rejected);
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(rec.lastText(), at(text));
        // A refused name leaves no old files recorded for a later save.
        EXPECT_TRUE(dlg.m_oldSequenceFiles.isEmpty());
    }
}

TEST_F(SaveVideoDlgTest, RangeAndSkipSetTheFramesPerFileAndTheNumbersAreChecked)
{
    CSaveVideoDlg dlg(frame, nullptr, kTitle, dir.file("clip.avi"));
    // 300 frames with frame zero at index 10, so frames are numbered -10 to 289. That is the full
    // range set just below.
    dlg.m_frameCount = 300;
    dlg.m_zeroFrame = 10;
    dlg.m_skipBox = true;
    dlg.m_skipCount = 2;
    dlg.m_rangeFrom = -10;
    dlg.m_rangeTo = 289;
    // The skip count is above zero, so the final Save brings the skip notice once. Yes lets it
    // through.
    rec.script(Answer::Yes);  // the skip notice
    bool keptOpen = false;
    run(dlg, [&] {
        auto* slider = ctl<QSlider>(dlg, kSlider);
        auto* perFile = ctl<QLineEdit>(dlg, kFramesPerFile);
        auto* from = ctl<QLineEdit>(dlg, kFrom);
        auto* to = ctl<QLineEdit>(dlg, kTo);
        EXPECT_EQ(slider->minimum(), 1);
        // With skip 2 every third frame is kept: 300 / (2 + 1) = 100, the slider's upper bound.
        EXPECT_EQ(slider->maximum(), 100);
        EXPECT_FALSE(from->isEnabled());
        leave(ctl<QLineEdit>(dlg, kSkipCount), "4");
        // Skip 4 keeps every fifth frame: 300 / 5 = 60.
        EXPECT_EQ(slider->maximum(), 60);
        EXPECT_EQ(perFile->text(), "60");

        // Choosing to save a range of frames enables the range edits, which were off while the
        // whole video was chosen.
        ctl<QRadioButton>(dlg, kSaveFrames)->click();
        EXPECT_TRUE(from->isEnabled());
        // Leaving an edit sets the frames per file of a range of the video; what is no such range
        // stays as typed, for Save to refuse.
        const struct {
            int edit;
            const char* typed;
            const char *from, *to;
            int perFile;
        } leaves[] = {
            {kFrom, "20", "20", "289", 54},
            {kTo, "5", "20", "5", 54},
            {kFrom, "-10", "-10", "5", 3},
            {kTo, "-5zz", "-10", "-5zz", 3},
            {kFrom, "-50", "-50", "-5zz", 3},
            {kTo, "999", "-50", "999", 3},
        };
        // Per file = frames in the range / (skip + 1). For 20 to 289 that is 270 / 5 = 54, and for
        // -10 to 5 it is 16 / 5 = 3, truncated. A reversed range (20 to 5), non-digits (-5zz) or
        // numbers outside -10 to 289 leave the last value standing.
        for (const auto& l : leaves) {
            SCOPED_TRACE(l.typed);
            leave(ctl<QLineEdit>(dlg, l.edit), l.typed);
            EXPECT_EQ(from->text(), l.from);
            EXPECT_EQ(to->text(), l.to);
            EXPECT_EQ(perFile->text(), QString::number(l.perFile));
            EXPECT_EQ(slider->maximum(), l.perFile);
        }
        // Save refuses a range that is not one of the video, and says why.
        const struct {
            const char *from, *to, *told;
        } refused[] = {
            {"-10", "290", "Please enter an integer between -10 and 289."},
            {"-11", "5", "Please enter an integer between -10 and 289."},
            {"-10", "x", "Please enter an integer."},
            {"-10", "-5zz", "Please enter an integer."},
            {"", "5", "Please enter an integer."},
            {"20", "5", "The save start frame is greater than the save end frame.\nPlease enter a consistent "
                        "save range."},
        };
        // Save checks both edits against -10 to 289, the frame numbers of this video. The failing
        // one's message is the last recorded box, and the dialog stays open.
        for (const auto& r : refused) {
            SCOPED_TRACE(r.to);
            from->setText(r.from);
            to->setText(r.to);
            QMetaObject::invokeMethod(fileDialog(dlg), "accept");
            EXPECT_TRUE(fileDialog(dlg)->isVisible());
            EXPECT_EQ(rec.lastText(), r.told);
        }
        // A valid range again, so that only the skip count is wrong in the loop below.
        from->setText("-10");
        to->setText("5");
        // A skip count that is none stays as typed when left (not 0, which would save every frame
        // of a video the user asked to thin out), and Save says why it refuses it.
        auto* skip = ctl<QLineEdit>(dlg, kSkipCount);
        // The skip count allowed is 0 to 299, one less than the 300 frames.
        for (const auto& [typed, told] : {std::pair{"abc", "Please enter an integer."},
                                          std::pair{"-1", "Please enter an integer between 0 and 299."},
                                          std::pair{"1000", "Please enter an integer between 0 and 299."}}) {
            SCOPED_TRACE(typed);
            leave(skip, typed);
            EXPECT_EQ(skip->text(), typed);
            QMetaObject::invokeMethod(fileDialog(dlg), "accept");
            EXPECT_TRUE(fileDialog(dlg)->isVisible());
            EXPECT_EQ(rec.lastText(), told);
        }
        // Back to a valid skip. clip.avi does not exist in the directory, so the closing Save asks
        // only the skip notice.
        leave(skip, "4");
        type(dlg, "clip.avi");
    }, &keptOpen);
    // The final Save passed every check, so the values set while the dialog was up were written
    // back to the members checked below.
    EXPECT_FALSE(keptOpen);
    EXPECT_EQ(dlg.m_rangeChoice, 1);
    EXPECT_EQ(dlg.m_rangeFrom, -10);
    EXPECT_EQ(dlg.m_rangeTo, 5);
    EXPECT_EQ(dlg.m_skipCount, 4);
}

TEST_F(SaveVideoDlgTest, CompanionBoxesFollowWhatIsAvailable)
{
    const struct {
        bool data, spreadsheet, bayerOffered;
    } cases[] = {{false, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        // The scale box starts from the frame's own setting and writes back to it, so it is reset
        // before each case.
        frame.scaleData = true;
        CSaveVideoDlg dlg(frame, nullptr, kTitle, dir.file("clip.avi"), false, c.bayerOffered);
        dlg.m_dataAvailable = c.data;
        dlg.m_spreadsheetAvailable = c.spreadsheet;
        // The Bayer choice is asked for up front. It survives only when the dialog was told to
        // offer it.
        dlg.m_saveAsBayer = true;
        run(dlg, [&] {
            auto* data = ctl<QCheckBox>(dlg, kSaveData);
            auto* sheet = ctl<QCheckBox>(dlg, kSpreadsheet);
            auto* scale = ctl<QCheckBox>(dlg, kScale);
            EXPECT_EQ(data->isEnabled(), c.data);
            EXPECT_EQ(data->isChecked(), c.data);
            EXPECT_EQ(sheet->isEnabled(), c.spreadsheet);
            EXPECT_EQ(scale->isEnabled(), c.spreadsheet);
            EXPECT_EQ(ctl<QCheckBox>(dlg, kBayer)->isEnabled(), c.bayerOffered);
            // Spanned files have no writer: the box cannot be ticked. The encryption boxes change
            // nothing a save writes and do not show for a plain save.
            EXPECT_FALSE(ctl<QCheckBox>(dlg, kSpan)->isEnabled());
            EXPECT_FALSE(ctl<QCheckBox>(dlg, kEncryptData)->isVisible());
            EXPECT_FALSE(ctl<QCheckBox>(dlg, kSaveEncrypted)->isVisible());
            EXPECT_FALSE(ctl<QSlider>(dlg, kSlider)->isEnabled());
            EXPECT_TRUE(ctl<QLineEdit>(dlg, kFramesPerFile)->isReadOnly());
            if (c.spreadsheet) {
                // Unticking the spreadsheet disables the scale box, and ticking it again enables
                // it. The last click unticks scale, so the frame's scaleData ends false for this
                // case.
                sheet->click();
                EXPECT_TRUE(sheet->isEnabled());
                EXPECT_FALSE(scale->isEnabled());
                sheet->click();
                EXPECT_TRUE(scale->isEnabled());
                scale->click();
            }
            type(dlg, "clip.avi");
        });
        EXPECT_EQ(dlg.m_saveData, c.data);
        EXPECT_EQ(dlg.m_saveSpreadsheet, c.spreadsheet);
        EXPECT_EQ(dlg.m_saveAsBayer, c.bayerOffered);
        EXPECT_FALSE(dlg.m_spanFiles);
        // Without a spreadsheet the scale box cannot be clicked, so the frame's setting stays
        // true.
        EXPECT_EQ(frame.scaleData, !c.spreadsheet);
    }
}

// The view's own estimate for 100 frames of 10,000 bytes, in megabytes truncated to hundredths;
// a type change renames the file and hides the size for JPEG.
TEST_F(SaveVideoDlgTest, EstimateFollowsTheTypeAndTheNameTakesItsExtension)
{
    CSaveVideoDlg dlg(frame, nullptr, kTitle, dir.file("clip.avi"));
    dlg.m_frameCount = 100;
    // The dialog's estimate function is replaced by the view's calculation with 10,000 bytes a
    // frame, so the expected sizes follow from the frame count alone.
    dlg.m_estimate = [](SaveFormat format, int frames) {
        return CAVIView::EstimateSaveSize(int(format), frames, 10000, 0);
    };
    run(dlg, [&] {
        auto* size = ctl<QLineEdit>(dlg, kSize);
        auto* name = fileDialog(dlg)->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const struct {
            int filter;
            const char* size;  // empty: hidden
            const char* name;
        } cases[] = {
            {0, "0.95", "clip.avi"},   // 1,000,212 bytes
            {1, "0.95", "clip.bmp"},   // 1,004,000
            {2, "1.14", "clip.tif"},   // 1,204,800
            {3, "", "clip.jpg"},       // unknown
            {0, "0.95", "clip.avi"},
        };
        // Megabytes here are 1,048,576 bytes, truncated: 1,000,212 gives 0.9538, shown as 0.95,
        // and 1,204,800 gives 1.149, shown as 1.14 where rounding would show 1.15.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            fileDialog(dlg)->selectNameFilter(fileDialog(dlg)->nameFilters()[c.filter]);
            EXPECT_EQ(name->text(), c.name);
            EXPECT_EQ(size->isVisible(), *c.size != 0);
            if (*c.size) {
                EXPECT_EQ(size->text(), c.size);
            }
        }
        ctl<QCheckBox>(dlg, kSkipBox)->click();
        // A skip of 1 keeps every second frame: 100 / 2 = 50 frames, and 500,212 bytes gives
        // 0.477, shown as 0.47.
        leave(ctl<QLineEdit>(dlg, kSkipCount), "1");
        EXPECT_EQ(size->text(), "0.47");  // 50 frames: 500,212 bytes
        // Closing the dialog here leaves run nothing to press, so no name check runs.
        fileDialog(dlg)->reject();
    });
}
