// The check a program makes before it starts Qt: with nothing to show windows on it explains how
// to run headless instead of letting Qt abort.
#include "platform/framework/DisplayCheck.h"

#include <gtest/gtest.h>

namespace {

QProcessEnvironment environment(const QStringList& assignments)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
    for (const QString& a : assignments)
        env.insert(a.section('=', 0, 0), a.section('=', 1));
    return env;
}

} // namespace

TEST(DisplayCheck, NoDisplayAndNoPlatformIsExplainedInOneLine)
{
    const struct {
        QStringList env;
        QStringList args;
        bool missing;
    } cases[] = {
        {{}, {"/opt/tavro/bin/tavro"}, true},
        {{}, {"tavro", "clip.avi"}, true},
        {{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, {"tavro"}, true},  // set but empty
        {{}, {"tavro", "-platform"}, true},  // the option without its value
        {{"DISPLAY=:0"}, {"tavro"}, false},
        {{"WAYLAND_DISPLAY=wayland-0"}, {"tavro"}, false},
        {{"QT_QPA_PLATFORM=offscreen"}, {"tavro"}, false},
        {{}, {"tavro", "-platform", "offscreen"}, false},
        {{}, {"tavro", "--platform", "offscreen", "clip.avi"}, false},
        {{}, {"tavro", "-display", ":1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.env + c.args).join(' ').toStdString());
        const QString message = fw::missingDisplayMessage(c.args, environment(c.env));
        EXPECT_EQ(!message.isEmpty(), c.missing);
        if (message.isEmpty())
            continue;
        EXPECT_TRUE(message.startsWith(QStringLiteral("tavro: "))) << message.toStdString();
        EXPECT_FALSE(message.contains('\n'));
        EXPECT_TRUE(message.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
        EXPECT_TRUE(message.contains(QStringLiteral("xvfb-run")));
    }
}
