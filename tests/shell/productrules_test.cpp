// Rules every product source keeps (all folders but tests/, bench/ and fuzz/): no std::function
// member with a default initialiser or one its constructor fills in, whose default silently stands
// in for a collaborator nobody handed over, no feature that only says it is missing, and no opening
// parked on the frame for the new window to read back.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Line {
    QString file;  // relative to the source root
    int number;
    QString text;
};

// Every line of the product's C++ sources and form files.
std::vector<Line> productLines(const QString& root)
{
    static const QStringList skipped = {"tests/", "bench/", "fuzz/", "build", "."};
    std::vector<Line> lines;
    QDirIterator it(root, {"*.h", "*.hpp", "*.cpp", "*.cc", "*.c", "*.ui"}, QDir::Files, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        if (std::any_of(skipped.begin(), skipped.end(), [&](const QString& s) { return relative.startsWith(s); }))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int n = 0;
        while (!f.atEnd())
            lines.push_back({relative, ++n, QString::fromUtf8(f.readLine()).trimmed()});
    }
    return lines;
}

// A declaration that starts its line and gives a std::function a value: a member with a default
// (a parameter's default is left alone: its line ends the parameter or closes the list).
bool defaultedFunctionMember(const QString& line)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^((static|inline|mutable)\s+)*std::function<.*>\s+\w+\s*(=|\{))"));
    if (!declaration.match(line).hasMatch())
        return false;
    QString code = line.section(QStringLiteral("//"), 0, 0).trimmed();
    return !code.endsWith(QLatin1Char(',')) && code.count(QLatin1Char(')')) <= code.count(QLatin1Char('('));
}

// Whole files, by path relative to the root, of the product's C++ sources.
std::map<QString, QString> productFiles(const QString& root)
{
    std::map<QString, QString> files;
    for (const Line& l : productLines(root))
        if (!l.file.endsWith(QLatin1String(".ui")))
            files[l.file] += l.text + QLatin1Char('\n');
    return files;
}

// The index just past the bracket that closes the one at open, or -1.
qsizetype closing(const QString& text, qsizetype open)
{
    const QChar in = text[open], out = in == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('}');
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == in)
            ++depth;
        else if (text[i] == out && --depth == 0)
            return i + 1;
    }
    return -1;
}

// A class's key: its folder at the top with its name, as two programs may each have a class of a name.
QString classKey(const QString& path, const QString& name)
{
    return path.section(QLatin1Char('/'), 0, 0) + QLatin1Char(':') + name;
}

// For each class, the names of its std::function members (also through a `using X = std::function`).
std::map<QString, std::set<QString>> functionMembers(const std::map<QString, QString>& files)
{
    static const QRegularExpression alias(QStringLiteral(R"(\busing\s+(\w+)\s*=\s*std::function<)"));
    static const QRegularExpression classHead(QStringLiteral(R"(\b(?:class|struct)\s+(\w+)[^;{()]*\{)"));
    QStringList types{QStringLiteral("std::function<.*>")};
    for (const auto& [path, text] : files)
        for (auto m = alias.globalMatch(text); m.hasNext();)
            types << QStringLiteral("(?:\\w+::)*") + m.next().captured(1);
    const QRegularExpression member(QStringLiteral(R"(^\s*(?:%1)\s+(\w+)\s*(;|=|\{))").arg(types.join(QLatin1Char('|'))),
                                    QRegularExpression::MultilineOption);
    std::map<QString, std::set<QString>> members;
    for (const auto& [path, text] : files) {
        if (!path.endsWith(QLatin1String(".h")))
            continue;
        for (auto m = classHead.globalMatch(text); m.hasNext();) {
            const auto head = m.next();
            const qsizetype end = closing(text, head.capturedEnd() - 1);
            const QString body = text.mid(head.capturedEnd(), end < 0 ? -1 : end - head.capturedEnd());
            for (auto f = member.globalMatch(body); f.hasNext();)
                members[classKey(path, head.captured(1))].insert(f.next().captured(1));
        }
    }
    return members;
}

// Constructors that give one of their class's std::function members a value of their own: an
// assignment in the body, or a lambda in the initialiser list. Handing over a parameter is fine.
std::vector<Line> filledInConstructors(const std::map<QString, QString>& files)
{
    static const QRegularExpression constructor(QStringLiteral(R"((?<![~\w])(\w+)::\1\s*\()"));
    const std::map<QString, std::set<QString>> members = functionMembers(files);
    std::vector<Line> found;
    for (const auto& [path, text] : files) {
        if (!path.endsWith(QLatin1String(".cpp")))
            continue;
        for (auto m = constructor.globalMatch(text); m.hasNext();) {
            const auto c = m.next();
            const auto names = members.find(classKey(path, c.captured(1)));
            if (names == members.end())
                continue;
            const qsizetype afterParameters = closing(text, c.capturedEnd() - 1);
            if (afterParameters < 0)
                continue;
            // The body opens at the first brace outside parentheses that does not follow a name
            // (a member's braced initialiser does); a declaration ends first at a semicolon.
            qsizetype body = -1;
            for (qsizetype i = afterParameters, depth = 0; i < text.size() && body < 0; ++i) {
                const QChar ch = text[i];
                if (ch == QLatin1Char(';') && depth == 0)
                    break;
                if (ch == QLatin1Char('('))
                    ++depth;
                else if (ch == QLatin1Char(')'))
                    --depth;
                else if (ch == QLatin1Char('{') && depth == 0) {
                    if (i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_')))
                        i = closing(text, i) - 1;
                    else
                        body = i;
                }
            }
            if (body < 0)
                continue;
            const QString initialisers = text.mid(afterParameters, body - afterParameters);
            const QString statements = text.mid(body, closing(text, body) - body);
            for (const QString& name : names->second) {
                const QRegularExpression assigned(QStringLiteral(R"(^\s*(this->)?%1\s*=(?!=))").arg(name),
                                                  QRegularExpression::MultilineOption);
                const QRegularExpression lambda(QStringLiteral(R"(\b%1\s*[({]\s*\[)").arg(name));
                const auto hit = assigned.match(statements);
                if (hit.hasMatch() || lambda.match(initialisers).hasMatch()) {
                    const qsizetype at = hit.hasMatch() ? body + hit.capturedStart() : afterParameters;
                    found.push_back({path, int(text.left(at).count(QLatin1Char('\n'))) + 1,
                                     c.captured(1) + QStringLiteral("::") + name});
                }
            }
        }
    }
    return found;
}

std::string report(const std::vector<Line>& found)
{
    std::string out;
    for (const Line& l : found)
        out += QStringLiteral("%1:%2: %3\n").arg(l.file).arg(l.number).arg(l.text).toStdString();
    return out;
}

} // namespace

TEST(ProductRules, TheCheckSeesWhatItLooksFor)
{
    for (const char* member : {"std::function<bool()> ready = [] { return false; };",
                               "std::function<void(int)> told{};", "static std::function<void()> hook = nullptr;",
                               "std::function<PlayPanelLink*()> page = [] {"})
        EXPECT_TRUE(defaultedFunctionMember(QString::fromLatin1(member))) << member;
    for (const char* other : {"std::function<void()> ended;", "std::function<int()> f = {}, int g = 0);",
                              "std::function<std::unique_ptr<Output>()> output = openSystemOutput,",
                              "if (const std::function<int64_t(int64_t)> ticks = source())",
                              "using Hook = std::function<void()>;"})
        EXPECT_FALSE(defaultedFunctionMember(QString::fromLatin1(other))) << other;
}

TEST(ProductRules, TheConstructorCheckSeesWhatItLooksFor)
{
    struct Case {
        const char* name;
        const char* cpp;
        bool found;
    };
    const char* header = "using Chooser = std::function<QString(int)>;\n"
                         "class CDlg : public QDialog {\npublic:\n    CDlg(Chooser choose, QWidget* parent);\n"
                         "    std::function<QColor(const QColor&)> chooseColour;\n    Chooser chooseFile;\n"
                         "    void OnBrowse();\nprivate:\n    int m_count{0};\n};\n"
                         "class COther {\n    COther();\n};\n";
    const Case cases[] = {
        {"assigned in the body", "CDlg::CDlg(Chooser choose, QWidget* parent) : QDialog(parent)\n{\n"
                                 "    chooseColour = [this](const QColor& c) { return c; };\n}\n", true},
        {"through an alias, after a braced initialiser",
         "CDlg::CDlg(Chooser, QWidget* parent) : QDialog(parent), m_count{1}\n{\n    this->chooseFile = Pick;\n}\n",
         true},
        {"a lambda in the initialiser list",
         "CDlg::CDlg(Chooser choose, QWidget* parent)\n    : QDialog(parent), chooseFile([](int) { return QString(); })\n{\n}\n",
         true},
        {"handed over through the constructor",
         "CDlg::CDlg(Chooser choose, QWidget* parent)\n    : QDialog(parent), chooseFile(std::move(choose))\n{\n"
         "    if (chooseFile == nullptr)\n        return;\n}\n", false},
        {"assigned by a member function", "void CDlg::OnBrowse()\n{\n    chooseFile = {};\n}\n", false},
        {"a name of another class's constructor", "COther::COther()\n{\n    int chooseFile = 0;\n    chooseFile = 1;\n}\n",
         false},
    };
    for (const Case& c : cases) {
        const std::map<QString, QString> files{{QStringLiteral("video/Dlg.h"), QString::fromLatin1(header)},
                                               {QStringLiteral("video/Dlg.cpp"), QString::fromLatin1(c.cpp)}};
        EXPECT_EQ(filledInConstructors(files).size(), c.found ? 1u : 0u) << c.name;
    }
}

TEST(ProductRules, NoFunctionMemberFilledInByItsConstructor)
{
    const std::vector<Line> found = filledInConstructors(productFiles(QStringLiteral(TAVRO_SOURCE_DIR)));
    EXPECT_TRUE(found.empty()) << "std::function members given a default by their constructor:\n" << report(found);
}

TEST(ProductRules, NoFunctionMemberWithADefaultAndNoMissingFeature)
{
    const std::vector<Line> lines = productLines(QStringLiteral(TAVRO_SOURCE_DIR));
    ASSERT_GT(lines.size(), 10000u) << "the sources were not found under " << TAVRO_SOURCE_DIR;
    std::vector<Line> defaulted, missing;
    for (const Line& l : lines) {
        if (defaultedFunctionMember(l.text))
            defaulted.push_back(l);
        if (l.text.contains(QLatin1String("not available in this version"), Qt::CaseInsensitive))
            missing.push_back(l);
    }
    EXPECT_TRUE(defaulted.empty()) << "std::function members with a default:\n" << report(defaulted);
    EXPECT_TRUE(missing.empty()) << "features that say they are missing:\n" << report(missing);
}

// A new window is handed what it opens before its first update; none reads it back from the frame.
TEST(ProductRules, NoOpeningParkedOnTheFrame)
{
    const std::vector<Line> lines = productLines(QStringLiteral(TAVRO_SOURCE_DIR));
    ASSERT_GT(lines.size(), 10000u) << "the sources were not found under " << TAVRO_SOURCE_DIR;
    std::vector<Line> parked;
    for (const Line& l : lines)
        for (const char* name : {"cameraBeingOpened", "m_openingCamera", "m_openingPosition"})
            if (l.text.contains(QLatin1String(name)))
                parked.push_back(l);
    EXPECT_TRUE(parked.empty()) << "openings parked on the frame:\n" << report(parked);
}

namespace {

// The check caught exactly the sample lines numbered `expected`, and finds nothing in the product.
void expectRuleHolds(const std::vector<Line>& caught, const std::vector<int>& expected,
                     std::vector<Line> (*check)(const std::vector<Line>&), const char* what)
{
    std::vector<int> at;
    for (const Line& l : caught)
        at.push_back(l.number);
    EXPECT_EQ(at, expected) << "the check sees what it looks for, and only that";
    const std::vector<Line> lines = productLines(QStringLiteral(TAVRO_SOURCE_DIR));
    ASSERT_GT(lines.size(), 10000u) << "the sources were not found under " << TAVRO_SOURCE_DIR;
    const std::vector<Line> found = check(lines);
    EXPECT_TRUE(found.empty()) << what << ":\n" << report(found);
}

// The camera's model is its recorder: the recording side names no camera window, the window
// hands out no device, and the old roads between them stay gone.
std::vector<Line> windowReachedFromTheModel(const std::vector<Line>& lines)
{
    static const QRegularExpression modelFile(
        QStringLiteral(R"(^camera/(RecordingSession|RecordingEnd|CameraRecorder\w*|CameraChain|CameraPlaybackLink)\.(h|cpp)$)"));
    static const QRegularExpression window(QStringLiteral(R"(\bCCameraView\b|"camera/CameraView\.h")"));
    static const QRegularExpression deviceAccessor(QStringLiteral(R"(\bCCameraAbstract\s*\*\s*camera\s*\(\s*\)\s*const)"));
    std::vector<Line> found;
    for (const Line& l : lines) {
        bool bad = false;
        for (const char* gone : {"CameraWindowOf", "cameraWindow()", "CameraRecorderHost", "RecorderSettings",
                                 "friend class CCameraPlaybackLink"})
            bad = bad || l.text.contains(QLatin1String(gone));
        bad = bad || (modelFile.match(l.file).hasMatch() && window.match(l.text).hasMatch());
        bad = bad || (l.file == QLatin1String("camera/CameraView.h") && deviceAccessor.match(l.text).hasMatch());
        if (bad)
            found.push_back(l);
    }
    return found;
}

} // namespace

TEST(ProductRules, TheCamerasModelReachesNoWindow)
{
    const std::vector<Line> caught = windowReachedFromTheModel({
        {"camera/RecordingSession.cpp", 1, "#include \"camera/CameraView.h\""},
        {"camera/CameraRecorderMemory.cpp", 2, "CCameraView* m_view = nullptr;"},
        {"camera/CameraPlaybackLink.h", 3, "class CCameraView;"},
        {"camera/RecordPanel.cpp", 4, "return CameraWindowOf(m_session.camera(0));"},
        {"camera/CameraView.h", 5, "CCameraAbstract* camera() const { return m_recorder->device(); }"},
        {"camera/CameraView.h", 6, "friend class CCameraPlaybackLink;"},
        {"camera/AutoDownloadPanel.cpp", 7, "#include \"camera/CameraView.h\""},
        {"camera/CameraView.h", 8, "CCameraRecorder* recorder() const { return m_recorder; }"},
        {"camera/RecordingSession.cpp", 9, "CCameraRecorder* first = recorder(0);"},
    });
    expectRuleHolds(caught, {1, 2, 3, 4, 5, 6}, windowReachedFromTheModel, "the camera's model reaching its window");
}

namespace {

// A camera's settings are written by its recorder's operations only: no writable road to them,
// no window that stands for the camera, and nobody emits the recorder's signals for it.
std::vector<Line> settingsWrittenAroundTheRecorder(const std::vector<Line>& lines)
{
    static const QRegularExpression writable(
        QStringLiteral(R"((?<!const )\b(CameraSettings|CameraDefaults)\s*&\s*\w+\s*\(\s*\)\s*(\{|;|override))"));
    static const QRegularExpression windowAsCamera(QStringLiteral(R"(\bpublic\s+(CameraViewLink|RecordingCamera)\b)"));
    static const QRegularExpression othersSignal(QStringLiteral(R"(\bemit\s+[\w:]+\s*->)"));
    std::vector<Line> found;
    for (const Line& l : lines)
        if (writable.match(l.text).hasMatch() || othersSignal.match(l.text).hasMatch() ||
            (l.file == QLatin1String("camera/CameraView.h") && windowAsCamera.match(l.text).hasMatch()))
            found.push_back(l);
    return found;
}

} // namespace

TEST(ProductRules, OnlyTheRecorderWritesACamerasSettings)
{
    const std::vector<Line> caught = settingsWrittenAroundTheRecorder({
        {"camera/CameraRecorder.h", 1, "CameraSettings& settings() { return m_settings; }"},
        {"camera/CameraView.h", 2, "CameraSettings& cfg();"},
        {"camera/CameraView.h", 3, "CameraDefaults& downloadSettings() { return cfg().defaults; }"},
        {"camera/CameraView.h", 4, "                    public CameraViewLink,"},
        {"camera/RecordPanel.cpp", 5, "    emit recorder->settingsChanged();"},
        {"camera/CameraRecorder.h", 6, "const CameraSettings& settings() const { return m_settings; }"},
        {"camera/CameraView.h", 7, "const CameraSettings& cfg() const;"},
        {"camera/CameraRecorder.h", 8, "    void refit() override { emit settingsChanged(); }"},
        {"camera/CameraRecorder.h", 9, "class CCameraRecorder : public QObject, public RecordingCamera,"},
        {"camera/CameraRecorderSettings.cpp", 10, "    CameraSettings& s = m_settings;"},
    });
    expectRuleHolds(caught, {1, 2, 3, 4, 5}, settingsWrittenAroundTheRecorder,
                    "a camera's settings written around its recorder");
}

namespace {

// A save dialog of its own, outside the shared chooser (platform/widgets/FileDialogs), which gives a
// name typed without extension the default one; the video's save dialog checks its names itself.
std::vector<Line> saveDialogsOfTheirOwn(const std::vector<Line>& lines)
{
    static const QStringList allowed = {QStringLiteral("platform/widgets/FileDialogs.cpp"),
                                        QStringLiteral("video/SaveVideoDlg.cpp")};
    std::vector<Line> found;
    for (const Line& l : lines)
        if ((l.text.contains(QLatin1String("getSaveFileName")) || l.text.contains(QLatin1String("AcceptSave")))
            && !allowed.contains(l.file))
            found.push_back(l);
    return found;
}

} // namespace

TEST(ProductRules, EverySaveDialogIsTheSharedChooser)
{
    const std::vector<Line> caught = saveDialogsOfTheirOwn({
        {"analysis/AnalysisView.cpp", 1, "return QFileDialog::getSaveFileName(parent, title, suggested, filter);"},
        {"video/MeldVideoDlg.cpp", 2, "dialog.setAcceptMode(QFileDialog::AcceptSave);"},
        {"platform/widgets/FileDialogs.cpp", 3, "dialog->setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);"},
        {"video/SaveVideoDlg.cpp", 4, "d->setAcceptMode(QFileDialog::AcceptSave);"},
        {"analysis/AnalysisView.cpp", 5, "return ChooseFileWithDialog(QApplication::activeWindow(), request);"},
    });
    expectRuleHolds(caught, {1, 2}, saveDialogsOfTheirOwn, "save dialogs outside the shared chooser");
}
