// Rules every product source keeps (all folders but tests/, bench/ and fuzz/): no std::function
// member with a default initialiser, whose default silently stands in for a collaborator nobody
// handed over, and no feature that only says it is missing.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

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
