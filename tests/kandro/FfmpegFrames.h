#pragma once
// Saved recordings read by FFmpeg, a reader we did not write.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace kandro {

// The standard output of a program that must succeed.
inline QByteArray runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// FFmpeg's frames of a file (or of a numbered pattern), three bytes a pixel (red, green, blue),
// rows top-down.
inline QByteArray ffmpegRgb(const QStringList& input)
{
    return runTool("ffmpeg", QStringList{"-v", "error"} + input +
                                 QStringList{"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
}

// The same, one grey byte a pixel. They are taken as RGB, which a palette maps exactly; a pixel
// whose channels disagree is not grey and is given a value that cannot match.
inline QByteArray ffmpegGrey(const QStringList& input)
{
    const QByteArray rgb = ffmpegRgb(input);
    QByteArray grey;
    grey.reserve(rgb.size() / 3);
    for (qsizetype i = 0; i + 2 < rgb.size(); i += 3) {
        const bool same = rgb[i] == rgb[i + 1] && rgb[i] == rgb[i + 2];
        grey.append(same ? rgb[i] : char(~rgb[i]));
    }
    return grey;
}

} // namespace kandro
