// The program as it ships saves a 1,000-frame clip from its File menu: as an AVI (whole, a range
// around the zero frame, every third frame) and as BMP, TIFF and JPEG sequences, each of which the
// program opens again with the frames it was meant to hold. Where ffprobe is installed, the AVIs
// are checked against what an independent reader makes of them.
#include "platform/AviTestSupport.h"
#include "platform/avi/AviSaveOptionsDialog.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "common/UndeletableFile.h"
#include "common/VideoSaveSupport.h"
#include "video/AVIView.h"
#include "video/CfgFile.h"
#include "video/SavePlan.h"
#include "video/SaveVideoAsker.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

namespace {

constexpr int kSaveFrames = 1000, kSaveWidth = 64, kSaveHeight = 48, kRate = 1000, kZero = 500;

// Frame i: its number in the first two bytes, then a ramp that moves with it.
avitest::Bytes clipFrame(int i)
{
    avitest::Bytes f(size_t(kSaveWidth * kSaveHeight));
    for (size_t p = 0; p < f.size(); ++p)
        f[p] = uint8_t(i + p * 7);
    f[0] = uint8_t(i & 0xFF);
    f[1] = uint8_t(i >> 8);
    return f;
}

using Asker = ChoiceAsker;

class StartedSaveTest : public StartedAppTest {
protected:
    StartedSaveTest() { withSubsystems = true; }

    // The 1,000-frame clip with its configuration (rate and zero frame), open in a window.
    CAVIView* openClip()
    {
        std::vector<avitest::Bytes> frames;
        for (int i = 0; i < kSaveFrames; ++i)
            frames.push_back(clipFrame(i));
        const QString clip = dir.file("clip.avi");
        if (avitest::writeAvi(clip, kSaveWidth, kSaveHeight, 8, frames, 30, avitest::greyPalette()) != avi::AVIERR_OK)
            return nullptr;
        CCfgFileInfo cfg;
        cfg.FrameRate = kRate;
        cfg.ZeroFrame = kZero;
        cfg.ExposureNs = 10000;
        if (!WriteSequenceConfigFile(dir.file("clip.cfg"), cfg))
            return nullptr;
        CAVIView* view = openVideo(clip);
        return view && view->hasSource() && view->zeroFrame() == kZero ? view : nullptr;
    }
    CAVIView* openVideo(const QString& path)
    {
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    // Every frame of the view's stream equals the clip's frames first, first + step, ...
    void expectFrames(CAVIView* view, int first, int step, int count, const char* what)
    {
        ASSERT_TRUE(view) << what;
        ASSERT_EQ(view->frameCount(), count) << what;
        avi::PGETFRAME getter = avi::AVIStreamGetFrameOpen(view->readStream(), nullptr);
        ASSERT_TRUE(getter) << what;
        int wrong = 0;
        for (int k = 0; k < count; ++k) {
            const auto* dib = static_cast<const uint8_t*>(avi::AVIStreamGetFrame(getter, k));
            const BitmapInfoHeader h = BitmapInfoHeader::load(dib);
            const uint8_t* bits = dib + 40 + 4 * h.biClrUsed;
            const avitest::Bytes want = clipFrame(first + k * step);
            wrong += !std::equal(want.begin(), want.end(), bits);
        }
        avi::AVIStreamGetFrameClose(getter);
        EXPECT_EQ(wrong, 0) << what;
    }
};

} // namespace

TEST_F(StartedSaveTest, ClipSavedFromTheFileMenuReopensFrameExact)
{
    CAVIView* view = openClip();
    ASSERT_TRUE(view);
    const QString clip = dir.file("clip.avi");
    Asker asker;
    view->GetDocument()->setSaveAsker(&asker);
    // The JPEG quality box takes its start value.
    QTimer accept;
    QObject::connect(&accept, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->accept();
    });
    accept.start(5);

    struct Case {
        const char* name;
        SaveFormat type;
        bool range;
        int skip;
        int first, step, count;
    };
    const Case cases[] = {
        {"whole.avi", SaveFormat::Avi, false, 0, 0, 1, kSaveFrames},
        {"range.avi", SaveFormat::Avi, true, 0, 400, 1, 300},
        {"skip.avi", SaveFormat::Avi, false, 2, 0, 3, 334},
        {"bmp.bmp", SaveFormat::Bitmaps, false, 0, 0, 1, kSaveFrames},
        {"tif.tif", SaveFormat::Tiffs, false, 0, 0, 1, kSaveFrames},
        {"jpg.jpg", SaveFormat::Jpegs, false, 0, 0, 1, kSaveFrames},
    };
    const bool ffmpeg = !QStandardPaths::findExecutable("ffprobe").isEmpty() &&
                        !QStandardPaths::findExecutable("ffmpeg").isEmpty();
    const QStringList sourceSums = ffmpeg ? FfmpegFrameChecksums(clip) : QStringList();
    EXPECT_EQ(sourceSums.size(), ffmpeg ? kSaveFrames : 0);
    for (const Case& c : cases) {
        rec.clear();
        asker.choice = {};
        asker.choice.path = dir.file(c.name);
        asker.choice.type = c.type;
        asker.choice.rangeFrames = c.range;
        asker.choice.rangeFrom = -100;
        asker.choice.rangeTo = 199;
        asker.choice.skipBox = c.skip > 0;
        asker.choice.skipCount = c.skip;
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(rec.texts().isEmpty()) << c.name << ": " << rec.texts().join('|').toStdString();

        const videosave::SaveNames names = videosave::PlanNames(dir.file(c.name), c.type);
        const QString saved = names.isSequence() ? names.sequenceFile(0, 4) : names.path;
        CCfgFileInfo written;
        ASSERT_TRUE(ReadSequenceConfigFile(names.companion("cfg"), written)) << c.name;
        EXPECT_EQ(written.FrameRate, kRate / (c.skip + 1)) << c.name;
        EXPECT_EQ(QFileInfo::exists(names.companion("au3")), c.skip == 0) << c.name;
        if (c.type != SaveFormat::Jpegs) {
            expectFrames(openVideo(saved), c.first, c.step, c.count, c.name);
        } else {
            CAVIView* jpeg = openVideo(saved);
            ASSERT_TRUE(jpeg);
            EXPECT_EQ(jpeg->frameCount(), c.count);
            EXPECT_EQ(std::make_pair(jpeg->imageWidth(), jpeg->imageHeight()), std::make_pair(kSaveWidth, kSaveHeight));
        }
        if (!ffmpeg || c.type != SaveFormat::Avi)
            continue;
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames,width,height,r_frame_rate", "-of", "default=nw=1", saved});
        probe.waitForFinished(60000);
        const QString out = QString::fromLatin1(probe.readAllStandardOutput());
        for (const QString& want : {QString("width=%1").arg(kSaveWidth), QString("height=%1").arg(kSaveHeight),
                                    QString("r_frame_rate=%1/1").arg(kRate), QString("nb_read_frames=%1").arg(c.count)})
            EXPECT_TRUE(out.contains(want)) << c.name << ": " << out.toStdString() << " lacks " << want.toStdString();
        QStringList wanted;
        for (int k = 0; k < c.count && !sourceSums.isEmpty(); ++k)
            wanted << sourceSums.value(c.first + k * c.step);
        EXPECT_EQ(FfmpegFrameChecksums(saved), wanted) << c.name;
    }
}

// The save dialog the program shows, filled in as a user would: the name typed, the type picked
// from the list, "Save frames" ticked with a range around the zero frame; for an AVI the
// compression options are answered with uncompressed frames.
TEST_F(StartedSaveTest, RealSaveDialogSavesTheChosenFrames)
{
    constexpr int kSaveFrames = 1016, kRangeFrom = 1019, kRangeTo = 1020;
    CAVIView* view = openClip();
    ASSERT_TRUE(view);

    struct Case {
        const char* name;  // typed without extension: the type list gives it
        int filter;        // AVI, BMP, TIFF, JPEG
        SaveFormat type;
        int from, to;  // relative to the zero frame
    };
    const Case cases[] = {
        {"dialog", 0, SaveFormat::Avi, -100, 199},
        {"dialogtif", 2, SaveFormat::Tiffs, -5, 4},
    };
    for (const Case& c : cases) {
        rec.clear();
        rec.setDefaultAnswer(fw::Answer::Ok);  // "Save as sequence ...?"
        QStringList seen;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* options = qobject_cast<avi::AviSaveOptionsDialog*>(modal)) {
                seen << "options";
                options->findChild<QComboBox*>("compressor")->setCurrentIndex(0);
                options->accept();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                seen << "save";
                files->selectNameFilter(files->nameFilters().value(c.filter));
                files->findChild<QLineEdit*>("fileNameEdit")->setText(dir.file(c.name));
                fw::control<QRadioButton>(files, kSaveFrames)->click();
                fw::control<QLineEdit>(files, kRangeFrom)->setText(QString::number(c.from));
                fw::control<QLineEdit>(files, kRangeTo)->setText(QString::number(c.to));
                QMetaObject::invokeMethod(files, "accept");
                if (files->isVisible()) {
                    seen << "kept open";
                    files->reject();
                }
            } else if (auto* other = qobject_cast<QDialog*>(modal)) {
                seen << other->windowTitle();
                other->reject();
            }
        });
        driver.start(5);
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
        QApplication::processEvents();
        driver.stop();

        const bool avi = c.type == SaveFormat::Avi;
        EXPECT_EQ(seen, avi ? QStringList({"save", "options"}) : QStringList({"save"})) << c.name;
        const videosave::SaveNames names = videosave::PlanNames(dir.file(c.name) + (avi ? ".avi" : ".tif"), c.type);
        const int count = c.to - c.from + 1;
        const QStringList asked = avi ? QStringList() : QStringList({"Save as sequence " + names.pattern() + "?"});
        EXPECT_EQ(rec.texts(), asked) << c.name;
        const QString saved = avi ? names.path : names.sequenceFile(0, videosave::SequenceDigits(count));
        expectFrames(openVideo(saved), kZero + c.from, 1, count, c.name);
        EXPECT_TRUE(QFileInfo::exists(names.companion("cfg"))) << c.name;
    }
}

// The save dialog refuses, with the reason, a range that is no range of the video's frames and a
// folder that does not exist; nothing is written until the range is right. The range then saved
// holds its frames, as FFmpeg reads them.
TEST_F(StartedSaveTest, RealSaveDialogRefusesARangeOrFolderItCannotSave)
{
    constexpr int kSaveFrames = 1016, kRangeFrom = 1019, kRangeTo = 1020;
    CAVIView* view = openClip();
    ASSERT_TRUE(view);
    const QString outside = QStringLiteral("Please enter an integer between -500 and 499.");
    const struct {
        const char *name, *from, *to;
        QString told;
    } refused[] = {
        {"refused", "-5", "-5zz", "Please enter an integer."},
        {"refused", "abc", "4", "Please enter an integer."},
        {"refused", "-5", "", "Please enter an integer."},
        {"refused", "-501", "4", outside},
        {"refused", "-5", "500", outside},
        {"refused", "4", "-5", "The save start frame is greater than the save end frame.\nPlease enter a "
                               "consistent save range."},
        {"missing/refused", "-5", "4", "The folder " + dir.file("missing") + " does not exist."},
    };
    QStringList keptOpen;
    bool filled = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* options = qobject_cast<avi::AviSaveOptionsDialog*>(modal)) {
            options->findChild<QComboBox*>("compressor")->setCurrentIndex(0);
            options->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal); files && !filled) {
            filled = true;
            fw::control<QRadioButton>(files, kSaveFrames)->click();
            auto* from = fw::control<QLineEdit>(files, kRangeFrom);
            auto* to = fw::control<QLineEdit>(files, kRangeTo);
            // Typed into the boxes, each left as Save is clicked, then Save.
            auto save = [&](const char* name, const char* first, const char* last) {
                files->findChild<QLineEdit*>("fileNameEdit")->setText(dir.file(name));
                from->setText(first);
                emit from->editingFinished();
                to->setText(last);
                emit to->editingFinished();
                QMetaObject::invokeMethod(files, "accept");
            };
            for (const auto& r : refused) {
                save(r.name, r.from, r.to);
                if (files->isVisible())
                    keptOpen << rec.lastText();
            }
            save("valid", "-5", "4");
        }
    });
    driver.start(5);
    frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    QApplication::processEvents();
    driver.stop();

    QStringList told;
    for (const auto& r : refused)
        told << r.told;
    EXPECT_EQ(keptOpen, told);
    EXPECT_EQ(rec.texts(), told);
    EXPECT_FALSE(QFileInfo::exists(dir.file("refused.avi")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
    const QString valid = dir.file("valid.avi");
    expectFrames(openVideo(valid), kZero - 5, 1, 10, "valid.avi");
    if (QStandardPaths::findExecutable("ffprobe").isEmpty() || QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "no FFmpeg to read the saved range";
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames", "-of", "default=nw=1", valid});
    probe.waitForFinished(60000);
    EXPECT_EQ(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), "nb_read_frames=10");
    const QStringList source = FfmpegFrameChecksums(dir.file("clip.avi"));
    EXPECT_EQ(FfmpegFrameChecksums(valid), source.mid(kZero - 5, 10));
}

// A sequence saved from the File menu over an older one, one of whose files the file system will
// not let go: the save says so before it touches the older sequence, which opens again whole with
// its own record beside it; nothing of the new one is left. Once the file can go, the same save
// replaces the older sequence whole.
TEST_F(StartedSaveTest, ASequenceThatCannotReplaceTheOldOneLeavesItWhole)
{
    constexpr int kSaveFrames = 1016, kRangeFrom = 1019, kRangeTo = 1020;
    CAVIView* view = openClip();
    ASSERT_TRUE(view);
    const QString folder = dir.file("seq");
    QDir().mkpath(folder);
    // The save dialog filled in as a user would: "seq" as a bitmap sequence of frames from..to.
    const auto saveAs = [&](int from, int to) {
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                files->selectNameFilter(files->nameFilters().value(1));
                files->findChild<QLineEdit*>("fileNameEdit")->setText(folder + "/seq");
                fw::control<QRadioButton>(files, kSaveFrames)->click();
                fw::control<QLineEdit>(files, kRangeFrom)->setText(QString::number(from));
                fw::control<QLineEdit>(files, kRangeTo)->setText(QString::number(to));
                QMetaObject::invokeMethod(files, "accept");
                if (files->isVisible())
                    files->reject();
            }
        });
        driver.start(5);
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
        QApplication::processEvents();
    };
    const auto files = [&] {
        std::map<QString, QByteArray> state;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            state[f.fileName()] = readAll(f.filePath());
        return state;
    };
    rec.setDefaultAnswer(fw::Answer::Ok);  // "Save as sequence ...?"
    saveAs(-15, 14);
    ASSERT_TRUE(QFileInfo::exists(folder + "/seq_29.bmp")) << rec.texts().join('|').toStdString();
    const auto old = files();
    ASSERT_EQ(old.size(), 32u);  // 30 frames, the record and the notes

    const QString pattern = folder + "/seq_*.bmp";
    const QStringList overwrite{"The files " + pattern + " already exist.\nDo you want to overwrite these files?"};
    {
        UndeletableFile held(folder + "/seq_25.bmp");
        if (!held.locked())
            GTEST_SKIP() << "the file system's immutable flag needs the superuser";
        rec.clear();
        rec.setDefaultAnswer(fw::Answer::Yes);
        saveAs(-5, 4);
        const QStringList refused = overwrite + QStringList({"Could not delete file " + folder + "/seq_25.bmp.\nAborting.",
                                                             "Error saving video to files " + pattern});
        EXPECT_EQ(rec.texts(), refused);
        EXPECT_EQ(files(), old);
    }
    expectFrames(openVideo(folder + "/seq_00.bmp"), kZero - 15, 1, 30, "the older sequence");
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
        if (w != view->parentFrame()->subWindow())
            w->close();
    QApplication::processEvents();

    rec.clear();
    saveAs(-5, 4);
    EXPECT_EQ(rec.texts(), overwrite);
    QStringList names;
    for (const auto& [name, bytes] : files())
        names << name;
    QStringList expected{"seq.au3", "seq.cfg"};
    for (int k = 0; k < 10; ++k)
        expected << QString("seq_%1.bmp").arg(k, 2, 10, QChar('0'));
    EXPECT_EQ(names, expected);
    expectFrames(openVideo(folder + "/seq_00.bmp"), kZero - 5, 1, 10, "the new sequence");
}
