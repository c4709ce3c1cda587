// The pass-phrase dialog: what ends it, what it hands over, and that it keeps nothing afterwards.
#include "video/EncryptDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/RecordingPrompt.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Matching phrases accept, phrases differing in length or letter case keep the dialog open with
// one warning, and two empty phrases end it rejected.
TEST(EncryptDlg, OkNeedsTwoEqualPhrasesAndHandsTheBytesOverOnce)
{
    const struct {
        const char *phrase, *verify;
        int result;  // -1: kept open
        QByteArray taken;
    } cases[] = {
        {"Pass Phrase", "Pass Phrase", QDialog::Accepted, "Pass Phrase"},
        {"abc", "abcd", -1, ""},
        {"Abc", "abc", -1, ""},
        {"", "", QDialog::Rejected, ""},
        {"caf\xc3\xa9", "caf\xc3\xa9", QDialog::Accepted, "caf\xe9"},  // keyed from its Windows-1252 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verify);
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped(rec);
        CEncryptDlg dlg;
        bool keptOpen = false;
        // The timer fires inside the event loop DoModal runs, so the edits are filled and OK
        // pressed while the dialog is shown; when accept leaves it visible, reject ends the loop
        // so DoModal returns.
        QTimer::singleShot(0, [&] {
            fw::control<QLineEdit>(&dlg, CEncryptDlg::IDC_PASS_PHRASE)->setText(QString::fromUtf8(c.phrase));
            fw::control<QLineEdit>(&dlg, CEncryptDlg::IDC_VERIFY_PASS_PHRASE)->setText(QString::fromUtf8(c.verify));
            dlg.accept();
            keptOpen = dlg.isVisible();
            if (keptOpen)
                dlg.reject();
        });
        const int result = dlg.DoModal();
        EXPECT_EQ(keptOpen ? -1 : result, c.result);
        if (keptOpen) {
            ASSERT_EQ(rec.calls().size(), 1u);
            EXPECT_EQ(rec.calls()[0].text, "Pass phrases do not match!");
            EXPECT_EQ(rec.calls()[0].caption, "Error");
            EXPECT_EQ(rec.calls()[0].icon, fw::Prompt::Icon::Warning);
        } else {
            EXPECT_TRUE(rec.calls().empty());
        }
        // takePassPhrase hands the bytes over once and empties them, so a second call returns
        // nothing.
        EXPECT_EQ(dlg.takePassPhrase(), c.taken);
        EXPECT_EQ(dlg.takePassPhrase(), QByteArray());
        // Neither edit keeps the text once the dialog ended.
        EXPECT_TRUE(fw::control<QLineEdit>(&dlg, CEncryptDlg::IDC_PASS_PHRASE)->text().isEmpty());
        EXPECT_TRUE(fw::control<QLineEdit>(&dlg, CEncryptDlg::IDC_VERIFY_PASS_PHRASE)->text().isEmpty());
    }
}

TEST(EncryptDlg, EditsTakeAtMostSixtyFourCharacters)
{
    CEncryptDlg dlg;
    for (int id : {int(CEncryptDlg::IDC_PASS_PHRASE), int(CEncryptDlg::IDC_VERIFY_PASS_PHRASE)}) {
        auto* edit = fw::control<QLineEdit>(&dlg, id);
        // 65 keystrokes go to each edit, and only 64 characters remain.
        QTest::keyClicks(edit, QString(65, QLatin1Char('k')));
        EXPECT_EQ(edit->text().size(), 64);
    }
}
