#pragma once
// The hand-over's log category ("tavro.handover"): refusals are warnings, traffic is debug.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHandover)
