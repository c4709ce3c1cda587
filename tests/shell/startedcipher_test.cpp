// The program as it ships, with a video that an older version stored enciphered: Decrypt asks the
// pass phrase and shows the pictures, View Raw shows the stored bytes again. The save dialog, run
// over the real main frame, will not overwrite the open video.
#include "platform/AviTestSupport.h"
#include "platform/framework/ControlMap.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/EncryptDlg.h"
#include "video/SaveVideoDlg.h"
#include "video/ViewCommandIds.h"
#include "video/ViewMenuModel.h"
#include "video/CipherFixtures.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace {

constexpr int kWidth = 16, kHeight = 4, kFrames = 3;

class StartedCipherTest : public StartedAppTest {
protected:
    StartedCipherTest() { withSubsystems = true; }

    // Writes the enciphered video (frame k of the pattern under "tavro" at index k) and opens it.
    CAVIView* openEnciphered()
    {
        std::vector<avitest::Bytes> stored;
        for (int k = 0; k < kFrames; ++k) {
            plain.push_back(avitest::pattern(kWidth, kHeight, 8, k));
            stored.push_back(cipherfixtures::encipher(plain.back(), uint32_t(k), "tavro"));
        }
        this->stored = stored;
        path = dir.file("old.avi");
        if (avitest::writeAvi(path, kWidth, kHeight, 8, stored, 30, avitest::greyPalette()) != avi::AVIERR_OK)
            return nullptr;
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    // The pixels the view shows now (the frame's last bytes).
    static avitest::Bytes shown(CAVIView* view, size_t pixels)
    {
        size_t bytes = 0;
        const auto* frame = static_cast<const uint8_t*>(view->shownFrame(bytes));
        return frame && bytes >= pixels ? avitest::Bytes(frame + bytes - pixels, frame + bytes) : avitest::Bytes{};
    }
    // Runs command id; the pass-phrase dialog that comes up gets phrase twice and OK, or Cancel
    // when phrase is null.
    void command(int id, const char* phrase = nullptr)
    {
        QTimer::singleShot(0, [phrase] {
            auto* dlg = dynamic_cast<CEncryptDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            if (!phrase) {
                dlg->reject();
                return;
            }
            for (int edit : {int(CEncryptDlg::IDC_PASS_PHRASE), int(CEncryptDlg::IDC_VERIFY_PASS_PHRASE)})
                fw::control<QLineEdit>(dlg, edit)->setText(QString::fromLatin1(phrase));
            dlg->accept();
        });
        frame->routeCommand(id);
        QApplication::processEvents();
    }

    std::vector<avitest::Bytes> plain, stored;
    QString path;
};

} // namespace

TEST_F(StartedCipherTest, DecryptShowsThePicturesAndViewRawTheStoredBytes)
{
    CAVIView* view = openEnciphered();
    ASSERT_TRUE(view && view->hasSource());
    const size_t n = plain[0].size();
    auto checks = [&] {
        return std::pair{viewmenu::StateOf(vcmd::ID_DECRYPT, view->menuState())->check,
                         viewmenu::StateOf(vcmd::ID_VIEW_RAW, view->menuState())->check};
    };
    EXPECT_EQ(shown(view, n), stored[0]);
    EXPECT_EQ(checks(), std::pair(0, 1));

    command(vcmd::ID_DECRYPT, "tavro");
    EXPECT_EQ(shown(view, n), plain[0]);
    EXPECT_EQ(checks(), std::pair(1, 0));
    view->SetCurrentFrame(2);
    view->RedrawFrame();
    EXPECT_EQ(shown(view, n), plain[2]);

    command(vcmd::ID_VIEW_RAW);
    EXPECT_EQ(shown(view, n), stored[2]);
    EXPECT_EQ(checks(), std::pair(0, 1));

    // A wrong phrase is not detected: noise is shown. Cancel then stops deciphering altogether.
    command(vcmd::ID_DECRYPT, "Tavro");
    EXPECT_NE(shown(view, n), plain[2]);
    EXPECT_NE(shown(view, n), stored[2]);
    command(vcmd::ID_DECRYPT);
    EXPECT_EQ(shown(view, n), stored[2]);
    EXPECT_EQ(checks(), std::pair(0, 1));
    EXPECT_EQ(view->cipherSettings().flags, 0u);
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(StartedCipherTest, SaveDialogOverTheRealFrameRefusesTheOpenVideo)
{
    ASSERT_TRUE(openEnciphered());
    ASSERT_TRUE(QFile::link(path, dir.file("same.avi")));
    QFile::copy(path, dir.file("other.avi"));
    rec.script(fw::Answer::No);
    for (const char* typed : {"same.avi", "other.avi"}) {
        CSaveVideoDlg dlg(*frame, frame, QStringLiteral("Save Video and Data"), dir.file("new.avi"));
        dlg.m_frameCount = kFrames;
        QTimer::singleShot(0, [&] {
            auto* d = static_cast<QFileDialog*>(dlg.dialog());
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromLatin1(typed));
            QMetaObject::invokeMethod(d, "accept");
            EXPECT_TRUE(d->isVisible());
            d->reject();
        });
        EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    }
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("Cannot overwrite a currently open AVI."),
                                        dir.file("other.avi") + QStringLiteral(" already exists.\nDo you want to replace it?")}));
}
