#pragma once
// Stored strings as bytes, an in-memory file to read them from and a log of the trace texts: shared
// by the stored-string and section-index tests.
#include "../video/SectionBytes.h"
#include "core/StoredString.h"

#include <QStringList>

using sectionbytes::le32;
using sectionbytes::MemFile;
using sectionbytes::stored;

// Collects every trace text while alive.
struct TraceLog {
    TraceLog()
    {
        previous = SetFileStringTraceHook([this](const QString& t) { texts.append(t); });
    }
    ~TraceLog() { SetFileStringTraceHook(previous); }

    QStringList texts;
    FileStringTraceHook previous;
};
