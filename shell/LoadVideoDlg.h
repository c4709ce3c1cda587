#pragma once
// The File Open dialog of the program: the file kinds in their fixed order, and two choices under
// the file list ("missing frames as repeat", "load similar sequences as one video").
#include <QString>

class CSystemConfigDlg;
class QFileDialog;
class QCheckBox;
class QWidget;

class CLoadVideoDlg {
public:
    CLoadVideoDlg(QWidget* owner, CSystemConfigDlg& options);
    ~CLoadVideoDlg();

    // Shows the dialog; false on Cancel. On OK the check boxes are stored back.
    bool run();
    QString selectedPath() const { return m_path; }
    // The "Text Data File" filter was chosen.
    bool textDataFilterChosen() const { return m_filterIndex == 2; }
    bool loadSimilarSequences() const { return m_loadSimilar; }

    // The filter texts, in order; index 1 is the first.
    static QStringList filters();

    // For tests: the dialog, to fill and accept it without a user.
    QFileDialog* dialog() const { return m_dialog; }

private:
    CSystemConfigDlg& m_options;
    QFileDialog* m_dialog;
    QCheckBox* m_missingAsRepeat;
    QCheckBox* m_loadSimilarBox;
    QString m_path;
    int m_filterIndex = 0;
    bool m_loadSimilar = false;
};
