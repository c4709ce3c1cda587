/*
 * Maps numeric ids to object names "c<id>" and back.
 */
#include "platform/framework/ControlMap.h"

namespace fw {

QString ctrlName(int id) { return u'c' + QString::number(id); }

int ctrlId(const QObject* control)
{
    if (!control)
        return -1;
    const QString name = control->objectName();
    // "c-5" or "cx" fail here and "c12a" fails toInt: all give -1.
    if (name.size() < 2 || name[0] != u'c' || !name[1].isDigit())
        return -1;
    bool ok = false;
    const int id = QStringView(name).mid(1).toInt(&ok);
    return ok ? id : -1;
}

} // namespace fw
