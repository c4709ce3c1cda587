/*
 * Reads the start arguments into StartOptions, skipping the program name, Qt's options with their
 * values and unknown switches, and keeping the rest as files in order.
 */
#include "shell/StartOptions.h"

#include <QFileInfo>

namespace tavro {

QStringList StartOptions::absoluteFiles() const
{
    QStringList paths;
    for (const QString& f : files)
        paths.append(QFileInfo(f).absoluteFilePath());
    return paths;
}

StartOptions parseStartOptions(const QStringList& arguments)
{
    // Qt's own options that take a value; the command line is read before Qt removes them.
    static const QStringList qtValueOptions = {"-platform", "-platformpluginpath", "-platformtheme",
                                               "-plugin", "-qwindowgeometry", "-qwindowtitle",
                                               "-qwindowicon", "-display", "-geometry", "-style",
                                               "-stylesheet", "-session", "-title"};
    StartOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const QString sw = a.toLower();
        // A value option consumes the next argument as well; the mid(2) form also matches
        // double-dash spellings, so "--style fusion" skips both words. This test is
        // case-sensitive, unlike the automation switches.
        if (qtValueOptions.contains(a) || qtValueOptions.contains("-" + a.mid(2))) {
            ++i;
        } else if (sw == "-embedding" || sw == "/embedding" || sw == "-automation" || sw == "/automation" ||
            sw == "--automation" || sw == "--embedding") {
            options.automation = true;
        } else if (a.startsWith('-') && !QFileInfo::exists(a)) {
            continue;  // Qt's own options (-platform ...) and unknown switches
        } else {
            options.files.append(a);
        }
    }
    return options;
}

} // namespace tavro
