// The versions file from the update server over arbitrary bytes: besides not crashing, a line it
// finds must name the product exactly and its fields must be trimmed single-line texts.
#include "shell/UpdateCheck.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void checkField(const QString& field)
{
    if (field != field.trimmed() || field.contains(QLatin1Char('\n')))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& key : {QStringLiteral("Tavro 2.0 Player"), QStringLiteral("A")}) {
        const auto line = updates::FindProductLine(bytes, key);
        if (!line)
            continue;
        checkField(line->version);
        checkField(line->releaseNotes);
        checkField(line->download);
        if (line->version.contains(QLatin1Char(',')) || line->releaseNotes.contains(QLatin1Char(',')))
            std::abort();
        bool valid = false;
        updates::IsNewerVersion(line->version, QStringLiteral("2.2.1.1"), &valid);
    }
    return 0;
}
