// Saving a video through its document: the frames chosen, the companions beside them, and every
// way a save can end early (cancel, a write failure, no room, a busy frame, the video's own file)
// leaving the folder as it was.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "CipherFixtures.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/io/BinaryFile.h"
#include "video/CfgFile.h"
#include "video/FrameDecipher.h"
#include "video/Dib.h"
#include "video/JpegIO.h"
#include "video/SavePlan.h"
#include "video/SaveVideoAsker.h"
#include "video/TiffFrame.h"
#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"
#include "common/UndeletableFile.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int kFrames = 20;
constexpr int kWidth = 16, kHeight = 8;

// Every byte of frame i.
uint8_t frameValue(int i) { return uint8_t(i * 5 + 1); }

struct FakeAsker : SaveVideoAsker {
    SaveVideoChoice choice;
    bool cancel = false;
    std::vector<SaveVideoQuestion> asked;
    int compressionAsked = 0;
    std::optional<SaveVideoChoice> askSaveOptions(const SaveVideoQuestion& q) override
    {
        asked.push_back(q);
        return cancel ? std::nullopt : std::optional(choice);
    }
    std::optional<avi::AVICOMPRESSOPTIONS> askCompression(avi::PAVISTREAM, const avi::AVICOMPRESSOPTIONS& start) override
    {
        ++compressionAsked;
        return start;
    }
};

struct FakeData : ChannelDataLink {
    DataFileWrite result = DataFileWrite::Written;
    std::vector<std::tuple<QString, int, int, int>> ranges;
    QStringList wholes;
    int dataFrames() const override { return kFrames; }
    int scansPerFrame() const override { return 1; }
    int scanRate() const override { return 0; }
    int totalScans() const override { return kFrames; }
    int channelCount() const override { return 1; }
    float sample(int, int) const override { return 0; }
    int channelNumber(int position) const override { return position == 0 ? 0 : -1; }
    long long frameFirstScan(int frame, int zero) const override { return frame - zero; }
    ScanSpan frameRangeScans(int first, int last, int zero) const override { return {first - zero, last - first + 1}; }
    DataFileWrite writeFrameRangeText(const QString& path, int first, int last, int zero) const override
    {
        const_cast<FakeData*>(this)->ranges.emplace_back(path, first, last, zero);
        return result;
    }
    DataFileWrite writeText(const QString& path) const override
    {
        const_cast<FakeData*>(this)->wholes << path;
        return result;
    }
    bool readText(const QString&, bool) override { return false; }
    void zeroFrameMoved(int, int) override {}
    void syncGraphCursors(int, int) override {}
    int graphCursor() const override { return -1; }
    int setGraphCursor(int) override { return -1; }
    void openGraphWindow(PlaybackViewLink&, const QString&) override {}
};

// The disk stops at a chosen frame as a full disk would stop it: AVIs with a write error, image
// files with an open error at the first frame and a write error later; the rest as on disk.
struct FailingWriter : VideoFileWriter {
    int failAtFrame = -1;  // -1: no failure
    bool refuseAvi = false;
    avi::HRESULT saveAvi(const QString& path, const avi::AVISAVECALLBACK& progress, avi::PAVISTREAM stream,
                         const avi::AVICOMPRESSOPTIONS* options) override
    {
        if (refuseAvi)
            return avi::AVIERR_FILEWRITE;
        int frames = 0;
        const avi::HRESULT hr = DiskVideoWriter().saveAvi(
            path, [&](int percent) { return ++frames == failAtFrame ? 1 : progress(percent); }, stream, options);
        return hr == avi::AVIERR_USERABORT && frames == failAtFrame ? avi::AVIERR_FILEWRITE : hr;
    }
    avi::HRESULT saveSequence(const SequenceExportJob& job, QString* firstName) override
    {
        struct Failing : SequenceFrameWriter {
            int failAt = -1;
            int written = 0;
            avi::HRESULT writeFrame(SaveFormat type, const void* packed, const QString& path, int quality) override
            {
                if (written++ == failAt)
                    return failAt == 0 ? avi::AVIERR_FILEOPEN : avi::AVIERR_FILEWRITE;
                return DiskFrameWriter().writeFrame(type, packed, path, quality);
            }
        } failing;
        failing.failAt = failAtFrame;
        return ExportImageSequence(job, failing, firstName);
    }
};

struct FakeSheet : SpreadsheetLink {
    QStringList saved;
    bool available() const override { return true; }
    bool saveCopy(const QString& path, int, int, bool) override
    {
        saved << path;
        return true;
    }
    void videoClosing() override {}
};

// File names of the folder and their contents.
std::map<QString, QByteArray> folderState(const QString& folder)
{
    std::map<QString, QByteArray> state;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        state[f.fileName()] = f.isDir() ? QByteArray("<dir>") : readAll(f.filePath());
    return state;
}

class VideoSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        addVideoTemplate<fw::ChildFrame>(docs, &link, {"avi", "bmp", "tif", "jpg"}, writer);
        frame.resize(800, 600);
        frame.show();
        std::vector<avitest::Bytes> frames;
        for (int i = 0; i < kFrames; ++i)
            frames.emplace_back(size_t(kWidth * kHeight), frameValue(i));
        ASSERT_EQ(avitest::writeAvi(dir.file("clip.avi"), kWidth, kHeight, 8, frames, 100, avitest::greyPalette()),
                  avi::AVIERR_OK);
        QDir().mkdir(dir.file("out"));
        view = open(dir.file("clip.avi"));
        ASSERT_TRUE(view);
        doc = view->GetDocument();
        doc->setSaveAsker(&asker);
        view->setRecordedRate(300);
    }
    CAVIView* open(const QString& path)
    {
        fw::Document* d = docs.openDocumentFile(path);
        QApplication::processEvents();
        return d ? qobject_cast<CAVIView*>(d->views().value(0)) : nullptr;
    }
    void choose(const QString& name, SaveFormat type)
    {
        asker.choice = {};
        asker.choice.path = out(name);
        asker.choice.type = type;
    }
    QString out(const QString& name) const { return dir.file("out/" + name); }
    // The first byte of every frame of a saved AVI.
    std::vector<int> aviFrames(const QString& path)
    {
        std::vector<int> values;
        for (const avitest::FrameRead& f : avitest::readAllFrames(path))
            values.push_back(f.bits.empty() ? -1 : f.bits[0]);
        return values;
    }
    std::vector<int> expected(int first, int last, int skip)
    {
        std::vector<int> v;
        for (int i = first; i <= last; i += skip + 1)
            v.push_back(frameValue(i));
        return v;
    }

    TestDir dir;
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    FailingWriter writer;
    FakeFrameLink link;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    FakeAsker asker;
    CAVIView* view = nullptr;
    CAVIDoc* doc = nullptr;
};

} // namespace

TEST_F(VideoSaveTest, AviHoldsTheChosenFramesAndTheCompanionsFollow)
{
    view->SetZeroFrame(10);
    struct Case {
        bool range;
        int from, to, skip;
        int first, last;
    };
    const Case cases[] = {{false, 0, 0, 0, 0, kFrames - 1}, {true, -5, 4, 0, 5, 14}, {false, 0, 0, 2, 0, kFrames - 1}};
    for (const Case& c : cases) {
        const QString name = QString("v%1_%2.avi").arg(c.first).arg(c.skip);
        choose(name, SaveFormat::Avi);
        asker.choice.rangeFrames = c.range;
        asker.choice.rangeFrom = c.from;
        asker.choice.rangeTo = c.to;
        asker.choice.skipBox = c.skip > 0;
        asker.choice.skipCount = c.skip;
        EXPECT_FALSE(doc->DoSave());
        EXPECT_TRUE(rec.calls().empty()) << rec.lastText().toStdString();
        EXPECT_EQ(aviFrames(out(name)), expected(c.first, c.last, c.skip)) << name.toStdString();
        CCfgFileInfo cfg;
        ASSERT_TRUE(ReadSequenceConfigFile(out(QString(name).replace(".avi", ".cfg")), cfg));
        EXPECT_EQ(cfg.FrameRate, 300 / (c.skip + 1));
        EXPECT_EQ(cfg.ZeroFrame, (10 - c.first) / (c.skip + 1));
        // The data file goes only with every frame kept.
        EXPECT_EQ(QFileInfo::exists(out(QString(name).replace(".avi", ".au3"))), c.skip == 0);
        EXPECT_EQ(link.recentFiles.last(), out(name));
        EXPECT_FALSE(link.processing);
        EXPECT_FALSE(doc->isSaving());
    }
    // The dialog was shown the view's values; the document kept its own name.
    EXPECT_EQ(asker.asked[0].title, "Save Video and Data");
    EXPECT_EQ(asker.asked[0].fileName, dir.file("clip.avi"));
    EXPECT_EQ(asker.asked[0].rangeFrom, -10);
    EXPECT_EQ(asker.asked[0].rangeTo, kFrames - 11);
    EXPECT_EQ(asker.asked[0].frameCount, kFrames);
    EXPECT_EQ(doc->pathName(), dir.file("clip.avi"));
    EXPECT_TRUE(doc->rangeSaved);
    EXPECT_EQ(doc->rangeStart, 5);
}

// No command asks for it, but a save whose settings ask for enciphered frames writes each frame
// enciphered at its place in the file, readable by the decipher step and matching the independent
// writer. Asked without a key, nothing is written.
TEST_F(VideoSaveTest, EncipheredSaveNumbersFramesByTheirPlaceInTheFile)
{
    choose("plain.avi", SaveFormat::Avi);
    view->cipherSettings().flags = FrameCipherSettings::kEncipherWritten;
    EXPECT_FALSE(doc->DoSave());
    EXPECT_EQ(rec.texts(), QStringList{"Key not initialized."});
    EXPECT_FALSE(QFileInfo::exists(out("plain.avi")));

    view->saveEncipher().setPassPhrase("phrase");
    choose("ciphered.avi", SaveFormat::Avi);
    asker.choice.rangeFrames = true;
    asker.choice.rangeFrom = 5;
    asker.choice.rangeTo = 14;
    asker.choice.skipBox = true;
    asker.choice.skipCount = 2;
    EXPECT_FALSE(doc->DoSave());
    EXPECT_EQ(rec.calls().size(), 1u) << rec.lastText().toStdString();
    // The container stays plain: ffmpeg hands over the stored frame bytes as they are.
    const QByteArray saved = avitest::run(avitest::tool("ffmpeg"), {"-v", "error", "-i", out("ciphered.avi"), "-c",
                                                                   "copy", "-f", "rawvideo", "-"});
    constexpr size_t kBytes = size_t(kWidth * kHeight);
    ASSERT_EQ(size_t(saved.size()), 4 * kBytes);
    PassPhraseKeyRecord record;
    BuildPassPhraseKeyRecord("phrase", record);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint8_t> plain(kBytes, frameValue(5 + 3 * int(k)));
        std::vector<uint8_t> frame(saved.begin() + k * kBytes, saved.begin() + (k + 1) * kBytes);
        EXPECT_EQ(frame, cipherfixtures::encipher(plain, uint32_t(k), "phrase"));
        DecipherFrame(frame.data(), frame.size(), uint32_t(k), record);
        EXPECT_EQ(frame, plain);
    }
}

TEST_F(VideoSaveTest, SequencesOfEachTypeAreNumberedFromZeroWithTheirCompanions)
{
    link.answerNumber = [](const FakeFrameLink::NumberQuestion&) { return 90; };
    for (SaveFormat type : {SaveFormat::Bitmaps, SaveFormat::Tiffs, SaveFormat::Jpegs}) {
        const QString ext = videosave::PlanNames("x", type).extension;
        choose("shot" + ext, type);
        asker.choice.skipBox = true;
        asker.choice.skipCount = 1;
        EXPECT_FALSE(doc->DoSave());
        EXPECT_TRUE(rec.calls().empty()) << rec.lastText().toStdString();
        // 20 frames, every second: shot_00 .. shot_09, two digits as the text of 20 has.
        QStringList names;
        for (int k = 0; k < 10; ++k)
            names << QString("shot_%1%2").arg(k, 2, 10, QChar('0')).arg(ext);
        EXPECT_EQ(QDir(out("")).entryList({"shot_*" + ext}, QDir::Files), names);
        EXPECT_EQ(link.recentFiles.last(), out("shot_00" + ext));
        for (int k = 0; k < 10; ++k) {
            const QString file = out(names[k]);
            if (type == SaveFormat::Bitmaps) {
                CDib dib;
                BinaryFile f;
                ASSERT_TRUE(f.open(file, BinaryFile::ReadOnly) && dib.Read(f));
                EXPECT_EQ(dib.Bits()[0], frameValue(2 * k));
            } else if (type == SaveFormat::Tiffs) {
                TiffFrame tiff;
                BitmapInfoHeader h;
                std::vector<uint32_t> table;
                ASSERT_TRUE(tiff.openFile(file));
                ASSERT_EQ(tiff.readFormat(h, table), avi::AVIERR_OK);
                std::vector<uint8_t> pixels(h.biSizeImage);
                ASSERT_EQ(tiff.readPixels(h, pixels.data(), int64_t(pixels.size())), avi::AVIERR_OK);
                EXPECT_EQ(pixels[0], frameValue(2 * k));
            } else {
                BitmapInfoHeader h;
                ASSERT_TRUE(ReadJpegParams(file, h));
                EXPECT_EQ(std::make_pair(h.biWidth, h.biHeight), std::make_pair(kWidth, kHeight));
            }
        }
        EXPECT_TRUE(QFileInfo::exists(out("shot.cfg")));
        EXPECT_FALSE(QFileInfo::exists(out("shot.au3")));
    }
    ASSERT_EQ(link.numberQuestions.size(), 1u);
    EXPECT_EQ(link.numberQuestions[0].title, "JPEG Quality");
    EXPECT_EQ(link.numberQuestions[0].prompt, "Select JPEG quality.\nNOTE: JPEG is a lossy image format.");
    EXPECT_EQ(std::make_tuple(link.numberQuestions[0].minimum, link.numberQuestions[0].maximum,
                              link.numberQuestions[0].value),
              std::make_tuple(1, 100, 75));
}

// A 5-5-5 frame goes to JPEG in the colours its words hold, its top half at the top; read back by
// Qt's own decoder.
TEST(SequenceFrame, FiveFiveFiveFramesGoToJpegInTheirColours)
{
    QTemporaryDir dir;
    CDib dib;
    ASSERT_TRUE(dib.Create(16, 32, 16) && dib.CreateSection());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            // Stored rows count from the bottom: rows 16..31 are the top half, red 31 and blue 16.
            const uint16_t word = y >= 16 ? uint16_t(31 << 10 | 16) : uint16_t(31 << 5);
            dib.Row(y)[2 * x] = uint8_t(word);
            dib.Row(y)[2 * x + 1] = uint8_t(word >> 8);
        }
    const QString path = dir.filePath("f.jpg");
    ASSERT_EQ(WriteSequenceFrame(SaveFormat::Jpegs, dib, path, 95), avi::AVIERR_OK);
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(16, 32));
    const auto near = [](QRgb got, int r, int g, int b) {
        return std::abs(qRed(got) - r) <= 8 && std::abs(qGreen(got) - g) <= 8 && std::abs(qBlue(got) - b) <= 8;
    };
    const QRgb top = image.pixel(8, 8), bottom = image.pixel(8, 24);
    EXPECT_TRUE(near(top, 248, 0, 128)) << std::hex << top;
    EXPECT_TRUE(near(bottom, 0, 248, 0)) << std::hex << bottom;
}

TEST_F(VideoSaveTest, CancelOrFailureHalfWayLeavesTheOldFilesAndNothingElse)
{
    // An old AVI and an old sequence under the names saved to.
    writeAll(out("v.avi"), "old video");
    QStringList oldSequence;
    for (int k = 0; k < 3; ++k) {
        oldSequence << out(QString("s_%1.bmp").arg(k, 3, 10, QChar('0')));
        writeAll(oldSequence.back(), "old frame");
    }
    const auto before = folderState(out(""));
    const QString cancelled = "File save operation cancelled.";
    struct Case {
        const char* name;
        SaveFormat type;
        int cancelAtStep;  // -1: no cancel
        int failAtFrame;   // -1: no failure
        QStringList texts;
    };
    const Case cases[] = {
        {"v.avi", SaveFormat::Avi, 10, -1, {cancelled}},
        {"s.bmp", SaveFormat::Bitmaps, 10, -1, {cancelled}},
        {"v.avi", SaveFormat::Avi, -1, 7, {"Error saving video to file " + out("v.avi")}},
        {"s.bmp", SaveFormat::Bitmaps, -1, 7,
         {"Error writing frame to file " + out("s_07.bmp"), "Error saving video to files " + out("s_*.bmp")}},
        {"s.tif", SaveFormat::Tiffs, -1, 0,
         {"Error opening file to write " + out("s_00.tif"), "Error saving video to files " + out("s_*.tif")}},
    };
    for (const Case& c : cases) {
        rec.clear();
        link.steps.clear();
        link.cancelAtStep = c.cancelAtStep;
        choose(c.name, c.type);
        asker.choice.oldSequenceFiles = oldSequence;
        writer.failAtFrame = c.failAtFrame;
        EXPECT_FALSE(doc->DoSave());
        EXPECT_EQ(rec.texts(), c.texts) << c.name;
        EXPECT_EQ(folderState(out("")), before) << c.name;
        EXPECT_FALSE(doc->isSaving());
        EXPECT_FALSE(link.processing);
        EXPECT_TRUE(view->isEnabled());
        if (c.cancelAtStep > 0) {
            EXPECT_EQ(int(link.steps.size()), c.cancelAtStep + 1) << c.name;
        }
    }
    EXPECT_TRUE(link.recentFiles.isEmpty());
}

// A range outside the video, and frames the writer takes for no picture: said, and no file is left.
TEST_F(VideoSaveTest, SequenceExportSaysARangeOutsideTheVideoAndFramesThatAreNoPictures)
{
    struct NoPicture : SequenceFrameWriter {
        avi::HRESULT writeFrame(SaveFormat, const void*, const QString&, int) override { return avi::AVIERR_BADFORMAT; }
    } noPicture;
    QDir().mkpath(out(""));
    SequenceExportJob job;
    job.prefix = out("s_");
    job.stream = view->readStream();
    const int frames = avi::AVIStreamLength(job.stream);
    const QString outside = "Start and end frame numbers out of range.";
    struct Case {
        int first, last;
        SequenceFrameWriter& writer;
        avi::HRESULT result;
        QString text;
    };
    const Case cases[] = {
        {0, frames, DiskFrameWriter(), avi::AVIERR_BADPARAM, outside},
        {-1, 2, DiskFrameWriter(), avi::AVIERR_BADPARAM, outside},
        {0, frames - 1, noPicture, avi::AVIERR_BADHANDLE, "Error reading from AVI stream while saving."},
    };
    for (const Case& c : cases) {
        rec.clear();
        job.first = c.first;
        job.last = c.last;
        EXPECT_EQ(ExportImageSequence(job, c.writer), c.result) << c.first << ".." << c.last;
        EXPECT_EQ(rec.texts(), QStringList{c.text});
        EXPECT_TRUE(QDir(out("")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST_F(VideoSaveTest, RefusedBeforeAnythingIsWritten)
{
    const auto before = folderState(out(""));
    QFile::link(dir.file("clip.avi"), out("link.avi"));
    struct Case {
        const char* name;
        SaveFormat type;
        qint64 freeKB;
        bool busy;
        QStringList texts;
    };
    const Case cases[] = {
        // Too little room: the frame's check says so; nothing is asked after it.
        {"v.avi", SaveFormat::Avi, 0, false, {}},
        {"s.bmp", SaveFormat::Bitmaps, 0, false, {}},
        {"v.avi", SaveFormat::Avi, std::numeric_limits<qint64>::max(), true,
         {"Please wait until previous task is finished."}},
        {"s.tif", SaveFormat::Tiffs, std::numeric_limits<qint64>::max(), true,
         {"Please wait until previous task is finished."}},
        // The video's own file under another name.
        {"link.avi", SaveFormat::Avi, std::numeric_limits<qint64>::max(), false,
         {"Cannot save over current AVI. Select a different name."}},
    };
    for (const Case& c : cases) {
        rec.clear();
        asker.compressionAsked = 0;
        link.freeKB = c.freeKB;
        link.processing = c.busy;
        link.diskChecks.clear();
        choose(c.name, c.type);
        EXPECT_FALSE(doc->DoSave());
        EXPECT_EQ(rec.texts(), c.texts) << c.name;
        if (c.freeKB == 0) {
            EXPECT_EQ(link.diskChecks.size(), 1u);
            EXPECT_EQ(asker.compressionAsked, 0);
        }
        auto after = folderState(out(""));
        after.erase("link.avi");
        EXPECT_EQ(after, before) << c.name;
    }
    // Cancel in the dialog: nothing at all.
    asker.cancel = true;
    link.processing = false;
    rec.clear();
    EXPECT_FALSE(doc->DoSave());
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(VideoSaveTest, AnOldSequenceGoesOnlyOnceTheNewOneIsComplete)
{
    for (int k = 0; k < 100; ++k)
        writeAll(out(QString("shot_%1.bmp").arg(k, 3, 10, QChar('0'))), "old");
    for (const char* other : {"shot_a.bmp", "shotx_001.bmp", "a1_000.bmp"})
        writeAll(out(other), "other");
    const auto before = folderState(out(""));
    choose("shot.bmp", SaveFormat::Bitmaps);
    asker.choice.oldSequenceFiles = videosave::ExistingSequenceFiles(out("shot_"), ".bmp");
    ASSERT_EQ(asker.choice.oldSequenceFiles.size(), 100);
    // Cancelled at the last frame: all hundred are still there.
    link.cancelAtStep = kFrames - 1;
    doc->DoSave();
    EXPECT_EQ(folderState(out("")), before);

    link.cancelAtStep = -1;
    doc->DoSave();
    QStringList expectedNames{"a1_000.bmp", "shot.au3", "shot.cfg"};
    for (int k = 0; k < kFrames; ++k)
        expectedNames << QString("shot_%1.bmp").arg(k, 2, 10, QChar('0'));
    expectedNames << "shot_a.bmp" << "shotx_001.bmp";
    expectedNames.sort();
    EXPECT_EQ(QDir(out("")).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot), expectedNames);

    // A '[' in the name is a character of it: a1_000.bmp stays.
    choose("a[1].bmp", SaveFormat::Bitmaps);
    asker.choice.oldSequenceFiles = videosave::ExistingSequenceFiles(out("a[1]_"), ".bmp");
    doc->DoSave();
    EXPECT_EQ(readAll(out("a1_000.bmp")), "other");
    EXPECT_TRUE(QFileInfo::exists(out("a[1]_00.bmp")));
    EXPECT_TRUE(QFileInfo::exists(out("a[1].cfg")));
}

// An old file that cannot be removed would join the new sequence when it is opened: the save says
// so and stops before anything of the old sequence is touched. The old video stays whole, with its
// record and notes beside its own frames, and nothing of the new one is left.
TEST_F(VideoSaveTest, AnOldSequenceFileThatCannotBeRemovedLeavesTheOldSequenceWhole)
{
    QStringList old;
    for (int k = 0; k < 30; ++k) {
        old << out(QString("shot_%1.bmp").arg(k, 2, 10, QChar('0')));
        writeAll(old.back(), "old");
    }
    writeAll(out("shot.cfg"), "old record");
    writeAll(out("shot.au3"), "old notes");
    // A folder of that name, with a file in it: it cannot be removed as a file.
    QFile::remove(out("shot_25.bmp"));
    QDir().mkpath(out("shot_25.bmp"));
    writeAll(out("shot_25.bmp/inside"), "x");
    const auto before = folderState(out(""));
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        // A file the file system will not let go, among those the new frames would take the names of.
        std::optional<UndeletableFile> held;
        if (locked) {
            held.emplace(out("shot_07.bmp"));
            if (!held->locked())
                GTEST_SKIP() << "the file system's immutable flag needs the superuser";
        }
        rec.clear();
        choose("shot.bmp", SaveFormat::Bitmaps);
        asker.choice.oldSequenceFiles = old;
        doc->DoSave();
        const QString kept = out(locked ? "shot_07.bmp" : "shot_25.bmp");
        EXPECT_EQ(rec.texts(), QStringList({"Could not delete file " + kept + ".\nAborting.",
                                            "Error saving video to files " + out("shot_*.bmp")}));
        EXPECT_EQ(folderState(out("")), before);
        EXPECT_EQ(readAll(out("shot_25.bmp/inside")), "x");
        EXPECT_TRUE(link.recentFiles.isEmpty());
    }
}

TEST_F(VideoSaveTest, AnalogDataAndSpreadsheetGoOnlyWithEveryFrameKept)
{
    FakeData data;
    FakeSheet sheet;
    view->attachChannelData(&data);
    view->attachSpreadsheet(&sheet);
    view->SetZeroFrame(10);
    struct Case {
        bool range;
        int skip;
        DataFileWrite result;
        QStringList texts;
    };
    // Too little room is said by the writer itself; the save's last box names the file left out.
    const QString notWritten = QStringLiteral("%1 was saved, but these files that go with it were not written:\n%2")
                                   .arg(QDir::toNativeSeparators(out("d.avi")), QDir::toNativeSeparators(out("d.au2")));
    const Case cases[] = {{true, 0, DataFileWrite::Written, {}},
                          {false, 0, DataFileWrite::Written, {}},
                          {false, 2, DataFileWrite::Written, {}},
                          {false, 0, DataFileWrite::Failed, {"Could not open data file", notWritten}},
                          {false, 0, DataFileWrite::NoRoom, {notWritten}}};
    for (const Case& c : cases) {
        rec.clear();
        data.ranges.clear();
        data.wholes.clear();
        sheet.saved.clear();
        data.result = c.result;
        choose("d.avi", SaveFormat::Avi);
        asker.choice.rangeFrames = c.range;
        asker.choice.rangeFrom = -5;
        asker.choice.rangeTo = 4;
        asker.choice.skipBox = c.skip > 0;
        asker.choice.skipCount = c.skip;
        asker.choice.saveData = true;
        asker.choice.saveSpreadsheet = true;
        doc->DoSave();
        EXPECT_EQ(rec.texts(), c.texts);
        const bool kept = c.skip == 0;
        EXPECT_EQ(data.ranges.size(), kept && c.range ? 1u : 0u);
        if (!data.ranges.empty()) {
            EXPECT_EQ(data.ranges[0], std::make_tuple(out("d.au2"), 5, 14, 10));
        }
        EXPECT_EQ(data.wholes, kept && !c.range ? QStringList{out("d.au2")} : QStringList());
        EXPECT_EQ(sheet.saved, kept ? QStringList{out("d.xlsx")} : QStringList());
    }
    EXPECT_TRUE(asker.asked[0].dataAvailable);
    EXPECT_TRUE(asker.asked[0].spreadsheetAvailable);
    view->attachChannelData(nullptr);
    view->attachSpreadsheet(nullptr);
}

TEST_F(VideoSaveTest, AutomaticSaveAnswersAndClosesItsOwnWindow)
{
    // Another video is active when the save ends: only the saved one's window closes.
    ASSERT_TRUE(QFile::copy(dir.file("clip.avi"), dir.file("clip2.avi")));
    CAVIView* other = open(dir.file("clip2.avi"));
    ASSERT_TRUE(other && other != view);
    QPointer<fw::ChildFrame> savedFrame = view->parentFrame();
    QPointer<fw::ChildFrame> otherFrame = other->parentFrame();
    ASSERT_TRUE(savedFrame && otherFrame);

    link.freeKB = 0;
    EXPECT_EQ(doc->AutoSaveVideoAndData(out("auto"), false, 0, 0, false, false), 2);
    link.freeKB = std::numeric_limits<qint64>::max();
    writer.refuseAvi = true;
    EXPECT_EQ(doc->AutoSaveVideoAndData(out("auto"), false, 0, 0, false, false), 3);
    EXPECT_TRUE(QDir(out("")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    EXPECT_EQ(doc->AutoSaveVideoAndData(out("seq"), true, 2, 5, true, false), 1);
    EXPECT_EQ(QDir(out("")).entryList({"seq_*.bmp"}, QDir::Files), QStringList({"seq_0.bmp", "seq_1.bmp", "seq_2.bmp", "seq_3.bmp"}));
    EXPECT_TRUE(QFileInfo::exists(out("seq.cfg")) && QFileInfo::exists(out("seq.au3")));
    QApplication::processEvents();
    EXPECT_TRUE(savedFrame);

    writer.refuseAvi = false;
    EXPECT_EQ(doc->AutoSaveVideoAndData(out("auto"), true, 3, 12, false, false), 1);
    EXPECT_EQ(aviFrames(out("auto.avi")), expected(3, 12, 0));
    EXPECT_TRUE(QFileInfo::exists(out("auto.cfg")) && QFileInfo::exists(out("auto.au3")));
    EXPECT_EQ(link.recentFiles.last(), out("auto.avi"));
    for (int i = 0; i < 5 && savedFrame; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(savedFrame);
    EXPECT_TRUE(otherFrame);
}

// A download range that misses the recording saves nothing and says so, rather than a frame from
// its edge answered as saved; one that reaches past an end keeps the frames inside.
TEST_F(VideoSaveTest, AnAutomaticSaveRangeOutsideTheVideoIsRefused)
{
    view->SetZeroFrame(5);
    for (const auto& [from, to] : {std::pair{100, 200}, std::pair{200, 100}, std::pair{-30, -6}}) {
        rec.clear();
        EXPECT_EQ(doc->AutoSaveVideoAndData(out("outside"), true, from, to, false, false), 3) << from << ".." << to;
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("The save range [%1, %2] holds no frame of the recording, "
                                                          "which has the frames [-5, 14].")
                                               .arg(std::min(from, to))
                                               .arg(std::max(from, to))});
        EXPECT_TRUE(QDir(out("")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    rec.clear();
    EXPECT_EQ(doc->AutoSaveVideoAndData(out("edge"), true, 30, 10, false, false), 1);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.lastText().toStdString();
    EXPECT_EQ(aviFrames(out("edge.avi")), expected(15, kFrames - 1, 0));
}

// A burst recording saved from a later frame keeps its bursts where they were: the saved record's
// phase counts from the first saved frame, so Rewind and Fast Forward of the reopened video land on
// the same recorded frames, whether the user or the automatic download saved it.
TEST_F(VideoSaveTest, ABurstRecordingKeepsItsBurstsWhereverTheSaveStarts)
{
    // Bursts of 6 with phase 2: they start at frames 4, 10 and 16.
    view->setBurst(6, 2);
    view->SetZeroFrame(3);
    choose("burst.avi", SaveFormat::Avi);
    asker.choice.rangeFrames = true;
    asker.choice.rangeFrom = 2;  // frame 5
    asker.choice.rangeTo = 16;   // frame 19
    EXPECT_FALSE(doc->DoSave());
    // A video without bursts says so.
    view->setBurst(-1, 0);
    EXPECT_EQ(doc->AutoSaveVideoAndData(out("plain"), false, 0, 0, true, false), 1);
    CCfgFileInfo plain;
    ASSERT_TRUE(ReadSequenceConfigFile(out("plain.cfg"), plain));
    EXPECT_EQ(plain.BurstOffset, -1);
    view->setBurst(6, 2);
    EXPECT_EQ(doc->AutoSaveVideoAndData(out("auto"), true, 4, 16, false, false), 1);  // frames 7..19
    struct Case {
        const char* name;
        int first;
    } saves[] = {{"burst", 5}, {"auto", 7}};
    for (const Case& s : saves) {
        CCfgFileInfo cfg;
        ASSERT_TRUE(ReadSequenceConfigFile(out(QString("%1.cfg").arg(s.name)), cfg)) << s.name;
        EXPECT_EQ(cfg.BurstFrames, 6) << s.name;
        EXPECT_EQ(cfg.BurstOffset, 2 + s.first) << s.name;
        CAVIView* saved = open(out(QString("%1.avi").arg(s.name)));
        ASSERT_TRUE(saved && saved != view) << s.name;
        // From recorded frame 13: back to 10, on to 16.
        saved->SetCurrentFrame(13 - s.first);
        saved->executeCommand(CAVIView::ID_REWIND);
        EXPECT_EQ(saved->currentFrame() + s.first, 10) << s.name;
        saved->executeCommand(CAVIView::ID_FAST_FORWARD);
        EXPECT_EQ(saved->currentFrame() + s.first, 16) << s.name;
    }
}

// Nobody is there to answer when the automatic download saves: whatever is already under the
// names (an earlier sequence, an earlier video, or only the files beside one) stays as it was, the
// save says so and writes nothing.
TEST_F(VideoSaveTest, AnAutomaticSaveWritesOverNothing)
{
    struct Case {
        const char* base;
        bool sequence;
        QStringList there;
    } cases[] = {{"rec", true, {"rec_00.bmp", "rec_11.bmp", "rec.cfg"}},
                 {"avi", false, {"avi.avi"}},
                 {"beside", false, {"beside.au2", "beside.CLR"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        for (const QString& name : c.there)
            writeAll(out(name), "earlier");
        const auto before = folderState(out(""));
        rec.clear();
        EXPECT_EQ(doc->AutoSaveVideoAndData(out(c.base), false, 0, 0, c.sequence, false), 3);
        EXPECT_EQ(rec.texts(), QStringList{QDir::toNativeSeparators(out(c.there.front())) +
                                           " is already there: the recording was not saved over it."});
        EXPECT_EQ(folderState(out("")), before);
    }
}

// A recording saved before its window was ever painted (the program minimised through an
// automatic download) asks the disk for the room its frames take, not for none.
TEST_F(VideoSaveTest, AWindowNotYetPaintedAsksTheDiskForItsFrames)
{
    fw::MainFrame hidden;
    fw::DocManager hiddenDocs{&hidden};
    addVideoTemplate<fw::ChildFrame>(hiddenDocs, &link, {"avi"}, writer);
    fw::Document* d = hiddenDocs.openDocumentFile(dir.file("clip.avi"));
    CAVIView* unpainted = d ? qobject_cast<CAVIView*>(d->views().value(0)) : nullptr;
    ASSERT_TRUE(unpainted && unpainted->hasSource());
    ASSERT_LT(unpainted->lastImageBytes(), 0);
    const int64_t bytes = int64_t(kFrames) * kWidth * kHeight + 212 + 4 * 256;
    EXPECT_EQ(unpainted->EstimateSaveSize(0, -1), bytes);
    link.freeKB = bytes / 1024;
    EXPECT_EQ(unpainted->GetDocument()->AutoSaveVideoAndData(out("unpainted"), false, 0, 0, false, false), 2);
    EXPECT_EQ(link.diskChecks.back(), bytes / 1024);
    EXPECT_FALSE(QFileInfo::exists(out("unpainted.avi")));
}

// Bitmaps saved under the video's own name in its folder write their record and data file where
// the video's own are (clip.avi and clip_*.bmp share clip.cfg and clip.au3): saved with skipped
// frames or a part of the video, the video would open again at a third of its rate, or with its
// notes dropped. Such a save is refused before anything is written; the whole video saved so
// writes what the video's own files hold, and another folder takes any save.
TEST_F(VideoSaveTest, ASaveOfOtherFramesOverTheVideosOwnCompanionsIsRefused)
{
    view->SetZeroFrame(10);
    const auto folder = [this] { return folderState(dir.file("")); };
    const auto before = folder();
    struct Case {
        QString path;
        SaveFormat type;
        bool range;
        int skip;
    } cases[] = {{dir.file("clip.bmp"), SaveFormat::Bitmaps, false, 2},
                 {dir.file("CLIP.tif"), SaveFormat::Tiffs, true, 0},
                 {dir.file("Clip.avi.avi"), SaveFormat::Avi, true, 0}};
    for (const Case& c : cases) {
        rec.clear();
        asker.choice = {};
        asker.choice.path = c.path;
        asker.choice.type = c.type;
        asker.choice.rangeFrames = c.range;
        asker.choice.rangeFrom = -5;
        asker.choice.rangeTo = 4;
        asker.choice.skipBox = c.skip > 0;
        asker.choice.skipCount = c.skip;
        EXPECT_FALSE(doc->DoSave());
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("The files saved with the video would replace those of the "
                                                          "current video. Select a different name.")})
            << c.path.toStdString();
        EXPECT_EQ(folder(), before) << c.path.toStdString();
    }
    for (const QString& path : {dir.file("clip.bmp"), out("clip.bmp")}) {
        rec.clear();
        asker.choice = {};
        asker.choice.path = path;
        asker.choice.type = SaveFormat::Bitmaps;
        asker.choice.rangeFrames = path == out("clip.bmp");
        asker.choice.rangeFrom = -5;
        asker.choice.rangeTo = 4;
        EXPECT_FALSE(doc->DoSave());
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.lastText().toStdString();
        CCfgFileInfo cfg;
        ASSERT_TRUE(ReadSequenceConfigFile(QString(path).replace(".bmp", ".cfg"), cfg)) << path.toStdString();
        EXPECT_EQ(cfg.ZeroFrame, asker.choice.rangeFrames ? 5 : 10) << path.toStdString();
    }
}

// A save that replaces a video replaces it whole: what the old video had beside it and this save
// does not write (its notes where frames are skipped, its data, its colour coefficients, and the
// other recorder's header that a record without exposure lets be read) goes with it. A file beside
// a name that held no video is left alone.
TEST_F(VideoSaveTest, ReplacingAVideoTakesItsOtherFilesAway)
{
    const auto put = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("old") == 3;
    };
    for (const char* name : {"old.avi", "old.au3", "old.AU2", "old.clr", "old.cih", "old.evt", "stray.au2"})
        ASSERT_TRUE(put(out(name)));
    choose("old.avi", SaveFormat::Avi);
    asker.choice.skipBox = true;
    asker.choice.skipCount = 2;
    EXPECT_FALSE(doc->DoSave());
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.lastText().toStdString();
    EXPECT_EQ(aviFrames(out("old.avi")), expected(0, kFrames - 1, 2));
    for (const char* name : {"old.au3", "old.AU2", "old.clr", "old.cih", "old.evt"})
        EXPECT_FALSE(QFileInfo::exists(out(name))) << name;
    EXPECT_TRUE(QFileInfo::exists(out("old.cfg")));
    choose("stray.avi", SaveFormat::Avi);
    EXPECT_FALSE(doc->DoSave());
    EXPECT_TRUE(QFileInfo::exists(out("stray.au2")));
}
