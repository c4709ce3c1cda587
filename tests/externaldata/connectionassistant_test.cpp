// The Connection Assistant against its golden picture: a timing card, a data box and two cameras,
// one of them with phase lock, and the pop-up switched off. Drawn offscreen at the dialog's fixed
// size in the Fusion style and palette, with DejaVu Sans neither hinted nor antialiased, so the
// pixels depend on no desktop setting of the machine. TAVRO_WRITE_GOLDEN=1 draws the picture anew
// into the source tree.
#include "externaldata/timing/ConnectionAssistantDlg.h"

#include "common/TestFiles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>

TEST(ConnectionAssistant, EqualsItsGoldenPicture)
{
    const QString family = QStringLiteral("DejaVu Sans");
    ASSERT_TRUE(QFontDatabase::families().contains(family)) << "the picture is drawn with DejaVu Sans (fonts-dejavu-core)";
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont font(family);
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);

    using Dlg = CConnectionAssistantDlg;
    Dlg dlg;
    dlg.entries = {{Dlg::TimeSyncBoard, QStringLiteral("Tavro Time Sync PCI Board"), 0},
                   {Dlg::DataBox, QStringLiteral("Data Box"), 0},
                   {Dlg::Camera, QStringLiteral("Phase Lock Camera"), 2},
                   {Dlg::Camera, QStringLiteral("R&&D"), 0}};
    dlg.doNotShow = 1;
    dlg.prepare();
    const QImage drawn = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QString golden = QStringLiteral(EXTERNALDATA_TEST_DATA "/connection_assistant.png");
    if (qEnvironmentVariableIsSet("TAVRO_WRITE_GOLDEN")) {
        ASSERT_TRUE(drawn.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << golden.toStdString();
    ASSERT_EQ(drawn.size(), expected.size());
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
    if (differing > 0) {
        TestDir kept;
        drawn.save(kept.file(QStringLiteral("drawn.png")));
        ADD_FAILURE() << differing << " pixels differ, the first at " << first.x() << "," << first.y()
                      << "; drawn: " << kept.file(QStringLiteral("drawn.png")).toStdString();
    }
}
