// Every message the program gives the user is asserted, word for word, by some test. The sweep reads
// the product sources: what they hand the prompt service or a status line, and every literal that
// reads as a sentence (the error texts functions return for a caller to show). A message counts as
// reached when its text stands in a test source, a %1 of QString::arg standing for anything and split
// literals joined, or when a test names the constant the text is kept under. A new message fails the
// sweep until a test reaches it or it joins the short list of exceptions below.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>


#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The folders whose code the user meets (the emulated devices, tools and benches are not the product).
const char* const kProductFolders[] = {"platform", "core",   "video",  "analysis", "camera",
                                       "externaldata", "shell", "kandro", "sorn", "timecard"};

// Messages no test reaches, each with why; a text here that a test comes to reach, or that no code
// says any longer, must leave. Written as the program shows them.
struct Exception {
    const char* text;
    const char* reason;
};
const char* const kDevice = "a failure the emulated devices and this machine do not give";
const char* const kGuard = "a guard no path of the program reaches";
const char* const kModule = "said when an optional module or library is missing; the suite builds them all";
const char* const kFixed = "a dialog's fixed text or a list entry, not a message";
const Exception kExceptions[] = {
    {"Cannot save the workbook to %1: %2", kDevice},
    {"The frame could not be written to %1.", kDevice},
    {"Error verifying BROC capability of camera.", kDevice},
    {"Error querying current BROC setting.", kDevice},
    {"Error requesting maximum frames setting from camera.", kDevice},
    {"Error setting BROC frames for camera.", kDevice},
    {"Error setting maximum frames for camera.", kDevice},
    {"Error requesting total frames from camera.", kDevice},
    {"Error setting origin for the sensor.", kDevice},
    {"Error setting resolution for the sensor.", kDevice},
    {"Error querying camera for current record rate.", kDevice},
    {"Error querying camera for active area origin.", kDevice},
    {"Error querying camera for current resolution.", kDevice},
    {"Error querying camera for image settings.", kDevice},
    {"Error: Camera not initialized, please initialize first.", kDevice},
    {"Unable to free last capture buffer.  No captures found.", kDevice},
    {"Unable to free capture buffers.  No captures found.", kDevice},
    {"Error reading from camera head.", kDevice},
    {"The data board gave fewer scans than it counted.", kDevice},
    {"The sound output device does not play 16-bit mono sound.", kDevice},
    {"Error writing to COM port.", kDevice},
    {"Error emptying read queue.", kDevice},
    {"Error setting time", kDevice},
    {"Error setting Year!", kDevice},
    {"Error resetting card!", kDevice},
    {"Error resetting Receiver!", kDevice},
    {"        Packet Not available\n\n            Please try again.", kDevice},
    {"Error initializing camera.", kDevice},
    {"Failed to load config file.", kDevice},
    {"The file could not be read.", kDevice},
    {"Could not start print job.", kDevice},
    {"The .xls file is damaged or of a kind that cannot be read (FreeXL error %1).", kDevice},
    {"Cannot save the workbook: out of memory.", kDevice},
    {"Cannot save the workbook to %1: the file cannot be replaced.", kDevice},
    {"The password could not be made safe to keep.", kDevice},
    {"The password could not be stored in %1.", kDevice},
    {"Could not open AVI stream to save to file.", kDevice},
    {"Its first image cannot be read.", kDevice},
    {"Failed to Get LUT params", kGuard},
    {"Generic Message", kGuard},
    {"Error: Unknown camera type encountered when creating AVI.", kGuard},
    {"The file cannot be opened (missing, or not readable).", kGuard},
    {"Failed to create frame.", kGuard},
    {"The file cannot be read as a video.", kGuard},
    {"No sound can be played. ", kModule},
    {"Nothing can be printed. ", kModule},
    {"The library %1 has no %2.", kModule},
    {"Data graphs are not part of this program.", kModule},
    {"Kandro camera program\nSorn 3.0 (powered by Tavro)\nVersion 3.0, 2026\n\nFor support, write to "
     "Brevan support or visit our web site.", kFixed},
    {"For technical help, contact Brevan support by e-mail or on the web.", kFixed},
    {"No Time Sync.", kFixed},
    {"GPS/IRIG Time Sync.", kFixed},
    {"NOTE: Pass phrases are CASE-SENSITIVE and limited to 64 characters.", kFixed},
    {"The frames of this video cannot be read for tracking.", kGuard},
    {"Graphs cannot be drawn. ", kModule},
    {"No analysis for this video.", kFixed},
    {"First Camera in Chain is slaved.", kFixed},
    {"This creates a duplicate graph window. Use the Configure button to modify the graph appearance.", kFixed},
    {"Data lengths don't match", kGuard},
    {"You may adjust the Year only.", kFixed},
    {"The camera is currently in playback mode.\nConnecting to the camera will overwrite the current "
     "recording in memory.\nDo you wish to continue?", kGuard},
    {"Empty recording, nothing to save.", kDevice},
    {"Invalid save range.", kGuard},
    {"Could not read source AVI.", kGuard},
};

struct Literal {
    qsizetype begin, end;  // of the source's literals joined by adjacency, quotes included
    QString text;          // their contents joined, escapes as written
    bool raw;
};

// One source: its comments blanked, its literals listed, and a copy with their contents blanked too,
// so brackets and names are found in the code alone.
struct Lexed {
    QString code;
    std::vector<Literal> literals;
};

Lexed lex(const QString& text)
{
    Lexed out;
    QString code = text;
    const qsizetype n = text.size();
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (code[i] != QLatin1Char('\n'))
                code[i] = QLatin1Char(' ');
    };
    static const QRegularExpression charLiteral(QStringLiteral(R"('(\\[^'\n]{1,8}|[^'\\\n])')"));
    static const QRegularExpression rawOpen(QStringLiteral(R"(R"([^(\s]{0,16})\()"));
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (text.mid(i, 2) == QLatin1String("//")) {
            const qsizetype e = text.indexOf(QLatin1Char('\n'), i);
            blank(i, e < 0 ? n : e);
            i = e < 0 ? n : e;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = text.indexOf(QLatin1String("*/"), i + 2);
            blank(i, e < 0 ? n : e + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('\'')) {
            const auto m = charLiteral.match(text, i, QRegularExpression::NormalMatch,
                                             QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch() && !(i > 0 && text[i - 1].isLetterOrNumber())) {
                blank(i + 1, m.capturedEnd() - 1);
                i = m.capturedEnd();
            } else {
                ++i;
            }
        } else if (c == QLatin1Char('R') && i + 1 < n && text[i + 1] == QLatin1Char('"')
                   && !(i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_'))
                        && text[i - 1] != QLatin1Char('8') && text[i - 1] != QLatin1Char('L')
                        && text[i - 1] != QLatin1Char('u') && text[i - 1] != QLatin1Char('U'))) {
            const auto m = rawOpen.match(text, i, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
            const QString close = QLatin1Char(')') + m.captured(1) + QLatin1Char('"');
            const qsizetype e = m.hasMatch() ? text.indexOf(close, m.capturedEnd()) : -1;
            if (e < 0) {
                ++i;
                continue;
            }
            out.literals.push_back({i, e + close.size(), text.mid(m.capturedEnd(), e - m.capturedEnd()), true});
            blank(i + 2, e + close.size() - 1);
            i = e + close.size();
        } else if (c == QLatin1Char('"')) {
            // This literal and any that follow it with only blanks (or comments) between.
            Literal lit{i, i, QString(), false};
            qsizetype j = i;
            while (j < n && text[j] == QLatin1Char('"')) {
                qsizetype k = j + 1;
                while (k < n && text[k] != QLatin1Char('"') && text[k] != QLatin1Char('\n'))
                    k += text[k] == QLatin1Char('\\') ? 2 : 1;
                lit.text += text.mid(j + 1, k - j - 1);
                blank(j + 1, k);
                lit.end = j = std::min(k + 1, n);
                for (;;) {
                    while (j < n && text[j].isSpace())
                        ++j;
                    if (text.mid(j, 2) == QLatin1String("//")) {
                        const qsizetype e = text.indexOf(QLatin1Char('\n'), j);
                        blank(j, e < 0 ? n : e);
                        j = e < 0 ? n : e;
                    } else {
                        break;
                    }
                }
            }
            out.literals.push_back(lit);
            i = lit.end;
        } else {
            ++i;
        }
    }
    out.code = code;
    return out;
}

// The index of the bracket closing the one at open, or of the first comma at its own depth when
// firstOnly; -1 when the text ends first.
qsizetype argumentEnd(const QString& code, qsizetype open, bool firstOnly)
{
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            if (--depth == 0)
                return i;
        } else if (c == QLatin1Char(',') && depth == 1 && firstOnly)
            return i;
    }
    return -1;
}

struct Message {
    QString text;      // as written, with a %N or %_ where the shown text has a value
    QString place;     // file:line
    QString constant;  // the name the text is kept under, if any
};

bool hasWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return word.match(text).hasMatch();
}

// A literal that reads as a sentence to the user: a capital first, three words at least, a full
// stop, question or exclamation mark last (an ellipsis ends a menu entry or a progress line); or
// one that starts as an error does.
bool readsAsSentence(const QString& text)
{
    QString t = text;
    while (t.endsWith(QLatin1String("\\n")) || t.endsWith(QLatin1Char(' ')))
        t.chop(t.endsWith(QLatin1Char(' ')) ? 1 : 2);
    static const QRegularExpression sentence(QStringLiteral(R"(^(%\d|[A-Z])\S*\s+\S+\s+\S.*[^.][.?!]$)"));
    // An error is a message however it ends.
    static const QRegularExpression error(QStringLiteral(R"(^(Error|Unable|Failed|Cannot|Could not|Couldn't|Invalid)\b.*\s\S)"));
    return sentence.match(t).hasMatch() || (error.match(t).hasMatch() && !t.endsWith(QLatin1String("..")));
}

// The calls around each literal, outermost first: where its bracket opens and the name before it
// (empty for a bracket that only groups).
std::vector<std::vector<std::pair<qsizetype, QString>>> enclosingCalls(const Lexed& lexed)
{
    std::vector<std::vector<std::pair<qsizetype, QString>>> out;
    std::vector<std::pair<qsizetype, QString>> stack;
    const QString& code = lexed.code;
    qsizetype at = 0;
    for (const Literal& lit : lexed.literals) {
        for (; at < lit.begin; ++at) {
            if (code[at] == QLatin1Char('(')) {
                qsizetype e = at;
                while (e > 0 && code[e - 1].isSpace())
                    --e;
                qsizetype b = e;
                while (b > 0 && (code[b - 1].isLetterOrNumber() || code[b - 1] == QLatin1Char('_')))
                    --b;
                stack.emplace_back(at, code.mid(b, e - b));
            } else if (code[at] == QLatin1Char(')') && !stack.empty()) {
                stack.pop_back();
            } else if (code[at] == QLatin1Char(';')) {
                stack.clear();
            }
        }
        out.push_back(stack);
    }
    return out;
}

std::vector<Message> messagesOf(const QString& relative, const QString& text)
{
    const Lexed lexed = lex(text);
    const QString& code = lexed.code;
    const auto calls = enclosingCalls(lexed);
    auto lineOf = [&](qsizetype at) {
        return relative + QLatin1Char(':') + QString::number(code.left(at).count(QLatin1Char('\n')) + 1);
    };
    static const QSet<QString> wrappers = {QString(),           QStringLiteral("QStringLiteral"),
                                           QStringLiteral("QLatin1String"), QStringLiteral("QString"),
                                           QStringLiteral("fromLatin1"),    QStringLiteral("fromUtf8"),
                                           QStringLiteral("tr")};
    std::vector<Message> found;
    std::set<qsizetype> taken;  // literals already part of a message

    // What is handed to the prompt service or a status line: the first argument, whatever its form.
    // Its literals are joined with %_ where a value goes between them; a literal handed to another
    // call inside it is such a value, and each branch of a choice is a message of its own.
    static const QRegularExpression sink(QStringLiteral(
        R"(\bprompt\(\)\s*\.\s*(show|message|info|warn|error|askYesNo|askYesNoCancel|askOkCancel)\s*\(|\b(setStatusText|SetStatusText|showMessage)\s*\()"));
    static const QRegularExpression glue(QStringLiteral(R"(\b(QStringLiteral|QLatin1String|QString::fromLatin1|QString|tr)\b|[\s+()])"));
    for (auto m = sink.globalMatch(code); m.hasNext();) {
        const qsizetype open = m.next().capturedEnd() - 1;
        const qsizetype end = argumentEnd(code, open, true), callEnd = argumentEnd(code, open, false);
        if (end < 0)
            continue;
        // The caption and the rest of the call are no message of their own.
        for (const Literal& lit : lexed.literals)
            if (lit.begin > end && lit.end <= callEnd)
                taken.insert(lit.begin);
        std::vector<Message> branches{{QString(), lineOf(open), QString()}};
        qsizetype last = -1;
        for (size_t k = 0; k < lexed.literals.size(); ++k) {
            const Literal& lit = lexed.literals[k];
            if (lit.begin < open || lit.end > end || lit.raw)
                continue;
            taken.insert(lit.begin);
            if (std::any_of(calls[k].begin(), calls[k].end(),
                            [&](const auto& call) { return call.first > open && !wrappers.contains(call.second); }))
                continue;
            if (last >= 0) {
                const QString between = code.mid(last, lit.begin - last).remove(glue);
                if (between.contains(QLatin1Char('?')) || between.contains(QLatin1Char(':')))
                    branches.push_back({QString(), lineOf(lit.begin), QString()});
                else if (!between.isEmpty())
                    branches.back().text += QLatin1String("%_");
            }
            branches.back().text += lit.text;
            last = lit.end;
        }
        for (const Message& b : branches)
            if (hasWords(b.text))
                found.push_back(b);
    }

    // Sentences anywhere else: the texts functions return or keep for a caller to show. Lines that
    // log, and the labels and help texts of controls, are not messages.
    static const QRegularExpression logs(QStringLiteral(R"(\bq(Debug|Info|Warning|Critical|Fatal)\b)"));
    static const QSet<QString> controls = {
        QStringLiteral("setToolTip"),   QStringLiteral("setWhatsThis"), QStringLiteral("setStatusTip"),
        QStringLiteral("QCheckBox"),    QStringLiteral("QRadioButton"), QStringLiteral("QGroupBox"),
        QStringLiteral("QPushButton"),  QStringLiteral("addItem"),      QStringLiteral("addItems"),
        QStringLiteral("radios")};
    static const QRegularExpression constant(QStringLiteral(
        R"((\w+)\s*(\[\s*\])?\s*=\s*(QStringLiteral|QLatin1String|QString::fromLatin1|QString|tr)?\s*\(?\s*$)"));
    for (size_t k = 0; k < lexed.literals.size(); ++k) {
        const Literal& lit = lexed.literals[k];
        if (lit.raw || taken.count(lit.begin) || !readsAsSentence(lit.text))
            continue;
        const qsizetype lineStart = code.lastIndexOf(QLatin1Char('\n'), lit.begin) + 1;
        if (logs.match(code.mid(lineStart, lit.begin - lineStart)).hasMatch()
            || std::any_of(calls[k].begin(), calls[k].end(), [](const auto& call) { return controls.contains(call.second); }))
            continue;
        const qsizetype statement = std::max({code.lastIndexOf(QLatin1Char(';'), lit.begin),
                                              code.lastIndexOf(QLatin1Char('{'), lit.begin),
                                              code.lastIndexOf(QLatin1Char('}'), lit.begin)});
        const auto named = constant.match(code.mid(statement + 1, lit.begin - statement - 1).simplified());
        // Only a constant's name (kName) is the text's own; a variable's is not.
        const QString name = named.hasMatch() ? named.captured(1) : QString();
        static const QRegularExpression constantName(QStringLiteral("^k[A-Z]"));
        found.push_back({lit.text, lineOf(lit.begin), constantName.match(name).hasMatch() ? name : QString()});
    }
    return found;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::vector<std::pair<QString, QString>> sourcesUnder(const QString& root, const QStringList& folders)
{
    std::vector<std::pair<QString, QString>> sources;  // relative path, text
    const QDir base(root);
    for (const QString& folder : folders) {
        QDirIterator it(base.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            sources.emplace_back(base.relativeFilePath(path), readText(path));
        }
    }
    return sources;
}

// A literal's text as shown: its line breaks, tabs and quotes as the characters.
QString unescaped(QString text)
{
    return text.replace(QLatin1String("\\n"), QLatin1String("\n"))
        .replace(QLatin1String("\\r"), QLatin1String("\r"))
        .replace(QLatin1String("\\t"), QLatin1String("\t"))
        .replace(QLatin1String("\\\""), QLatin1String("\""));
}

// What the tests hold: every literal, and every name their code uses.
struct TestTexts {
    std::vector<QString> literals;
    std::set<QString> names;
};

TestTexts testTexts(const std::vector<std::pair<QString, QString>>& tests)
{
    TestTexts out;
    static const QRegularExpression name(QStringLiteral(R"(\b[A-Za-z_]\w*\b)"));
    for (const auto& [path, text] : tests) {
        if (path.endsWith(QLatin1String("/messagesreached_test.cpp")))
            continue;  // the sweep's own list and fixture say every text
        const Lexed lexed = lex(text);
        for (const Literal& lit : lexed.literals)
            out.literals.push_back(unescaped(lit.text));
        for (auto m = name.globalMatch(lexed.code); m.hasNext();)
            out.names.insert(m.next().captured());
    }
    return out;
}

// Whether a test holds the message: one literal holding it whole (a placeholder matching anything,
// the test's own %1 included), or, for a text the test builds in pieces, each worded piece.
bool reached(const Message& message, const TestTexts& tests)
{
    if (!message.constant.isEmpty() && tests.names.count(message.constant))
        return true;
    static const QRegularExpression placeholder(QStringLiteral(R"(%(\d{1,2}|_))"));
    const QStringList pieces = unescaped(message.text).split(placeholder);
    QStringList escaped;
    for (const QString& piece : pieces)
        escaped << QRegularExpression::escape(piece);
    const QString pattern = escaped.join(QStringLiteral(".*"));
    // Whole words: a test's text may hold the message inside a longer one it composes.
    const QRegularExpression whole(QStringLiteral("(?<![A-Za-z])") + pattern + QStringLiteral("(?![A-Za-z])"),
                                   QRegularExpression::DotMatchesEverythingOption);
    for (const QString& lit : tests.literals)
        if (lit.contains(pieces.front()) && whole.match(lit).hasMatch())
            return true;
    if (pieces.size() < 2)
        return false;
    for (const QString& piece : pieces) {
        if (!hasWords(piece))
            continue;
        if (std::none_of(tests.literals.begin(), tests.literals.end(),
                         [&](const QString& lit) { return lit.contains(piece); }))
            return false;
    }
    return true;
}

struct Sweep {
    std::vector<Message> unreached;     // neither reached nor excepted
    std::vector<QString> staleExceptions;  // excepted, yet reached or said nowhere
    size_t messages = 0;
};

Sweep sweep(const std::vector<std::pair<QString, QString>>& product,
            const std::vector<std::pair<QString, QString>>& tests, const std::vector<Exception>& exceptions)
{
    const TestTexts said = testTexts(tests);
    Sweep out;
    std::map<QString, bool> excepted;  // text -> still needed
    for (const Exception& e : exceptions)
        excepted[QString::fromUtf8(e.text)] = false;
    for (const auto& [path, text] : product)
        for (const Message& m : messagesOf(path, text)) {
            ++out.messages;
            const bool isReached = reached(m, said);
            if (auto it = excepted.find(unescaped(m.text)); it != excepted.end())
                it->second = it->second || !isReached;
            else if (!isReached)
                out.unreached.push_back(m);
        }
    for (const auto& [text, needed] : excepted)
        if (!needed)
            out.staleExceptions.push_back(text);
    return out;
}

std::vector<std::pair<QString, QString>> files(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [path, text] : list)
        out.emplace_back(QString::fromUtf8(path), QString::fromUtf8(text));
    return out;
}

} // namespace

TEST(Messages, EveryMessageOfTheProgramIsAssertedByATest)
{
    QStringList folders;
    for (const char* f : kProductFolders)
        folders << QString::fromLatin1(f);
    const QString root = QStringLiteral(TAVRO_SOURCE_DIR);
    const Sweep result = sweep(sourcesUnder(root, folders), sourcesUnder(root, {QStringLiteral("tests")}),
                               std::vector<Exception>(std::begin(kExceptions), std::end(kExceptions)));
    EXPECT_GT(result.messages, 300u) << "the sweep no longer finds the program's messages";
    RecordProperty("messages", int(result.messages));
    std::string unreached;
    for (const Message& m : result.unreached)
        unreached += "  " + m.place.toStdString() + ": " + m.text.toStdString() + "\n";
    EXPECT_TRUE(result.unreached.empty()) << result.unreached.size() << " messages no test asserts:\n" << unreached;
    std::string stale;
    for (const QString& t : result.staleExceptions)
        stale += "  " + t.toStdString() + "\n";
    EXPECT_TRUE(result.staleExceptions.empty()) << "exceptions a test now reaches or no code says:\n" << stale;
}

TEST(Messages, TheSweepFindsWhatItLooksFor)
{
    const auto product = files({
        {"video/A.cpp",
         "void f() {\n"
         "    fw::prompt().error(QStringLiteral(\"Could not save %1.\\n%2\").arg(p, e), QStringLiteral(\"Caption\"));\n"
         "    fw::prompt().info(QStringLiteral(\"Template set to \") + name + QStringLiteral(\".\"));\n"
         "    m_frame->setStatusText(QStringLiteral(\"Loading Video\"));\n"
         "    fw::prompt().message(QStringLiteral(\"The first half \"\n"
         "                                        \"and the second.\"));\n"
         "    qWarning() << \"A log line is no message.\";\n"
         "    // \"A comment is no message either.\"\n"
         "    fw::prompt().show(text, QStringLiteral(\"Invalid Entry\"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);\n"
         "    return QStringLiteral(\"The file cannot be read as a video.\");\n"
         "    fw::prompt().warn(unavailable(QStringLiteral(\"analog data files\")));\n"
         "    fw::prompt().show(ranged ? QStringLiteral(\"Enter a number from %1 to %2.\").arg(a).arg(b)\n"
         "                             : QStringLiteral(\"Enter a number.\"), {});\n"
         "    setError(QStringLiteral(\"Error setting time\"));\n"
         "}\n"},
        {"video/B.h",
         "inline const QString kNoData = QStringLiteral(\"No data are loaded here.\");\n"
         "static constexpr const char* kMissing = \"Nobody says this one at all.\";\n"
         "const char* label = \"Record rate (fps):\";\n"},
    });
    const auto tests = files({{"tests/t.cpp",
                               "EXPECT_EQ(p.text, QString(\"Could not save %1.\\n%2\").arg(path, \"denied\"));\n"
                               "EXPECT_EQ(a, \"Template set to \" + n + \".\");\n"
                               "EXPECT_EQ(s, \"Loading Video\");\n"
                               "EXPECT_EQ(s, \"The first half and the \" \"second.\");\n"
                               "EXPECT_EQ(t, B::kNoData);\n"
                               "EXPECT_EQ(t, \"Enter a number from 1 to 9.\");\n"
                               "EXPECT_EQ(t, \"Enter a number.\");\n"
                               "// The file cannot be read as a video.\n"}});
    const Sweep result = sweep(product, tests, {{"Nobody says this one at all.", "fixture"},
                                                {"Loading Video", "fixture"},
                                                {"Gone from the code.", "fixture"}});
    EXPECT_EQ(result.messages, 10u);
    ASSERT_EQ(result.unreached.size(), 2u);
    EXPECT_EQ(result.unreached[0].text, "The file cannot be read as a video.");
    EXPECT_EQ(result.unreached[0].place, "video/A.cpp:10");
    EXPECT_EQ(result.unreached[1].text, "Error setting time");
    EXPECT_EQ(result.staleExceptions, (std::vector<QString>{"Gone from the code.", "Loading Video"}));
}
