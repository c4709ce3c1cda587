/*
 * Loads each program module once, by name, and looks up its exported functions. The first
 * directory from moduleDirectories whose lib<name>.so loads is used. The result, a library or an
 * error, stays in a map shared by all callers under one mutex.
 */
#include "platform/util/Module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace fw {
namespace {

// Beside the program, where the build and an installation put the modules; the build's own bin/
// for the tests, whose executables live elsewhere.
QStringList moduleDirectories()
{
    QStringList dirs;
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
    dirs << QStringLiteral(TAVRO_MODULE_DIR);
    return dirs;
}

struct Loaded {
    std::unique_ptr<QLibrary> library;  // null when it could not be loaded
    QString error;
};

} // namespace

void* moduleFunction(const char* name, const char* symbol, QString* error)
{
    static std::mutex mutex;
    static std::map<std::string, Loaded> modules;
    const std::lock_guard lock(mutex);
    // Only the first request for a name adds its entry and runs the search below; a failure is
    // remembered and never retried.
    auto [it, added] = modules.try_emplace(name);
    Loaded& m = it->second;
    const QString file = QStringLiteral("lib%1.so").arg(QString::fromLatin1(name));
    if (added) {
        QStringList tried;
        for (const QString& dir : moduleDirectories()) {
            auto lib = std::make_unique<QLibrary>(QDir(dir).filePath(file));
            if (lib->load()) {
                m.library = std::move(lib);
                break;
            }
            // The reasons from every directory tried go into the one message, joined by
            // semicolons.
            tried << lib->errorString();
        }
        if (!m.library)
            m.error = QStringLiteral("The program module %1 could not be loaded (%2).")
                          .arg(file, tried.join(QStringLiteral("; ")));
    }
    if (!m.library) {
        if (error)
            *error = m.error;
        return nullptr;
    }
    // Symbols are resolved on each call; a missing one leaves the loaded module kept and its entry
    // unchanged.
    void* f = reinterpret_cast<void*>(m.library->resolve(symbol));
    if (!f && error)
        *error = QStringLiteral("The program module %1 has no %2.").arg(file, QString::fromLatin1(symbol));
    return f;
}

} // namespace fw
