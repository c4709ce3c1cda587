#pragma once
// A user's locale whose decimal separator is a comma (de_DE.UTF-8), for the tests that files read
// and write the same bytes whatever the locale. Systems rarely have it installed: it is made with
// localedef into a folder that LOCPATH then names, the way the program would find an installed one.
#include "common/TestFiles.h"

#include <QLocale>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace commalocale {

inline constexpr const char* kName = "de_DE.UTF-8";

// True when setlocale can take the comma locale and a number then prints as "1,5": the installed
// locale, or one made under folder (which the process's LOCPATH then names). The C library's
// locale is as it was on return.
inline bool provide(const std::string& folder)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    bool ok = std::setlocale(LC_ALL, kName) != nullptr;
    if (!ok) {
        // localedef ends with status 1 on warnings about the source, yet writes the locale.
        const std::string make = "localedef -i de_DE -f UTF-8 '" + folder + "/" + kName + "' >/dev/null 2>&1";
        (void)std::system(make.c_str());
        setenv("LOCPATH", folder.c_str(), 1);
        ok = std::setlocale(LC_ALL, kName) != nullptr;
    }
    if (ok) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ok = std::string(probe) == "1,5";
    }
    std::setlocale(LC_ALL, before.c_str());
    return ok;
}

// True when the whole process runs in a decimal-comma locale (the C library's numbers print so).
inline bool active()
{
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    return std::string(probe) == "1,5";
}

} // namespace commalocale

// The comma locale for the C library and Qt's default locale while it lives, as QApplication
// sets them from a German user's environment; both as they were on leaving.
class CommaLocale {
public:
    CommaLocale() : m_before(std::setlocale(LC_ALL, nullptr))
    {
        m_ok = commalocale::provide(m_dir.path().toStdString()) && std::setlocale(LC_ALL, commalocale::kName);
        if (m_ok)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, m_before.c_str());
        QLocale::setDefault(m_qtBefore);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    std::string m_before;
    QLocale m_qtBefore;
    TestDir m_dir;
    bool m_ok = false;
};
