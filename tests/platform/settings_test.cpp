/*
 * Tests fw::Settings over QSettings INI files. It covers where each program's file lives, typed
 * values surviving a fresh instance, defaults kept for missing or badly typed values, the string
 * length cap, removal, and failed syncs. Tests that write do so inside a TestDir, either by
 * pointing the user-scope INI path there or by opening a file there directly.
 */
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "common/TestFiles.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

using fw::Settings;
namespace sc = fw::keys::SystemConfiguration;

TEST(Settings, ProgramFilesLiveUnderTheTestConfigFolder)
{
    // The named instances take their file name from the user-scope INI path; here that path is
    // still its default under the generic config location.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(config.contains(".qttest"));  // test mode is on: never the user's own files
    EXPECT_EQ(Settings::tavro().fileName(), config + "/Brevan/Tavro.ini");
    EXPECT_EQ(Settings::tavroPlayer().fileName(), config + "/Brevan/TavroPlayer.ini");
    EXPECT_EQ(Settings::kandro().fileName(), config + "/Brevan/Kandro.ini");
}

TEST(Settings, ValuesSurviveANewInstance)
{
    TestDir dir;
    // Redirect the program files into the test's folder, then put the default back.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    // Restore puts the path back in its destructor, so later tests get the default even when an
    // ASSERT leaves this test early.
    struct Restore {
        ~Restore()
        {
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                               QStandardPaths::writableLocation(
                                   QStandardPaths::GenericConfigLocation));
        }
    } restore;

    {
        Settings s = Settings::tavro();
        EXPECT_EQ(s.fileName(), dir.file("Brevan/Tavro.ini"));
        s.writeString(sc::Group, sc::AppName, "Tavro, \"Lab\" @1");
        s.writeInt(sc::Group, sc::ExportToExcel, 2);
        s.writeInt(sc::Group, "Negative", -7);
        s.writeBool(sc::Group, sc::ShowPlaybar, true);
        // Backslash subkeys written here are read back below with '/' separators and as a child
        // group of Recording.
        s.writeDouble("Recording\\Camera Type 3\\1", "Rate", 1250.5);
        s.writeBytes("Recording\\Camera Type 3\\1", "Blob", QByteArray("\0\x01\xff", 3));
        // sync writes the file before this instance goes, so the fresh instance below really reads
        // from disk.
        ASSERT_TRUE(s.sync());
    }
    Settings s = Settings::tavro();
    EXPECT_EQ(s.readString(sc::Group, sc::AppName, "x"), "Tavro, \"Lab\" @1");
    EXPECT_EQ(s.readInt(sc::Group, sc::ExportToExcel, 1), 2);
    EXPECT_EQ(s.readInt(sc::Group, "Negative", 0), -7);
    EXPECT_TRUE(s.readBool(sc::Group, sc::ShowPlaybar, false));
    EXPECT_EQ(s.readInt(sc::Group, sc::ShowPlaybar, 5), 1);  // flags are stored as 0/1
    // A backslash subkey path and its '/' form are the same group, nested.
    EXPECT_DOUBLE_EQ(s.readDouble("Recording/Camera Type 3/1", "Rate", 0), 1250.5);
    EXPECT_EQ(s.readBytes("Recording\\Camera Type 3\\1", "Blob"), QByteArray("\0\x01\xff", 3));
    EXPECT_EQ(s.childGroups("Recording"), QStringList{"Camera Type 3"});
    // Other programs keep their own files.
    EXPECT_FALSE(Settings::tavroPlayer().contains(sc::Group, sc::AppName));
}

TEST(Settings, MissingOrIllTypedValuesKeepTheDefault)
{
    TestDir dir;
    // Keys and group are stored with spaces as %20, as the INI file holds them. Most lines carry a
    // value that the read below must reject.
    writeAll(dir.file("t.ini"), "[System%20Configuration]\n"
                                "Prompt%20Before%20Close=abc\n"
                                "Unfiltered%20Images=1.5\n"
                                "Export%20To%20Excel=2\n"
                                "Missing%20as%20Repeat=\n"
                                "Show%20Playbar=true\n"
                                "App%20Name=a, b\n"
                                "Reduce%20Live%20Flicker=99999999999\n"
                                "Disable%20Web%20Links=@ByteArray(1)\n");
    Settings s(dir.file("t.ini"));
    // abc is not an int, so the default 1 stays. Below, 1.5 is refused as an int but accepted as a
    // double.
    EXPECT_EQ(s.readInt(sc::Group, sc::PromptBeforeClose, 1), 1);
    EXPECT_EQ(s.readInt(sc::Group, sc::UnfilteredImages, 7), 7);
    EXPECT_DOUBLE_EQ(s.readDouble(sc::Group, sc::UnfilteredImages, 0), 1.5);
    EXPECT_EQ(s.readInt(sc::Group, sc::ExportToExcel, 1), 2);
    // An empty value counts as absent.
    EXPECT_EQ(s.readInt(sc::Group, sc::MissingAsRepeat, 3), 3);
    // Flags are stored as 0/1, and the text true is not read as one, so the default false stays.
    EXPECT_FALSE(s.readBool(sc::Group, sc::ShowPlaybar, false));
    EXPECT_EQ(s.readString(sc::Group, sc::AppName, "Tavro"), "Tavro");  // a list, not a string
    EXPECT_EQ(s.readInt(sc::Group, sc::ReduceLiveFlicker, 1), 1);         // out of range
    // A @ByteArray value is not read as an int.
    EXPECT_EQ(s.readInt(sc::Group, sc::DisableWebLinks, 0), 0);
    EXPECT_EQ(s.readInt(sc::Group, sc::AutoLoadData, 1), 1);              // absent
    // A plain number is not read back as bytes either.
    EXPECT_EQ(s.readBytes(sc::Group, sc::ExportToExcel, "d"), QByteArray("d"));
    // INI keys are case-sensitive; the name constants are the one spelling.
    EXPECT_EQ(s.readInt(sc::Group, "export to excel", 1), 1);
    // Group names are case-sensitive as well.
    EXPECT_EQ(s.readInt("system configuration", sc::ExportToExcel, 1), 1);
}

TEST(Settings, StringLengthCapKeepsTheDefault)
{
    TestDir dir;
    Settings s(dir.file("t.ini"));
    // With a cap of 99, a 99-character string is returned, but a 100-character one gives the
    // default; without a cap, all 100 characters come back.
    s.writeString(sc::Group, sc::AppName, QString(99, 'n'));
    EXPECT_EQ(s.readString(sc::Group, sc::AppName, "Tavro", 99), QString(99, 'n'));
    s.writeString(sc::Group, sc::AppName, QString(100, 'n'));
    EXPECT_EQ(s.readString(sc::Group, sc::AppName, "Tavro", 99), "Tavro");
    EXPECT_EQ(s.readString(sc::Group, sc::AppName, "Tavro").size(), 100);
}

TEST(Settings, RemoveAndSyncFailure)
{
    TestDir dir;
    {
        Settings s(dir.file("t.ini"));
        s.writeInt("A", "k", 1);
        s.writeInt("A\\B", "k", 2);
        s.writeInt("C", "k", 3);
        // After the reload, removing C's only key and the group A (with its subgroup A\B) leaves
        // only D.
        s.remove("C", "k");
        s.removeGroup("A");
        s.removeGroup("");  // never everything
        s.writeInt("D", "k", 4);
        ASSERT_TRUE(s.sync());
        EXPECT_EQ(s.status(), QSettings::NoError);
    }
    Settings s(dir.file("t.ini"));
    EXPECT_FALSE(s.contains("A", "k"));
    EXPECT_FALSE(s.contains("A/B", "k"));
    EXPECT_FALSE(s.contains("C", "k"));
    EXPECT_EQ(s.readInt("D", "k", 0), 4);
    EXPECT_EQ(s.childKeys("D"), QStringList{"k"});

    // A folder that cannot be created: the write is reported as failed.
    writeAll(dir.file("plainfile"), "x");
    // The path runs through a plain file, so its folder cannot be made. sync returns false and
    // status becomes AccessError.
    Settings bad(dir.file("plainfile/t.ini"));
    bad.writeInt("A", "k", 1);
    EXPECT_FALSE(bad.sync());
    EXPECT_EQ(bad.status(), QSettings::AccessError);
}
