// The libraries depend one way: platform, then the device libraries, the core, the
// subsystems, the shell application and the programs. The check reads every source file's quoted
// includes, maps both ends to their library by folder, and fails on an include that reaches a
// higher layer and on any cycle between libraries. Above the device libraries, only the program's
// wiring includes the emulators: product code reaches devices through the interfaces in platform/.
// The shell meets a subsystem's windows through the link interfaces; only the wiring includes a
// view's header (a header declaring a class that derives, at any depth, from fw::View).
#include "common/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Library {
    const char* folder;  // below the source root, with a trailing slash
    const char* name;
    int layer;
};

// Longest folder first, so shell/main/ wins over shell/.
const Library kLibraries[] = {
    {"core/", "core", 2},
    {"shell/main/", "tavro", 5},
    {"shell/", "shell", 4},
    {"platform/", "platform", 0},
    {"emulators/", "emulators", 1},
    {"timecard/zqcard/", "zqcard", 1},
    {"timecard/zq_int/", "zq_int", 1},
    {"timecard/nimbrel/", "nimbrel", 1},
    {"sorn/", "sorn", 1},
    {"video/", "video", 3},
    {"analysis/", "analysis", 3},
    {"camera/", "camera", 3},
    {"externaldata/", "externaldata", 3},
    {"kandro/", "kandro", 5},
    {"tools/", "tools", 5},
};

// The program's wiring: it alone makes the emulated devices (the bench) and throws their faults.
const char* const kWiring[] = {"shell/ProgramWiring.cpp", "shell/FaultSwitches.cpp"};

bool isWiring(const QString& relativePath)
{
    return std::any_of(std::begin(kWiring), std::end(kWiring),
                       [&](const char* file) { return relativePath == QLatin1String(file); });
}

const Library* libraryOf(const QString& relativePath)
{
    for (const Library& lib : kLibraries)
        if (relativePath.startsWith(QLatin1String(lib.folder)))
            return &lib;
    return nullptr;
}

struct Report {
    std::vector<std::string> upward;  // "file: include" reaching a higher layer
    std::vector<std::string> cycle;   // the libraries of one cycle, first repeated last
    std::vector<std::string> emulator;  // "file: include" of an emulator outside the wiring
    std::vector<std::string> view;      // "file: include" of a subsystem's view header from the shell
    // The recording side reaching into the video's playback window: "file: include" of a video view
    // header other than the view base a camera window derives from, or "file: CAVIView".
    std::vector<std::string> playback;
};

struct Source {
    QString relative;
    const Library* library;
    QString text;
};

std::vector<Source> readSources(const QString& root)
{
    std::vector<Source> sources;
    const QDir base(root);
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                     QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        const Library* library = libraryOf(relative);
        if (!library)
            continue;  // tests, benchmarks, fuzz targets and build folders sit above everything
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sources.push_back({relative, library, QString::fromUtf8(file.readAll())});
    }
    return sources;
}

// The subsystems' headers that declare a view: a class whose bases hold fw::View or another view.
std::set<QString> viewHeaders(const std::vector<Source>& sources)
{
    static const QRegularExpression declaration(QStringLiteral(R"(\bclass\s+(\w+)\s*(?:final\s*)?:([^{;]*)\{)"));
    std::map<QString, std::pair<QString, QStringList>> classes;  // name -> header, base names
    for (const Source& s : sources) {
        if (s.library->layer != 3 || !s.relative.endsWith(QLatin1String(".h")))
            continue;
        for (auto m = declaration.globalMatch(s.text); m.hasNext();) {
            const auto match = m.next();
            QStringList bases;
            for (QString base : match.captured(2).split(QLatin1Char(','))) {
                base.remove(QRegularExpression(QStringLiteral(R"(\b(public|protected|private|virtual)\b)")));
                bases << base.section(QLatin1Char('<'), 0, 0).trimmed();
            }
            classes[match.captured(1)] = {s.relative, bases};
        }
    }
    std::set<QString> views{QStringLiteral("fw::View")};
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto& [name, declared] : classes)
            if (!views.count(name) && std::any_of(declared.second.begin(), declared.second.end(),
                                                  [&](const QString& b) { return views.count(b) > 0; }))
                grown = views.insert(name).second;
    }
    std::set<QString> headers;
    for (const auto& [name, declared] : classes)
        if (views.count(name))
            headers.insert(declared.first);
    return headers;
}

void findCycle(const std::map<std::string, std::set<std::string>>& graph, std::vector<std::string>& out)
{
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<bool(const std::string&)> visit = [&](const std::string& node) {
        state[node] = 1;
        path.push_back(node);
        if (auto it = graph.find(node); it != graph.end())
            for (const std::string& next : it->second) {
                if (state[next] == 1) {
                    auto from = std::find(path.begin(), path.end(), next);
                    out.assign(from, path.end());
                    out.push_back(next);
                    return true;
                }
                if (state[next] == 0 && visit(next))
                    return true;
            }
        path.pop_back();
        state[node] = 2;
        return false;
    };
    for (const auto& [node, edges] : graph)
        if (state[node] == 0 && visit(node))
            return;
}

Report checkLayers(const QString& root)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    Report report;
    std::map<std::string, std::set<std::string>> graph;
    const std::vector<Source> sources = readSources(root);
    const std::set<QString> views = viewHeaders(sources);
    static const QRegularExpression playbackClass(QStringLiteral(R"(\bCAVIView\b)"));
    for (const Source& source : sources) {
        const QString& relative = source.relative;
        const Library* from = source.library;
        const bool camera = QLatin1String(from->name) == QLatin1String("camera");
        // A recording ends in a result the playback opens from: nothing of camera/ touches the window.
        if (camera && playbackClass.match(source.text).hasMatch())
            report.playback.push_back((relative + QStringLiteral(": CAVIView")).toStdString());
        for (auto m = include.globalMatch(source.text); m.hasNext();) {
            const QString target = m.next().captured(1);
            const Library* to = libraryOf(target);
            if (!to || to == from)
                continue;
            if (QLatin1String(to->name) == QLatin1String("emulators") && from->layer > 1 && !isWiring(relative))
                report.emulator.push_back((relative + QStringLiteral(": ") + target).toStdString());
            if (QLatin1String(from->name) == QLatin1String("shell") && views.count(target) && !isWiring(relative))
                report.view.push_back((relative + QStringLiteral(": ") + target).toStdString());
            if (camera && target.startsWith(QLatin1String("video/")) && views.count(target)
                && target != QLatin1String("video/PanZoomView.h"))
                report.playback.push_back((relative + QStringLiteral(": ") + target).toStdString());
            if (to->layer > from->layer)
                report.upward.push_back((relative + QStringLiteral(": ") + target).toStdString());
            graph[from->name].insert(to->name);
        }
    }
    findCycle(graph, report.cycle);
    return report;
}

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(Layering, TheSourceTreeDependsOneWay)
{
    const Report report = checkLayers(QStringLiteral(TAVRO_SOURCE_DIR));
    EXPECT_TRUE(report.upward.empty()) << "includes of a higher layer:\n" << [&] {
        std::string all;
        for (const std::string& s : report.upward)
            all += "  " + s + "\n";
        return all;
    }();
    EXPECT_TRUE(report.cycle.empty()) << "a cycle between libraries: " << [&] {
        std::string all;
        for (const std::string& s : report.cycle)
            all += s + " ";
        return all;
    }();
    EXPECT_TRUE(report.emulator.empty()) << "emulators included outside the program's wiring:\n" << [&] {
        std::string all;
        for (const std::string& s : report.emulator)
            all += "  " + s + "\n";
        return all;
    }();
    const std::vector<std::string>& views = report.view;
    EXPECT_TRUE(views.empty()) << "views included by the shell outside the program's wiring:\n" << [&] {
        std::string all;
        for (const std::string& s : views)
            all += "  " + s + "\n";
        return all;
    }();
    EXPECT_TRUE(report.playback.empty()) << "the recording side reaches into the playback window:\n" << [&] {
        std::string all;
        for (const std::string& s : report.playback)
            all += "  " + s + "\n";
        return all;
    }();
}

TEST(Layering, TheCheckFindsWhatItLooksFor)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;  // path, text
        size_t upward;
        bool cycle;
        size_t emulator = 0;
        size_t view = 0;
        size_t playback = 0;
    };
    const Case cases[] = {
        {"clean", {{"video/A.cpp", "#include \"core/FrameLink.h\"\n#include \"platform/x.h\"\n"},
                   {"shell/B.cpp", "#include \"video/A.h\"\n"}}, 0, false},
        {"subsystem includes the main frame", {{"video/A.cpp", "  #include \"shell/MainFrm.h\"\n"}}, 1, true},
        {"core includes a subsystem", {{"core/C.h", "#include \"video/AVIView.h\"\n"}}, 1, false},
        {"two subsystems include each other", {{"video/A.h", "#include \"analysis/B.h\"\n"},
                                               {"analysis/B.h", "#include \"video/A.h\"\n"}}, 0, true},
        {"tests and includes of system headers are not checked",
         {{"tests/video/t.cpp", "#include \"shell/MainFrm.h\"\n"}, {"video/A.cpp", "#include <shell/MainFrm.h>\n"}},
         0, false},
        {"product code includes an emulator; the wiring, device libraries and tests may",
         {{"camera/A.cpp", "#include \"emulators/camera/CameraHead.h\"\n"},
          {"shell/MainFrm.cpp", "#include \"video/AVIView.h\"\n#include \"emulators/daq/EmulatedBoard.h\"\n"},
          {"shell/ProgramWiring.cpp", "#include \"emulators/bench/EmulatedBench.h\"\n"},
          {"shell/FaultSwitches.cpp", "#include \"emulators/mount/EmuMount.h\"\n"},
          {"timecard/zqcard/Z.cpp", "#include \"emulators/timecard/ZqDriver.h\"\n"},
          {"tests/camera/t.cpp", "#include \"emulators/camera/CameraHead.h\"\n"}},
         0, false, 2},
        {"the shell includes a view, directly or through a base, only in the wiring",
         {{"video/PanZoomView.h", "class CPanZoomView : public fw::View {\n};\n"},
          {"video/AVIView.h", "#include \"video/PanZoomView.h\"\nclass CAVIView : public CPanZoomView,\n"
                              "                 public PlaybackViewLink {\n};\n"},
          {"camera/CameraView.h", "class CCameraView final : public fw::View, private Listener<int> {\n};\n"},
          {"video/MeldVideoDlg.h", "class CMeldVideo;\nclass CMeldVideoDlg : public QDialog {\n};\n"},
          {"shell/MainFrm.cpp", "#include \"video/AVIView.h\"\n#include \"video/MeldVideoDlg.h\"\n"},
          {"shell/XYPositionDlg.cpp", "#include \"camera/CameraView.h\"\n"},
          {"shell/ProgramWiring.cpp", "#include \"video/AVIView.h\"\n#include \"camera/CameraView.h\"\n"},
          {"shell/main/program.cpp", "#include \"video/PanZoomView.h\"\n"}},
         0, false, 0, 2},
        {"the recording side names the playback window or includes a video view but its base",
         {{"video/PanZoomView.h", "class CPanZoomView : public fw::View {\n};\n"},
          {"video/AVIView.h", "#include \"video/PanZoomView.h\"\nclass CAVIView : public CPanZoomView {\n};\n"},
          {"camera/CameraView.h", "#include \"video/PanZoomView.h\"\nclass CCameraView : public CPanZoomView {\n};\n"},
          {"camera/CameraViewMemory.cpp", "#include \"video/AVIView.h\"\n"},
          {"camera/AutoDownloadCycle.cpp", "auto* v = qobject_cast<CAVIView*>(camera.playbackView());\n"},
          {"analysis/VideoTrackingLink.cpp", "#include \"video/AVIView.h\"\nCAVIView* m_view;\n"},
          {"shell/MainFrm.cpp", "#include \"core/FrameLink.h\"\n"}},
         0, false, 0, 0, 2},
    };
    for (const Case& c : cases) {
        TestDir dir;
        for (const auto& [path, text] : c.files)
            write(dir.file(QString::fromLatin1(path)), text);
        // Every case's tree also has the main frame including the video, as ours does.
        if (!QFileInfo::exists(dir.file("shell/MainFrm.cpp")))
            write(dir.file("shell/MainFrm.cpp"), "#include \"video/AVIView.h\"\n");
        const Report report = checkLayers(dir.path());
        EXPECT_EQ(report.upward.size(), c.upward) << c.name;
        EXPECT_EQ(!report.cycle.empty(), c.cycle) << c.name;
        EXPECT_EQ(report.emulator.size(), c.emulator) << c.name;
        EXPECT_EQ(report.view.size(), c.view) << c.name;
        EXPECT_EQ(report.playback.size(), c.playback) << c.name;
    }
}
