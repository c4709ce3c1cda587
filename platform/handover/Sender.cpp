/*
 * Turns a file list, or an analysis number, into one frame for the running instance. Each appKey
 * overload resolves the default endpoint and calls its Endpoint counterpart, which hands the frame
 * to sendFrame. False means nothing was taken, and the caller goes on as a full instance.
 */
#include "platform/handover/Sender.h"

#include "platform/handover/DropBlock.h"
#include "platform/handover/Framing.h"
#include "platform/handover/Log.h"
#include "platform/handover/SocketIo.h"

#include <QDir>

namespace handover {

QStringList absolutePaths(const QStringList& paths, const QString& workingDir)
{
    QStringList out;
    out.reserve(paths.size());
    // "/home/u" and "/home/u/" both join "a.txt" as "/home/u/a.txt".
    const QString prefix = workingDir.endsWith(u'/') ? workingDir : workingDir + u'/';
    for (const QString& p : paths) {
        if (p.isEmpty())
            continue;
        out.append(p.startsWith(u'/') ? p : prefix + p);
    }
    return out;
}

bool sendFiles(const QStringList& paths, const QString& appKey, int timeoutMs)
{
    return sendFiles(paths, Endpoint::forApp(appKey), timeoutMs);
}

bool sendFiles(const QStringList& paths, const Endpoint& endpoint, int timeoutMs)
{
    const QStringList absolute = absolutePaths(paths, QDir::currentPath());
    // A list made only of empty entries sends nothing and returns false.
    if (absolute.isEmpty())
        return false;
    const QByteArray block = buildDropBlock(absolute);
    // Checked before any connection, so a list that is too long fails without reaching the
    // instance.
    if (block.size() > kMaxDropBlockSize) {
        qCWarning(lcHandover, "file list of %lld bytes is too long to hand over; opening it here",
                  static_cast<long long>(block.size()));
        return false;
    }
    return sendFrame(endpoint, WM_DROPFILES, block, timeoutMs);
}

bool sendOpenRegisteredAnalysis(quint32 wParam, const QString& appKey, int timeoutMs)
{
    return sendOpenRegisteredAnalysis(wParam, Endpoint::forApp(appKey), timeoutMs);
}

bool sendOpenRegisteredAnalysis(quint32 wParam, const Endpoint& endpoint, int timeoutMs)
{
    QByteArray payload;
    // Four little-endian bytes, the exact size the receiver requires.
    appendLe32(payload, wParam);
    return sendFrame(endpoint, WM_OPEN_REGISTERED_ANALYSIS, payload, timeoutMs);
}

} // namespace handover
