#pragma once

#include "shell/SystemConfigDlg.h"

#include <QStringList>

#include <functional>

// The options' owner as a test sees it: what it is told, counted; the title password answered by
// `answer` when set, else from a list (none left: cancelled).
struct SystemConfigOwner : SystemConfigHost {
    int titles = 0;
    int closed = 0;
    QStringList passwords;
    std::function<void()> onTitle;
    std::function<std::optional<QString>()> answer;

    void titleChanged() override
    {
        ++titles;
        if (onTitle)
            onTitle();
    }
    void configurationClosed() override { ++closed; }
    QStringList labels;  // of every ask, in order
    std::optional<QString> askTitlePassword(QWidget*, const QString& label) override
    {
        labels << label;
        if (answer)
            return answer();
        if (passwords.isEmpty())
            return std::nullopt;
        return passwords.takeFirst();
    }
};
