// Color Selection: sliders and edits in step; OK refuses a value outside 0..255.
#include "platform/framework/RecordingPrompt.h"
#include "video/ColorSelectionDlg.h"
#include "common/ValuePairs.h"

#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

TEST(ColorSelectionDlg, SlidersAndEditsStayInStepAndOkChecksTheRange)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    CColorSelectionDlg dlg;
    dlg.red = 10;
    dlg.green = 20;
    dlg.blue = 30;
    dlg.show();
    EXPECT_EQ(dlg.slider(1)->value(), 20);
    EXPECT_EQ(dlg.edit(2)->text(), "30");

    // The keyboard moves a slider: its value and edit follow.
    dlg.slider(0)->setFocus();
    QTest::keyClick(dlg.slider(0), Qt::Key_Right);
    EXPECT_EQ(dlg.red, 11);
    EXPECT_EQ(dlg.edit(0)->text(), "11");

    // A typed value stays in its edit and slider whatever is moved next, and OK takes it.
    dlg.edit(0)->clear();
    QTest::keyClicks(dlg.edit(0), "50");
    dlg.slider(1)->setValue(40);
    dlg.slider(2)->setFocus();
    QTest::keyClick(dlg.slider(2), Qt::Key_Right);
    EXPECT_EQ(dlg.edit(0)->text(), "50");
    EXPECT_EQ(dlg.slider(0)->value(), 50);
    EXPECT_EQ(dlg.edit(1)->text(), "40");
    EXPECT_EQ(dlg.edit(2)->text(), "31");
    dlg.slider(1)->setValue(20);

    // Typing 300 puts the slider at its end; OK refuses it and keeps the dialog.
    dlg.edit(1)->clear();
    QTest::keyClicks(dlg.edit(1), "300");
    EXPECT_EQ(dlg.slider(1)->value(), 255);
    EXPECT_EQ(dlg.edit(1)->text(), "300");
    dlg.accept();
    EXPECT_EQ(prompt.texts(), QStringList{"Please enter an integer between 0 and 255."});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(dlg.green, 20);

    dlg.edit(1)->setText("-1");
    dlg.accept();
    EXPECT_EQ(prompt.calls().size(), 2u);

    dlg.edit(1)->setText("200");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.red, 50);
    EXPECT_EQ(dlg.green, 200);
    EXPECT_EQ(dlg.blue, 31);

    // Every channel swept as the program's windows are (the dialog opens from a list's entry).
    const valuepairs::Sweep swept = valuepairs::PairSweep(&dlg, QStringLiteral("Color Selection")).run();
    EXPECT_EQ(swept.pairs, 3);
    EXPECT_TRUE(swept.faults.isEmpty()) << swept.faults.join('\n').toStdString();
}
