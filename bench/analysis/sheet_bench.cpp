// The spreadsheet analysis at the size of a long analysis, and the Time History of a long video.
//
//   PopulateAndSave     PopulateSheet of 64 features x 10,000 frames (every point set) into a fresh
//                       workbook, then the workbook saved as .xlsx; against
//   XlsxwriterDirect    libxlsxwriter writing the same cells (taken from one populated sheet)
//                       straight into a workbook file. Target: PopulateAndSave within 1.5x.
//                       Counter peak_rss_mb: the process's peak resident memory after the run
//                       (run each alone with --benchmark_filter for a figure of its own);
//                       populate_ms and save_ms split the time between filling and writing.
//   TimeHistoryCompile  the Time History compile of the pixel under the reticle over 10,000 frames
//                       of an 8-bit AVI in a video window, through the processing window's steps;
//   StreamRead          the same frames read through the stream's frame getter alone.
//                       Target: the compile at 0.8x the read's frames/s or better.
#include "analysis/PixelDialogs.h"
#include "analysis/SheetAnalysis.h"
#include "analysis/TimeHistory.h"

#include "tests/analysis/SheetTestVideo.h"
#include "tests/common/FakeFrameLink.h"
#include "tests/platform/AviTestSupport.h"
#include "tests/video/VideoTestSupport.h"

#include "platform/framework/DocManager.h"
#include "platform/framework/MainFrame.h"
#include "platform/workbook/Sheet.h"
#include "platform/workbook/Workbook.h"
#include "video/AVIView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSheetFrames = 10000;
constexpr int kFeatures = 64;

double peakRssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

struct BigAnalysis {
    SheetTestVideo video;
    SceneCalibration retained;
    BigAnalysis()
    {
        video.frames = kSheetFrames;
        video.rate = 1000;
        CAnalysisData& d = video.data;
        d.setOwnerFrameCount(kSheetFrames);
        d.setFeatureCount(kFeatures);
        d.PrepareFrames();
        for (int j = 0; j < kFeatures; ++j)
            d.ResetFeaturePoints(j);
        for (int f = 0; f < kSheetFrames; ++f)
            for (int j = 0; j < kFeatures; ++j)
                d.SetPoint(f, j, 10 * (100 + j * 7 + f % 300), 10 * (50 + j * 3 + f % 200) + 5, false, {}, 0, 0);
        d.RebuildFrameList();
    }
    void populate(wb::Workbook& book)
    {
        SheetAnalysis sheet(book, video, retained);
        sheet.frameRate = 1000;
        sheet.PopulateSheet();
    }
};

void BM_PopulateAndSave(benchmark::State& state)
{
    BigAnalysis analysis;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("sheet.xlsx"));
    double populateMs = 0, saveMs = 0;
    for (auto _ : state) {
        wb::Workbook book;
        book.addSheet();
        QElapsedTimer t;
        t.start();
        analysis.populate(book);
        populateMs += t.nsecsElapsed() / 1e6;
        t.restart();
        if (!book.save(path)) {
            state.SkipWithError("save failed");
            return;
        }
        saveMs += t.nsecsElapsed() / 1e6;
    }
    state.counters["cells"] = double(kSheetFrames) * (2 + 2 * kFeatures);
    // Where the time goes: filling the sheet and writing the file, per iteration.
    state.counters["populate_ms"] = populateMs / double(state.iterations());
    state.counters["save_ms"] = saveMs / double(state.iterations());
    state.counters["file_mb"] = QFileInfo(path).size() / 1e6;
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_XlsxwriterDirect(benchmark::State& state)
{
    struct Cell {
        int row, column;
        bool number;
        double value;
        QByteArray text;
    };
    std::vector<Cell> cells;
    {
        BigAnalysis analysis;
        wb::Workbook book;
        book.addSheet();
        analysis.populate(book);
        book.sheet(0)->forEachCell([&](int r, int c, const wb::CellValue& v, const QString&, const wb::CellStyle&) {
            if (v.isNumber())
                cells.push_back({r, c, true, v.number(), {}});
            else if (v.isText())
                cells.push_back({r, c, false, 0, v.text().toUtf8()});
        });
    }
    QTemporaryDir dir;
    const QByteArray path = QDir(dir.path()).filePath(QStringLiteral("direct.xlsx")).toUtf8();
    for (auto _ : state) {
        lxw_workbook* wbk = workbook_new(path.constData());
        lxw_worksheet* ws = workbook_add_worksheet(wbk, nullptr);
        for (const Cell& c : cells) {
            if (c.number)
                worksheet_write_number(ws, lxw_row_t(c.row), lxw_col_t(c.column), c.value, nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(c.row), lxw_col_t(c.column), c.text.constData(), nullptr);
        }
        if (workbook_close(wbk) != LXW_NO_ERROR) {
            state.SkipWithError("close failed");
            return;
        }
    }
    state.counters["cells"] = double(cells.size());
    state.counters["peak_rss_mb"] = peakRssMb();
}

// ---- Time History ----

constexpr int kWidth = 128, kHeight = 96, kVideoFrames = 10000;

struct LongVideo {
    FakeFrameLink link;
    QTemporaryDir dir;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    QString path;
    CAVIView* view = nullptr;

    LongVideo()
    {
        addVideoTemplate(docs, &link);
        link.mdi = &frame;
        frame.resize(800, 600);
        frame.show();
        std::vector<avitest::Bytes> data;
        data.reserve(kVideoFrames);
        for (int k = 0; k < kVideoFrames; ++k) {
            avitest::Bytes bytes(size_t(kWidth) * kHeight);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i * 7 + size_t(k) * 31);
            data.push_back(std::move(bytes));
        }
        path = QDir(dir.path()).filePath(QStringLiteral("long.avi"));
        if (avitest::writeAvi(path, kWidth, kHeight, 8, data, 1000, avitest::greyPalette()) != avi::AVIERR_OK)
            return;
        data.clear();
        if (fw::Document* doc = docs.openDocumentFile(path))
            view = qobject_cast<CAVIView*>(doc->views().value(0));
        QApplication::processEvents();
        if (view) {
            view->EnableReticle(true);
            view->SetReticlePosition({kWidth / 2, kHeight / 3});
        }
    }
};

void BM_TimeHistoryCompile(benchmark::State& state)
{
    // Made per benchmark, not held in a static: its windows must go before the application does.
    LongVideo v;
    if (!v.view) {
        state.SkipWithError("the video did not open");
        return;
    }
    const std::unique_ptr<PixelHistoryVideo> video = PixelHistoryOf(v.view);
    CTimeHistoryDlg dlg(*video, &v.link, [](const QString&) { return QString(); });
    for (auto _ : state) {
        v.link.steps.clear();
        dlg.OnCompile();
        if (dlg.history().frames() != kVideoFrames) {
            state.SkipWithError("the compile stopped early");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kVideoFrames);
    state.counters["frames_per_s"] =
        benchmark::Counter(double(kVideoFrames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StreamRead(benchmark::State& state)
{
    LongVideo v;
    using namespace avi;
    PAVISTREAM s = nullptr;
    if (AVIStreamOpenFromFile(&s, v.path, streamtypeVIDEO, 0, OF_READ, nullptr) != AVIERR_OK) {
        state.SkipWithError("open failed");
        return;
    }
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    for (auto _ : state)
        for (int i = 0; i < kVideoFrames; ++i)
            benchmark::DoNotOptimize(AVIStreamGetFrame(g, i));
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
    state.SetItemsProcessed(state.iterations() * kVideoFrames);
    state.counters["frames_per_s"] =
        benchmark::Counter(double(kVideoFrames), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_PopulateAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XlsxwriterDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TimeHistoryCompile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond)->Iterations(5);
