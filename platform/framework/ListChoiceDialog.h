#pragma once
// One of a list picked: the items by their text, one chosen at the start; OK or a double click on
// an item takes the chosen one. The Window menu's "Select Window" and the camera program's camera
// list use it.
#include <QDialog>
#include <QStringList>

class QListWidget;

namespace fw {

class ListChoiceDialog : public QDialog {
    Q_OBJECT
public:
    ListChoiceDialog(const QString& title, const QStringList& items, int current, QWidget* parent = nullptr);

    // The chosen row once accepted; -1 when cancelled or with none chosen.
    int chosen() const;
    QListWidget* list() const { return m_list; }

private:
    QListWidget* m_list;
};

} // namespace fw
