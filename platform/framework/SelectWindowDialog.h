#pragma once
// "Select Window", behind the Window menu's "More Windows...": every open window by its title,
// the active one chosen; OK or a double click on a title answers the chosen row.
#include <QDialog>
#include <QStringList>

class QListWidget;

namespace fw {

class SelectWindowDialog : public QDialog {
    Q_OBJECT
public:
    SelectWindowDialog(const QStringList& titles, int current, QWidget* parent = nullptr);

    // The chosen row; -1 with none.
    int chosen() const;
    QListWidget* list() const { return m_list; }

private:
    QListWidget* m_list;
};

} // namespace fw
