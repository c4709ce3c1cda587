/*
 * Debug messages are off by default; info and warnings show.
 */
#include "platform/handover/Log.h"

Q_LOGGING_CATEGORY(lcHandover, "tavro.handover", QtInfoMsg)
