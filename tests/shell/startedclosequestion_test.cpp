// Every way a window holding the user's changes can close asks the same question before they go,
// in the program as it ships: the window's X, File Close, Close All, Exit, and the closes the
// program itself makes (a spreadsheet analysis that follows its video out, a camera's playback
// closed with its camera or by the next Record). Cancel keeps the document and the change, Yes
// saves it where the next open reads it, No drops it; nothing unchanged asks, and nothing changed
// goes without the question.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisView.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/TrackFile.h"
#include "analysis/VideoSheet.h"
#include "analysis/VideoTrackingLink.h"
#include "camera/StartedCameraProgram.h"
#include "externaldata/analog/DataSheet.h"
#include "platform/workbook/Workbook.h"
#include "video/BinaryDataFile.h"
#include "video/NotesData.h"
#include "video/NotesDataSection.h"
#include "video/NotesFormView.h"
#include "video/NotesRules.h"
#include "common/VideoSaveSupport.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <ostream>
#include <sstream>

namespace {

enum class Kind { VideoNotes, Tracking, Analysis, DataSheet, PlaybackNotes };
enum class Way { WindowX, FileClose, CloseAll, Exit, VideoClosed, CameraClosed, NextRecord };

struct Case {
    Kind kind;
    Way way;
    bool changed;
    fw::Answer answer;  // to the question, when it comes
};

const char* name(Kind k)
{
    switch (k) {
    case Kind::VideoNotes: return "VideoNotes";
    case Kind::Tracking: return "Tracking";
    case Kind::Analysis: return "Analysis";
    case Kind::DataSheet: return "DataSheet";
    case Kind::PlaybackNotes: return "PlaybackNotes";
    }
    return "";
}

const char* name(Way w)
{
    switch (w) {
    case Way::WindowX: return "WindowX";
    case Way::FileClose: return "FileClose";
    case Way::CloseAll: return "CloseAll";
    case Way::Exit: return "Exit";
    case Way::VideoClosed: return "VideoClosed";
    case Way::CameraClosed: return "CameraClosed";
    case Way::NextRecord: return "NextRecord";
    }
    return "";
}

const char* name(fw::Answer a)
{
    return a == fw::Answer::Yes ? "Yes" : a == fw::Answer::No ? "No" : "Cancel";
}

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << name(c.kind) << '_' << name(c.way) << '_' << (c.changed ? name(c.answer) : "Unchanged");
}

// Each kind with the ways it can close: changed and answered Cancel, Yes, No; and unchanged.
std::vector<Case> allCases()
{
    const std::pair<Kind, std::vector<Way>> kinds[] = {
        {Kind::VideoNotes, {Way::WindowX, Way::FileClose, Way::CloseAll, Way::Exit}},
        {Kind::Tracking, {Way::WindowX, Way::FileClose, Way::CloseAll, Way::Exit}},
        {Kind::Analysis, {Way::WindowX, Way::CloseAll, Way::Exit, Way::VideoClosed}},
        {Kind::DataSheet, {Way::WindowX, Way::CloseAll, Way::Exit}},
        {Kind::PlaybackNotes, {Way::WindowX, Way::CloseAll, Way::Exit, Way::CameraClosed, Way::NextRecord}},
    };
    std::vector<Case> out;
    for (const auto& [kind, ways] : kinds)
        for (Way way : ways) {
            for (fw::Answer a : {fw::Answer::Cancel, fw::Answer::Yes, fw::Answer::No})
                out.push_back({kind, way, true, a});
            out.push_back({kind, way, false, fw::Answer::No});
        }
    return out;
}

// The program with its board camera, sample.avi and its data beside it; the ways a change is made
// and read back.
class CloseQuestionProgram : public StartedCameraProgram {
protected:
    CloseQuestionProgram() { cameras = "board"; }

    void SetUp() override
    {
        StartedCameraProgram::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), dir.file("sample.avi")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
        // A saved recording's playback closes without the memory's own question, as the automatic
        // download holds it.
        frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 0);
    }

    CAVIView* openVideo()
    {
        fw::Document* doc = app->OpenDocumentFile(dir.file("sample.avi"));
        settle();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    void activate(fw::View* view) { frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow()); }
    static void closeWindowOf(fw::View* view) { view->parentFrame()->subWindow()->close(); }
    // Closes that come from the event loop have run, and the windows they let go are gone.
    static void drain()
    {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void typeGlobalNote(CAVIView* video)
    {
        video->ShowNotesWindow();
        settle();
        ASSERT_TRUE(video->notesWindow());
        QTest::keyClicks(video->notesWindow()->edit(kGlobalPane), kTyped);
    }
    // The global note the video's data file beside path holds, as the next open reads it.
    static QString savedGlobalNote(const QString& path)
    {
        CNotesData notes;
        NotesDataSection section(notes);
        BinaryDataFile file(nullptr);
        file.addSection(&section);
        if (!file.LoadBinaryDataFile(path))
            return {};
        return notes.GetGlobalNote();
    }
    static bool typeIntoSheet(QTableView* table)
    {
        return table->model()->setData(table->model()->index(30, 6), kTyped);
    }
    static QString savedCell(const QString& path)
    {
        wb::Workbook book;
        return book.load(path) ? book.sheet(0)->cell(QStringLiteral("G31")).toText() : QString();
    }

    static constexpr const char* kTyped = "typed by the user";
};

class StartedCloseQuestionTest : public CloseQuestionProgram, public ::testing::WithParamInterface<Case> {
protected:
    // ---- each kind: its window and document, the change, and what Yes wrote ----
    void prepare(const Case& c);
    QString question() const;
    bool changePresent();
    QString savedChange() const;

    void close(Way way);

    QPointer<CAVIView> video;
    QPointer<fw::View> window;   // the kind's own window's view
    QPointer<fw::Document> doc;  // the document whose change is asked about
    QPointer<CCameraView> camera;
    QString savedPath;           // where Yes saves
    ChoiceAsker againAsker;
    CFeaturePoint point{555, 3955, CFeaturePoint::kByHand};
};

void StartedCloseQuestionTest::prepare(const Case& c)
{
    switch (c.kind) {
    case Kind::VideoNotes: {
        video = openVideo();
        ASSERT_TRUE(video && video->hasSource());
        window = video;
        doc = video->document();
        savedPath = dir.file("sample.au3");
        if (c.changed)
            typeGlobalNote(video);
        break;
    }
    case Kind::Tracking: {
        video = openVideo();
        ASSERT_TRUE(video && video->hasSource());
        auto* link = dynamic_cast<VideoTrackingLink*>(video->trackingLink());
        ASSERT_TRUE(link);
        link->switchAnalysisOn();
        auto* tracking = link->document();
        ASSERT_TRUE(tracking);
        savedPath = dir.file("sample.strack");
        link->chooseFile = [this](const FileRequest&) { return savedPath; };
        window = video;
        doc = tracking;
        ASSERT_FALSE(tracking->isModified());
        if (c.changed) {
            CFeatureRegion region;
            region.left = 40, region.top = 380, region.right = 71, region.bottom = 411, region.kind = 2;
            region.state = CFeaturePoint::kByHand;
            tracking->SetPointAndRegion(0, 0, true, point, true, region);
            ASSERT_TRUE(tracking->isModified());
        }
        break;
    }
    case Kind::Analysis: {
        video = openVideo();
        ASSERT_TRUE(video && video->hasSource());
        auto* panel = qobject_cast<CSpreadsheetAnalysisPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAnalysis));
        ASSERT_TRUE(panel);
        panel->OnNew();
        settle();
        CAnalysisView* sheet = VideoSheet::of(video)->analysisView();
        ASSERT_TRUE(sheet);
        window = sheet;
        doc = sheet->document();
        savedPath = dir.file("analysis.xlsx");
        sheet->chooseSavePath = [this](const QString&) { return savedPath; };
        // Saved once as it was made: the document is as its file holds it.
        ASSERT_TRUE(sheet->SaveSpreadsheetAs());
        ASSERT_TRUE(QFile::remove(savedPath));
        ASSERT_FALSE(doc->isModified());
        if (c.changed)
            ASSERT_TRUE(typeIntoSheet(sheet->table()));
        break;
    }
    case Kind::DataSheet: {
        video = openVideo();
        ASSERT_TRUE(video && video->channelData());
        CTavroDataView* sheet = OpenDataSheetForVideo(*frame, *video);
        ASSERT_TRUE(sheet);
        settle();
        window = sheet;
        doc = sheet->document();
        savedPath = dir.file("sheet.xlsx");
        sheet->chooseSavePath = [this](const QString&) { return savedPath; };
        if (c.changed)
            ASSERT_TRUE(typeIntoSheet(sheet->table()));
        break;
    }
    case Kind::PlaybackNotes: {
        camera = open(0);
        ASSERT_TRUE(camera);
        // A short recording of small frames: saved twice in a moment.
        camera->SetImageSize(256, 128);
        camera->FitWindowToImage(true);
        camera->recorder()->device()->SetMaxFrames(10);
        makeActive(camera);
        recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        ASSERT_TRUE(waitUntil([&] { return camera->isRecording(); })) << rec.texts().join('|').toStdString();
        recordControl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
        ASSERT_TRUE(waitUntil([&] { return !camera->isRecording() && camera->playbackView(); }));
        video = qobject_cast<CAVIView*>(camera->playbackView());
        ASSERT_TRUE(video && video->hasSource());
        // The recording is on disk: its own question has nothing left to ask.
        saveAsAvi(video, dir.file("recording.avi"));
        ASSERT_TRUE(video->videoWasSaved());
        window = video;
        doc = video->document();
        // Yes saves the recording again, with its notes.
        againAsker.choice.path = dir.file("again.avi");
        againAsker.choice.type = SaveFormat::Avi;
        video->GetDocument()->setSaveAsker(&againAsker);
        savedPath = dir.file("again.au3");
        if (c.changed)
            typeGlobalNote(video);
        break;
    }
    }
    settle();
    rec.clear();
}

QString StartedCloseQuestionTest::question() const
{
    switch (GetParam().kind) {
    case Kind::VideoNotes:
    case Kind::PlaybackNotes: return QStringLiteral("Save notes before closing?");
    case Kind::Tracking: return QStringLiteral("The tracking of sample.avi has changed.\nSave it to a track file?");
    case Kind::Analysis: return QStringLiteral("Save analysis before closing?");
    case Kind::DataSheet: return QStringLiteral("Save data before closing?");
    }
    return {};
}

bool StartedCloseQuestionTest::changePresent()
{
    switch (GetParam().kind) {
    case Kind::VideoNotes:
    case Kind::PlaybackNotes:
        if (video)
            video->StoreNotesEdits();
        return video && video->notes().GetGlobalNote() == QLatin1String(kTyped);
    case Kind::Tracking: {
        CFeaturePoint p;
        const auto* tracking = qobject_cast<const CAnalysisBasicDoc*>(doc.data());
        return tracking && tracking->isModified() && tracking->GetPoint(0, 0, p) && p.x == point.x && p.y == point.y;
    }
    case Kind::Analysis:
    case Kind::DataSheet: {
        auto* book = qobject_cast<wb::WorkbookDocument*>(doc.data());
        return book && book->workbook().activeSheet()->cell(QStringLiteral("G31")).toText() == QLatin1String(kTyped);
    }
    }
    return false;
}

QString StartedCloseQuestionTest::savedChange() const
{
    if (!QFileInfo::exists(savedPath))
        return {};
    switch (GetParam().kind) {
    case Kind::VideoNotes:
    case Kind::PlaybackNotes: return savedGlobalNote(savedPath);
    case Kind::Tracking: {
        trackfile::Sets sets;
        if (trackfile::Load(savedPath, sets) != trackfile::ReadResult::Read)
            return {};
        const CFeaturePoint p = sets.points.GetAt(0, 0);
        return QStringLiteral("%1,%2").arg(p.x).arg(p.y);
    }
    case Kind::Analysis:
    case Kind::DataSheet: return savedCell(savedPath);
    }
    return {};
}

void StartedCloseQuestionTest::close(Way way)
{
    switch (way) {
    case Way::WindowX: closeWindowOf(window); break;
    case Way::FileClose:
        activate(video);
        frame->commandAction(ids::ID_FILE_CLOSE)->trigger();
        break;
    case Way::CloseAll: frame->commandAction(ids::ID_CLOSE_ALL)->trigger(); break;
    case Way::Exit: frame->commandAction(ids::ID_APP_EXIT)->trigger(); break;
    case Way::VideoClosed: closeWindowOf(video); break;
    case Way::CameraClosed: closeWindowOf(camera); break;
    case Way::NextRecord:
        makeActive(camera);
        recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        break;
    }
    drain();
}

} // namespace

TEST_P(StartedCloseQuestionTest, AsksBeforeTheChangeGoesAndDoesAsAnswered)
{
    const Case c = GetParam();
    prepare(c);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(doc);
    ASSERT_EQ(changePresent(), c.changed);

    rec.script(c.answer);
    close(c.way);

    // A data sheet asks whenever "Prompt Before Close" is on (as it is from the start), changed or not.
    const bool asks = c.changed || c.kind == Kind::DataSheet;
    ASSERT_EQ(rec.texts().join('|').toStdString(), asks ? question().toStdString() : std::string());
    if (asks) {
        EXPECT_EQ(rec.calls()[0].caption, QStringLiteral("Tavro"));
        EXPECT_EQ(rec.calls()[0].buttons, fw::Prompt::Buttons::YesNoCancel);
    }
    if (asks && c.answer == fw::Answer::Cancel) {
        EXPECT_TRUE(doc && !doc->isClosing()) << "Cancel keeps the document";
        EXPECT_EQ(changePresent(), c.changed) << "and what was changed in it";
        // What wanted it gone does not go ahead either.
        EXPECT_TRUE(frame->isVisible());
        if (c.way == Way::CameraClosed || c.way == Way::NextRecord)
            EXPECT_TRUE(camera && !camera->isRecording());
    } else {
        EXPECT_FALSE(doc) << "closed";
    }
    const bool saved = asks && c.answer == fw::Answer::Yes;
    const QString expected = !saved || !c.changed ? QString()
                             : c.kind == Kind::Tracking ? QStringLiteral("%1,%2").arg(point.x).arg(point.y)
                                                        : QString::fromLatin1(kTyped);
    EXPECT_EQ(savedChange(), expected);
    if (saved)
        EXPECT_TRUE(QFileInfo::exists(savedPath));
    else
        EXPECT_FALSE(QFileInfo::exists(savedPath)) << "nothing written without a Yes";
}

INSTANTIATE_TEST_SUITE_P(EveryKindAndWay, StartedCloseQuestionTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::ostringstream os;
                             os << info.param;
                             return os.str();
                         });

namespace {

// Close All and Exit with a camera open beside a video with a typed note, its data sheet and its
// analysis, each changed: every question comes before anything goes. Cancel at any of them keeps
// every window, the camera, its recording and its playback; answered to go, everything goes once,
// each question asked once.
enum class CameraState { Live, Recording, UnsavedPlayback };
enum class Ending { CancelAt, AllYes, AllNo };

struct EveryCase {
    CameraState camera;
    Way way;
    Ending ending;
    int cancelAt = -1;  // the question answered Cancel (No where there is no Cancel)
};

const QString kNotes = QStringLiteral("Save notes before closing?");
const QString kData = QStringLiteral("Save data before closing?");
const QString kAnalysis = QStringLiteral("Save analysis before closing?");
const QString kLoss =
    QStringLiteral("Closing the camera will result in loss of the last recording(s). Do you wish to continue?");
const QString kStopRecording =
    QStringLiteral("Recording is currently in progress.\nDo you want to stop the recording and exit the application?");
const QString kCloseAllRecording = QStringLiteral("Cannot close all windows while recording.");

// Every question the way asks, in no particular order; none when it refuses.
QStringList questionsOf(CameraState camera, Way way)
{
    const QStringList documents = {kNotes, kData, kAnalysis};
    switch (camera) {
    case CameraState::Live: return documents;
    case CameraState::UnsavedPlayback: return QStringList{kLoss} + documents;
    // Exit's stop question stands for the recording's loss: nothing else asks about it.
    case CameraState::Recording: return way == Way::Exit ? QStringList{kStopRecording} + documents : QStringList{};
    }
    return {};
}

std::vector<EveryCase> everyCase()
{
    std::vector<EveryCase> out;
    for (CameraState camera : {CameraState::Live, CameraState::Recording, CameraState::UnsavedPlayback})
        for (Way way : {Way::CloseAll, Way::Exit}) {
            const int asked = int(questionsOf(camera, way).size());
            if (asked == 0) {
                out.push_back({camera, way, Ending::CancelAt, -1});
                continue;
            }
            for (int i = 0; i < asked; ++i)
                out.push_back({camera, way, Ending::CancelAt, i});
            out.push_back({camera, way, Ending::AllYes});
            out.push_back({camera, way, Ending::AllNo});
        }
    return out;
}

std::string nameOf(const EveryCase& c)
{
    const char* camera = c.camera == CameraState::Live ? "Live" : c.camera == CameraState::Recording ? "Recording" : "UnsavedPlayback";
    std::string out = std::string(camera) + '_' + name(c.way) + '_';
    switch (c.ending) {
    case Ending::CancelAt: return out + (c.cancelAt < 0 ? std::string("Refused") : "CancelAt" + std::to_string(c.cancelAt));
    case Ending::AllYes: return out + "AllYes";
    case Ending::AllNo: return out + "AllNo";
    }
    return out;
}

// Answers by the question's text: Cancel (or No) at one, going on at every other.
class AnsweringPrompt : public fw::RecordingPrompt {
public:
    QString cancelAt;
    fw::Answer toGo = fw::Answer::Yes;  // to the questions that offer Cancel

protected:
    fw::Answer present(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                       int defaultButton) override
    {
        const bool stop = text == cancelAt;
        if (buttons == Buttons::YesNoCancel)
            script(stop ? fw::Answer::Cancel : toGo);
        else if (buttons == Buttons::YesNo)
            script(stop ? fw::Answer::No : fw::Answer::Yes);
        return fw::RecordingPrompt::present(text, caption, buttons, icon, defaultButton);
    }
};

class StartedCloseEverythingTest : public CloseQuestionProgram, public ::testing::WithParamInterface<EveryCase> {
protected:
    void SetUp() override
    {
        CloseQuestionProgram::SetUp();
        frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 1);
    }
};

} // namespace

TEST_P(StartedCloseEverythingTest, AsksEveryQuestionBeforeAnythingGoes)
{
    const EveryCase c = GetParam();
    // The video, its note typed, its data sheet and its analysis each with a typed cell.
    QPointer<CAVIView> video = openVideo();
    ASSERT_TRUE(video && video->channelData());
    typeGlobalNote(video);
    QPointer<CTavroDataView> sheet = OpenDataSheetForVideo(*frame, *video);
    ASSERT_TRUE(sheet);
    settle();
    sheet->chooseSavePath = [this](const QString&) { return dir.file("sheet.xlsx"); };
    ASSERT_TRUE(typeIntoSheet(sheet->table()));
    activate(video);
    auto* panel = qobject_cast<CSpreadsheetAnalysisPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAnalysis));
    ASSERT_TRUE(panel);
    panel->OnNew();
    settle();
    QPointer<CAnalysisView> analysis = VideoSheet::of(video)->analysisView();
    ASSERT_TRUE(analysis);
    analysis->chooseSavePath = [this](const QString&) { return dir.file("analysis.xlsx"); };
    ASSERT_TRUE(typeIntoSheet(analysis->table()));

    // The camera: live, recording, or with the playback of a recording no save wrote out.
    QPointer<CCameraView> camera = open(0);
    ASSERT_TRUE(camera);
    camera->SetImageSize(256, 128);
    camera->FitWindowToImage(true);
    camera->recorder()->device()->SetMaxFrames(10);
    QPointer<fw::View> playback;
    if (c.camera == CameraState::UnsavedPlayback) {
        playback = recordAndTrigger(camera);
        ASSERT_TRUE(playback);
    } else if (c.camera == CameraState::Recording) {
        makeActive(camera);
        recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        ASSERT_TRUE(waitUntil([&] { return camera->isRecording(); }));
    }
    settle();
    const QList<QPointer<fw::Document>> documents = {video->document(), sheet->document(), analysis->document(),
                                                     camera->document()};

    const QStringList questions = questionsOf(c.camera, c.way);
    AnsweringPrompt boxes;
    fw::ScopedPrompt scoped(boxes);
    if (c.ending == Ending::CancelAt && c.cancelAt >= 0)
        boxes.cancelAt = questions[c.cancelAt];
    boxes.toGo = c.ending == Ending::AllNo ? fw::Answer::No : fw::Answer::Yes;
    frame->commandAction(c.way == Way::Exit ? ids::ID_APP_EXIT : ids::ID_CLOSE_ALL)->trigger();
    drain();

    QStringList asked = boxes.texts();
    const QString said = asked.join('|');
    if (questions.isEmpty()) {
        EXPECT_EQ(said, kCloseAllRecording);
    } else {
        for (const QString& text : asked)
            EXPECT_TRUE(questions.contains(text)) << "not a question of this close: " << text.toStdString();
        EXPECT_EQ(asked.removeDuplicates(), 0) << "each asked once: " << said.toStdString();
    }
    if (c.ending == Ending::CancelAt) {
        if (c.cancelAt >= 0)
            EXPECT_TRUE(asked.contains(boxes.cancelAt)) << said.toStdString();
        for (const QPointer<fw::Document>& d : documents)
            EXPECT_TRUE(d && !d->isClosing()) << "Cancel keeps every document: " << said.toStdString();
        EXPECT_TRUE(video && sheet && analysis && camera);
        EXPECT_TRUE(camera && !camera->parentFrame()->isClosed() && camera->parentFrame()->subWindow()->isVisible());
        if (c.camera == CameraState::UnsavedPlayback)
            EXPECT_TRUE(playback && !playback->parentFrame()->isClosed()) << "and the camera's playback";
        // The recording goes on, even past a Yes to its own stop question: it ends only with the close.
        if (c.camera == CameraState::Recording)
            EXPECT_TRUE(camera && camera->isRecording());
        EXPECT_TRUE(frame->isVisible());
        if (video)
            video->StoreNotesEdits();
        EXPECT_TRUE(video && video->notes().GetGlobalNote() == QLatin1String(kTyped)) << "and the change";
    } else {
        EXPECT_EQ(asked.size(), questions.size()) << said.toStdString();
        for (const QPointer<fw::Document>& d : documents)
            EXPECT_FALSE(d) << "everything goes: " << said.toStdString();
        EXPECT_FALSE(camera);
        EXPECT_FALSE(playback);
        EXPECT_EQ(frame->childFrames().size(), 0);
        EXPECT_EQ(QFileInfo::exists(dir.file("sheet.xlsx")), c.ending == Ending::AllYes);
        EXPECT_EQ(QFileInfo::exists(dir.file("analysis.xlsx")), c.ending == Ending::AllYes);
        EXPECT_EQ(savedGlobalNote(dir.file("sample.au3")) == QLatin1String(kTyped), c.ending == Ending::AllYes);
    }
}

INSTANTIATE_TEST_SUITE_P(CameraBesideChangedDocuments, StartedCloseEverythingTest, ::testing::ValuesIn(everyCase()),
                         [](const ::testing::TestParamInfo<EveryCase>& info) { return nameOf(info.param); });
