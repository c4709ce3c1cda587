/*
 * Both ways into a document of this kind warn that it is not available and return false, so no
 * document opens.
 */
#include "shell/PendingDoc.h"

#include "platform/framework/Prompt.h"

#include <QFileInfo>

QString CPendingDoc::notAvailableText(const QString& kind)
{
    return QStringLiteral("Opening %1 is not part of this program.").arg(kind);
}

bool CPendingDoc::onNewDocument()
{
    fw::prompt().warn(notAvailableText(m_kind));
    return false;
}

bool CPendingDoc::onOpenDocument(const QString& path)
{
    // The file's name, without its folder, goes on a second line of the warning.
    fw::prompt().warn(notAvailableText(m_kind) + QStringLiteral("\n%1").arg(QFileInfo(path).fileName()));
    return false;
}
