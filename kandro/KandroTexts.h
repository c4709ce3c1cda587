#pragma once
// The caption every message of the camera program carries.
#include <QString>

namespace kandro {
inline const QString kCaption = QStringLiteral("Sorn 3.0 (powered by Tavro)");
}
