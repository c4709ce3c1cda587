// Modules loaded on first use: a missing module or function is told with what was looked for, and
// the answer is kept.
#include "platform/util/Module.h"

#include <gtest/gtest.h>

TEST(Module, AMissingModuleOrFunctionIsToldByName)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString error;
        EXPECT_EQ(fw::moduleFunction("tavro_no_such_module", "tavro_f", &error), nullptr);
        EXPECT_TRUE(error.startsWith("The program module libtavro_no_such_module.so could not be loaded ("))
            << error.toStdString();
    }
    QString error;
    EXPECT_NE(fw::moduleFunction("tavro_video_imaging", "tavro_video_imaging", &error), nullptr) << error.toStdString();
    EXPECT_EQ(fw::moduleFunction("tavro_video_imaging", "tavro_no_such_function", &error), nullptr);
    EXPECT_EQ(error, "The program module libtavro_video_imaging.so has no tavro_no_such_function.");
}
