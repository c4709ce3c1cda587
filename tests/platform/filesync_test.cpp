// A finished file takes its name only when the disk took all of it.
#include "platform/io/FileSync.h"

#include "common/FileSizeLimit.h"
#include "common/TestFiles.h"

#include <QSaveFile>
#include <gtest/gtest.h>


namespace {

// The bytes the disk refuses are the last ones, still in the file's buffer when it is committed
// (QSaveFile::commit alone gives the short file the name and answers success).
TEST(FileSync, ASaveTheDiskTakesOnlyInPartKeepsTheFileItWasToReplace)
{
    TestDir dir;
    const QString path = dir.file("kept.txt");
    writeAll(path, "the earlier file");
    bool committed = true;
    withFileSizeLimit(16, [&] {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(500, 'x')), 500);
        committed = filesync::commitWhole(file);
    });
    EXPECT_FALSE(committed);
    EXPECT_EQ(readAll(path), QByteArray("the earlier file"));
}

}  // namespace
