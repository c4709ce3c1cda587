#pragma once
// The prompt the programs use: a modal QMessageBox over the active window.
#include "platform/framework/Prompt.h"

namespace fw {

class QMessageBoxPrompt : public Prompt {
public:
    Answer show(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                int defaultButton = 0) override;
    void beep() override;
};

} // namespace fw
