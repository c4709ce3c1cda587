/*
 * Builds, on first use, a fixed list of camera models, each with a table of rate rows (rate,
 * width, height, a constant 1 and three flags) ended by a row of rate 0, and turns rows into
 * control codes and codes back into rates. Shared row lists are cut by rate with upTo and joined
 * with join, then registered by name in Models::add. ModelRateTable hands out a pointer into that
 * static table, and ControlCodes walks such a table up to its end row. Each row becomes a code and
 * a size.
 */
#include "camera/scopira/ScopiraModels.h"

#include <map>

namespace scopira {

namespace {

// Sets spare[0] to 1 for every real row; the end row that add appends is value-initialised, so its
// rate and all its spare entries are 0.
RateRecord row(int rate, int width, int height, int f1 = 0, int f2 = 0, int f3 = 0)
{
    RateRecord r;
    r.rate_fps = rate;
    r.width = width;
    r.height = height;
    r.spare[0] = 1;
    r.spare[1] = f1;
    r.spare[2] = f2;
    r.spare[3] = f3;
    return r;
}

using Table = std::vector<RateRecord>;

// Keeps row order. For example, upTo(series, 500) gives the 60, 125, 250 and 500 rows, and drops
// the 1000 row and every row above it.
Table upTo(const Table& rows, int rate)
{
    Table out;
    for (const RateRecord& r : rows)
        if (r.rate_fps <= rate)
            out.push_back(r);
    return out;
}

// Takes a by value, so the caller's table stays as it was.
Table join(Table a, const Table& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Models {
    std::vector<QString> names;
    std::map<QString, Table> tables;

    // The appended RateRecord{} has rate 0, which is where ControlCodes and other readers of
    // ModelRateTable stop. A repeated name would add a second entry to names but replace the
    // earlier table.
    void add(const char* name, Table t)
    {
        t.push_back(RateRecord{});
        names.push_back(QString::fromLatin1(name));
        tables[names.back()] = std::move(t);
    }

    Models()
    {
        // The series take their rows up to the rate in their name.
        const Table series = {row(60, 480, 420), row(125, 480, 420), row(250, 480, 420), row(500, 320, 280),
                              row(1000, 240, 210), row(2000, 160, 140), row(4000, 160, 68, 0, 1), row(8000, 60, 68)};
        // The models named by rate: full size and 240 x 210 at each of the low rates.
        const Table low = {row(60, 480, 420),  row(60, 240, 210, 1),  row(125, 480, 420), row(125, 240, 210, 1),
                           row(250, 480, 420), row(250, 240, 210, 1), row(500, 320, 280), row(500, 240, 210, 1)};
        // No row of low is above 500, so this keeps all eight rows.
        const Table low500 = upTo(low, 500);
        const Table s4000 = {row(1000, 240, 210), row(2000, 160, 140), row(4000, 160, 68, 0, 1), row(4000, 100, 98)};
        const Table s8000 = join(s4000, {row(8000, 60, 68), row(8000, 160, 30, 0, 1)});
        const Table s1000 = {row(1000, 320, 156, 0, 1)};
        const Table s2000 = {row(1000, 240, 210), row(2000, 240, 92, 0, 1)};
        const Table sc4000 = {row(1000, 240, 210), row(2000, 240, 92, 0, 1), row(2000, 160, 140),
                              row(4000, 160, 68, 0, 1)};
        const Table demo = {row(1000, 240, 210),         row(2000, 160, 140),        row(4000, 160, 68, 0, 1),
                            row(1000, 320, 156, 0, 1),   row(2000, 240, 92, 0, 1),   row(4000, 100, 98),
                            row(8000, 60, 68),           row(8000, 160, 30, 0, 1)};
        const Table scdemo = {row(1000, 240, 210), row(1000, 320, 156, 0, 1), row(2000, 240, 92, 0, 1)};
        const Table m8000 = {row(500, 480, 184, 0, 0, 1), row(1000, 240, 210),        row(1000, 416, 120, 0, 0, 1),
                             row(2000, 160, 140),         row(2000, 304, 72, 0, 0, 1), row(4000, 216, 48, 0, 0, 1),
                             row(4000, 160, 68, 0, 1),    row(4000, 100, 98),          row(8000, 60, 68),
                             row(8000, 160, 30, 0, 1)};

        add("SR250M", upTo(series, 250));
        add("HR250M", upTo(series, 250));
        add("HR500M", upTo(series, 500));
        add("HR1000M", upTo(series, 1000));
        add("HR2000M", upTo(series, 2000));
        add("HR4000M", upTo(series, 4000));
        add("HR8000M", upTo(series, 8000));
        add("HR250C", upTo(series, 250));
        add("HR500C", upTo(series, 500));
        add("HR1000C", upTo(series, 1000));
        add("EM250M", upTo(series, 250));
        add("EM500M", upTo(series, 500));
        add("EM1000M", upTo(series, 1000));
        add("EM2000M", upTo(series, 2000));
        add("EM4000M", upTo(series, 4000));
        add("EM8000M", upTo(series, 8000));
        add("EM250C", upTo(series, 250));
        add("EM500C", upTo(series, 500));
        add("EM1000C", upTo(series, 1000));
        add("250", upTo(low, 250));
        add("500", low500);
        add("500L", low500);
        add("500C", low500);
        add("250C", upTo(low, 250));
        add("1000S", join(low500, s1000));
        add("2000S", join(low500, s2000));
        add("4000S", join(low500, s4000));
        add("SDEMO", join(low500, demo));
        add("1000SC", join(low500, s1000));
        add("2000SC", join(low500, s2000));
        add("4000SC", join(low500, sc4000));
        add("8000S", join(low500, s8000));
        add("8000SC", join(low500, s8000));
        add("SCDEMO", join(low500, scdemo));
        add("8000M", join(low500, m8000));
    }
};

// A function-local static, so the tables are built once, on the first call, and the language makes
// that construction thread-safe.
const Models& models()
{
    static const Models m;
    return m;
}

} // namespace

const RateRecord* ModelRateTable(const QString& model)
{
    const auto& t = models().tables;
    const auto it = t.find(model);
    // The pointer goes into a vector held by the static map, which nothing changes after
    // construction, so it stays valid for the rest of the program.
    return it == t.end() ? nullptr : it->second.data();
}

const std::vector<QString>& ModelNames() { return models().names; }

// Examples: row(60, 240, 210, 1) sets the first flag and gives 13. row(4000, 160, 68, 0, 1) sets
// the second flag and gives 11. row(500, 480, 184, 0, 0, 1) sets the third flag and gives 17. At
// 500 the first flag wins over the third; from 1000 up the first flag is not looked at.
int RateCodeOfRow(const RateRecord& r)
{
    const bool f1 = r.spare[1] != 0, f2 = r.spare[2] != 0, f3 = r.spare[3] != 0;
    switch (r.rate_fps) {
    case 60: return f1 ? 13 : 1;
    case 125: return f1 ? 14 : 2;
    case 250: return f1 ? 15 : 3;
    case 500: return f1 ? 16 : (f3 ? 17 : 4);
    case 1000: return f2 ? 9 : (f3 ? 18 : 5);
    case 2000: return f2 ? 10 : (f3 ? 19 : 6);
    case 4000: return f2 ? 11 : (f3 ? 20 : 7);
    case 8000: return f2 ? 12 : 8;
    default: return 0;
    }
}

// Gives the rate only: codes 9 to 20 repeat rates that codes 1 to 8 already have, so several codes
// share a rate (code 17 gives 500, as code 4 does). Anything outside 1 to 20, including 0, gives
// 0.
int RateOfCode(int code)
{
    static constexpr int kRates[21] = {0, 60, 125, 250, 500, 1000, 2000, 4000, 8000, 1000, 2000,
                                       4000, 8000, 60, 125, 250, 500, 500, 1000, 2000, 4000};
    return code >= 1 && code <= 20 ? kRates[code] : 0;
}

std::vector<RateCodeSize> ControlCodes(const QString& model)
{
    std::vector<RateCodeSize> out;
    // An unknown model gives a null table, so the loop never runs and the result is empty.
    for (const RateRecord* r = ModelRateTable(model); r && r->rate_fps != 0; ++r)
        out.push_back({RateCodeOfRow(*r), r->rate_fps, r->width, r->height});
    return out;
}

} // namespace scopira
