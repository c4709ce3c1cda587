// The rules of auto-download: names, what blocks engaging, save sizes, status and command states.
#include "kandro/AutoDownload.h"
#include "kandro/SaveRecording.h"

#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace kandro;

// IsSequenceMember is true only when the file name, with its folder dropped, is the base followed
// by digits and then exactly the extension. Name and extension are compared case-sensitively. The
// bracketed "[1of3]" form is accepted here only with .pvi: the same name ending in .avi is
// refused.
TEST(AutoDownload, SequenceMembers)
{
    struct Case {
        const char* file;
        const char* extension;
        const char* base;
        bool member;
    };
    // "p_c00a001.raw" is refused because a letter sits among the digits, so the whole run after
    // the base must be digits.
    const Case cases[] = {
        {"/d/p_c000001.raw", ".raw", "/d/p_c", true},
        {"p_c1.avi", ".avi", "/elsewhere/p_c", true},  // folders are not compared
        {"p_c00a001.raw", ".raw", "p_c", false},
        {"p_c.raw", ".raw", "p_c", false},            // no digits
        {"P_c000001.raw", ".raw", "p_c", false},      // case counts
        {"p_c000001.RAW", ".raw", "p_c", false},
        {"run_[1of3].pvi", ".pvi", "run_", true},
        {"run_[1of3].avi", ".avi", "run_", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSequenceMember(c.file, c.extension, c.base), c.member) << c.file;
}

// The first case breaks every rule at once (empty folder, empty prefix, type -1, start 5 after end
// 4) yet only the folder is named. Each following case mends one more field and gets the next
// refusal. This shows EngageRefusal returns the first failing check, in this order.
TEST(AutoDownload, EngageChecksInOrder)
{
    TestDir dir;
    const QString folder = dir.path() + QStringLiteral("/");
    struct Case {
        QString folder, prefix;
        int type, mode, start, end;
        QString refusal;  // empty: engaging may go on
    };
    // Refusals are compared as whole strings, embedded line breaks included, so any change to a
    // message's wording breaks these cases.
    const QString kInconsistentRange = "The save start frame is greater than the save end frame.\n"
                                       "Please enter a consistent save range.";
    const QString kTaken = "There are existing files in the destination directory that match the file prefix.\n"
                           "In order to avoid overwriting existing files, please specify a new download directory or "
                           "file prefix.";
    // Mode 1 rows carry start 5 and end 4, which is refused; end 5 passes, so equal ends are
    // allowed. Mode 0 rows pass 0..0 and reach the folder checks. "none/" has an existing parent
    // and gets "cannot be found". "none/deeper/" has a missing parent and gets the "Path to"
    // message instead.
    const Case cases[] = {
        {"", "", -1, 1, 5, 4, "Please specify a destination folder to save completed recordings."},
        {folder, "", -1, 1, 5, 4, "Please specify a file prefix for saving completed recordings."},
        {folder, "p", -1, 1, 5, 4, "Please select a save type for saving completed recordings."},
        {folder, "p", kSaveAvi, 1, 5, 4, kInconsistentRange},
        {folder, "p", kSaveAvi, 1, 5, 5, ""},
        {folder + "none/", "p", kSaveAvi, 0, 0, 0, "Selected destination folder cannot be found."},
        {folder + "none/deeper/", "p", kSaveAvi, 0, 0, 0, "Path to selected destination folder cannot be found."},
        {folder + "file.txt", "p", kSaveAvi, 0, 0, 0, "Selected destination folder is not a directory."},
        {folder, "taken", kSaveRaw, 0, 0, 0, kTaken},
        {folder, "taken", kSaveAvi, 0, 0, 0, ""},  // another type's numbers do not block
        {folder, "other", kSaveRaw, 0, 0, 0, ""},  // "other_c0a0001.raw" is not one of the set
        {folder, "shot", kSaveBmp, 0, 0, 0, kTaken},
        {folder, "shot", kSaveTif, 0, 0, 0, ""},
        {folder, "taken", kSaveBmp, 0, 0, 0, ""},
        // Every type writes <prefix>_c<number>.cfg: another type's record there blocks each type.
        {folder, "rec", kSaveAvi, 0, 0, 0, kTaken},
        {folder, "rec", kSaveTif, 0, 0, 0, kTaken},
        {folder, "note", kSaveAvi, 0, 0, 0, ""},  // "note_c00x001.cfg" is not a record of the set
    };
    // Each temporary QFile creates an empty file and closes it at the end of its statement.
    // "taken_c000003.raw" blocks RAW with prefix "taken" but not AVI. "shot_c000002_17.bmp" blocks
    // BMP but not TIFF. "rec_c000004.cfg" blocks both AVI and TIFF.
    QFile(folder + "file.txt").open(QIODevice::WriteOnly);
    QFile(folder + "taken_c000003.raw").open(QIODevice::WriteOnly);
    QFile(folder + "other_c0a0001.raw").open(QIODevice::WriteOnly);
    QFile(folder + "shot_c000002_17.bmp").open(QIODevice::WriteOnly);
    QFile(folder + "rec_c000004.cfg").open(QIODevice::WriteOnly);
    QFile(folder + "note_c00x001.cfg").open(QIODevice::WriteOnly);
    for (const Case& c : cases)
        EXPECT_EQ(EngageRefusal(c.folder, c.prefix, c.type, c.mode, c.start, c.end), c.refusal)
            << c.folder.toStdString() << " " << c.prefix.toStdString();

    // The superuser passes permission bits, so neither refusal below could be provoked; the checks
    // are skipped for it.
    if (geteuid() != 0) {  // permissions do not hold the superuser back
        QDir(dir.path()).mkdir("locked");
        QDir(dir.path()).mkdir("readonly");
        // "locked" keeps only write for its owner, with no read or search right, and is reported
        // as not accessible. "readonly" can be read and entered but not written.
        QFile::setPermissions(folder + "locked", QFile::WriteOwner);
        QFile::setPermissions(folder + "readonly", QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(EngageRefusal(folder + "locked/", "p", kSaveAvi, 0, 0, 0),
                  "Selected destination folder cannot be accessed.");
        EXPECT_EQ(EngageRefusal(folder + "readonly/", "p", kSaveAvi, 0, 0, 0),
                  "Selected destination folder is read-only.");
        // Full owner rights are given back before the test ends.
        for (const char* name : {"locked", "readonly"})
            QFile::setPermissions(folder + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(AutoDownload, NamesSizesAndRanges)
{
    // The name is folder, prefix, "_c", the number padded to six digits, then the extension. A
    // folder typed without a trailing '/' gets one.
    EXPECT_EQ(RecordingFileName("/d/", "p", 0, ".avi"), "/d/p_c000000.avi");
    EXPECT_EQ(RecordingFileName("/d/", "run", 12, ".raw"), "/d/run_c000012.raw");
    EXPECT_EQ(RecordingFileName("/data/run", "k1", 0, ".avi"), "/data/run/k1_c000000.avi") << "typed without '/'";

    // AVI: 10 frames of 307200 bytes plus 212, plus another 1024 only when the last argument is
    // false. RAW adds 72, the same header size that formats_test skips before reading frames. BMP
    // adds 80. A frame size of 0 yields -1 rather than a size.
    EXPECT_EQ(EstimateSaveBytes(kSaveAvi, 10, 640 * 480, false), 10 * 307200 + 212 + 1024);
    EXPECT_EQ(EstimateSaveBytes(kSaveAvi, 10, 640 * 480 * 3, true), 10 * 921600 + 212);
    EXPECT_EQ(EstimateSaveBytes(kSaveRaw, 2, 100, false), 200 + 72);
    EXPECT_EQ(EstimateSaveBytes(kSaveBmp, 2, 100, true), 200 + 80);
    EXPECT_EQ(EstimateSaveBytes(kSaveAvi, 2, 0, true), -1);

    struct Case {
        bool useRange;
        int start, end, trigger, count;
        int savedStart, savedEnd;
    };
    // With a range, start and end count from the trigger frame. For example, -10 + 5 = -5 is
    // raised to 0, and 10 + 5 = 15. An end of 500 + 5 is cut to count - 1 = 99. Without a range,
    // or with start after end, the whole recording 0..99 is saved.
    const Case cases[] = {
        {true, -10, 10, 5, 100, 0, 15},  // start kept inside the recording
        {true, 3, 3, 5, 100, 8, 8},      // start = end: one frame
        {true, 0, 500, 5, 100, 5, 99},   // past the end: the last frame
        {false, 3, 7, 5, 100, 0, 99},
        {true, 7, 3, 5, 100, 0, 99},     // an inverted range is no range
        {false, 0, 0, 0, 1, 0, 0},       // a recording of one frame
    };
    for (const Case& c : cases) {
        const SaveRange r = PlanSaveRange(c.useRange, c.start, c.end, c.trigger, c.count);
        EXPECT_EQ(r.start, c.savedStart);
        EXPECT_EQ(r.end, c.savedEnd);
    }
    // A recording of zero frames gives a range that reports itself invalid.
    EXPECT_FALSE(PlanSaveRange(false, 0, 0, 0, 0).valid());

    // HasRoomFor needs free space strictly greater than the estimate.
    EXPECT_FALSE(HasRoomFor(1000, 1000)) << "free space equal to the estimate is not enough";
    EXPECT_TRUE(HasRoomFor(1001, 1000));
}

// Saving wins over every other flag, even with no camera connected. After it come triggered, then
// engaged (RECORDING), then connected (LIVE), then IDLE. Only the three active states blink, and
// phase0 is the colour of the first phase.
TEST(AutoDownload, StatusRows)
{
    struct Case {
        bool connected, engaged, triggered, saving;
        const char* text;
        bool blinks;
        QColor phase0;
    };
    const Case cases[] = {
        {true, true, true, true, "SAVING", true, QColor(0, 128, 255)},
        {false, false, false, true, "SAVING", true, QColor(0, 128, 255)},
        {true, true, true, false, "TRIGGERED", true, QColor(255, 255, 0)},
        {true, true, false, false, "RECORDING", true, QColor(255, 0, 0)},
        {true, false, false, false, "LIVE", false, QColor(0, 192, 0)},
        {false, false, false, false, "IDLE", false, QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const StatusLook look = StatusFor(c.connected, c.engaged, c.triggered, c.saving);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.blinks, c.blinks) << c.text;
        EXPECT_EQ(look.phase0, c.phase0) << c.text;
    }
}

TEST(AutoDownload, CommandStates)
{
    // Each state sets one more of the leading flags, in aggregate order, so each column adds one
    // step of progress to the previous one.
    const FrameState none{}, live{true}, armed{true, true}, triggered{true, true, true}, saving{true, true, true, true};
    struct Case {
        int command;
        bool none, live, armed, triggered;
    };
    // Columns give the expected answer for none, live, armed and triggered. The saving state is
    // checked separately and disables every command.
    const Case cases[] = {
        {kCmdConnect, true, true, false, false},
        {kCmdProperties, false, true, false, false},
        {kCmdBrowse, false, true, false, false},
        {kCmdEngage, false, true, true, true},
        {kCmdTrigger, false, false, true, false},
        {kCmdMenuTrigger, false, false, true, false},
        {kCmdDarkFrame, false, true, true, true},
        // Nothing saved yet: the player would have nothing to open.
        {kCmdLaunchPlayer, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandEnabled(c.command, none), c.none) << c.command;
        EXPECT_EQ(CommandEnabled(c.command, live), c.live) << c.command;
        EXPECT_EQ(CommandEnabled(c.command, armed), c.armed) << c.command;
        EXPECT_EQ(CommandEnabled(c.command, triggered), c.triggered) << c.command;
        EXPECT_FALSE(CommandEnabled(c.command, saving)) << c.command;
    }
    // Once a recording is saved, with or without a camera, until the next save starts.
    for (FrameState s : {none, live, armed, triggered}) {
        // s is a copy, so setting saved leaves the named states unchanged for the remaining
        // iterations.
        s.saved = true;
        EXPECT_TRUE(CommandEnabled(kCmdLaunchPlayer, s));
    }
    // Even with a recording already saved, starting another save turns the player command off
    // again.
    FrameState savingAgain = saving;
    savingAgain.saved = true;
    EXPECT_FALSE(CommandEnabled(kCmdLaunchPlayer, savingAgain));
}
