// The overview's connection list of 100,000 rows printed by TTisk into the PDF file the program
// writes when no printer is set up (A4, 300 pixels per inch), against a plain QPainter print of
// the same cells into the same kind of file: same page size, font, cell rectangles, line gaps and
// page breaks, one drawText per cell and nothing else. Run it from a Release-like build
// (RelWithDebInfo is fine), pinned to one core:
//   taskset -c 2 build/bin/bench_print
// It prints each once untimed (fonts, glyph caches and the heap as warm for the first timed run
// as for the later ones), runs each 7 times (--benchmark_repetitions=N to change that) and ends
// with the ratios of their medians of CPU and wall time; CPU time is the figure to compare on a
// machine busy with other work. `--write-pdfs=DIR` only writes DIR/tisk.pdf and
// DIR/plain.pdf of the same table, to be compared with pdftotext.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_ratios.h"
#include "monitor/print/printer.h"
#include "monitor/print/tisk.h"
#include "platform/qt/qt_fonts.h"

using namespace zuv;

namespace {

constexpr int kRows = 100'000;
constexpr int kColumns = 7;
constexpr double kScreenDpi = 96;

// The overview's connection list as its print button hands it over.
struct Table {
    std::string header = "Výpis připojení \"Všechna připojení\" od 1.1.2026 do31.12.2026";
    std::vector<std::string> names{"Pořadí", "Název připojení", "Čas připojení", "Čas odpojení",
                                   "Trvání",  "Impulsy",         "Protelefonováno"};
    std::vector<int> widths{50, 136, 106, 104, 77, 68, 70};  // screen pixels
    std::vector<TAlignment> alignments{TAlignment::Right, TAlignment::Left,  TAlignment::Right, TAlignment::Right,
                                       TAlignment::Right, TAlignment::Right, TAlignment::Right};
    std::vector<std::string> lines;
    std::vector<std::string> bottom{"", "Celkem", "", "", "291 dní 16:40:00 hodin", "2550000", "3825000,00"};

    Table() {
        const char* entries[] = {"Praha", "Brno", "Internet Online", "Ostrava 2"};
        char buf[64];
        lines.reserve(static_cast<size_t>(kRows) * kColumns);
        for (int r = 0; r < kRows; ++r) {
            const int day = 1 + r % 28, month = 1 + r / 28 % 12, hour = r % 24, minute = r % 53;
            lines.push_back(std::to_string(r + 1));
            lines.push_back(entries[r % 4]);
            std::snprintf(buf, sizeof buf, "%d.%d.2026 %d:%02d:%02d", day, month, hour, minute, r % 60);
            lines.push_back(buf);
            std::snprintf(buf, sizeof buf, "%d.%d.2026 %d:%02d:%02d", day, month, hour, minute + 4, r % 60);
            lines.push_back(buf);
            lines.push_back("0:04:00");
            lines.push_back(std::to_string(1 + r % 50));
            std::snprintf(buf, sizeof buf, "%d,%02d", 1 + r % 70, r % 100);
            lines.push_back(buf);
        }
    }
};

const Table& Data() {
    static const Table table;
    return table;
}

std::string OutputDir() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zuvbench-print-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return dir;
}

QFont PrintFont() { return QFont("MS Sans Serif", 8); }

void FillTisk(TTisk& t, const Table& table, const std::string& path) {
    t.Header = table.header;
    t.HeaderFont = t.ColumnFont = t.LineFont = t.BottomFont = PrintFont();
    for (int c = 0; c < kColumns; ++c) {
        t.ColumnNames.push_back(table.names[c]);
        t.ColumnNameSettings.Add(table.widths[c], TAlignment::Left, kScreenDpi);
        t.LineSettings.Add(table.widths[c], table.alignments[c], kScreenDpi);
        t.BottomSettings.Add(table.widths[c], table.alignments[c], kScreenDpi);
    }
    t.Lines = table.lines;
    t.Bottom = table.bottom;
    t.PrinterFactory = [path] { return PdfPrinter(path); };
}

Qt::Alignment QtAlignment(TAlignment a) {
    return a == TAlignment::Right ? Qt::AlignRight : a == TAlignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
}

// The same table printed with nothing but a QPainter: the cell rectangles, gaps and breaks of
// the print component, one drawText per cell.
void PlainPrint(const Table& table, const std::string& path) {
    const std::unique_ptr<QPrinter> printer = PdfPrinter(path);
    const int resolution = std::max(printer->logicalDpiX(), printer->logicalDpiY());
    const QRect page = printer->pageRect(QPrinter::DevicePixel).toRect();
    std::vector<int> pixels;
    for (int w : table.widths)
        pixels.push_back(static_cast<int>(std::nearbyint(0.001 * std::nearbyint(w * 1000.0 / kScreenDpi) * resolution)));
    const QFont font = PrintFont();
    const int height = QFontMetrics(font, printer.get()).height();
    constexpr int kGap = 5;
    QPainter p(printer.get());
    p.setFont(font);
    int y = 0;
    auto row = [&](const std::string* cells, bool names) {
        for (int c = 0, x = 0; c < kColumns; x += pixels[c] + kGap, ++c)
            p.drawText(QRect(x, y, pixels[c], height),
                       (names ? Qt::AlignLeft : QtAlignment(table.alignments[c])) | Qt::AlignTop | Qt::TextSingleLine,
                       QString::fromStdString(cells[c]));
        y += height + kGap;
    };
    auto top = [&] {
        p.drawText(QRect(0, y, page.width(), height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QString::fromStdString(table.header));
        y += height + kGap;
        row(table.names.data(), true);
    };
    top();
    const size_t total = table.lines.size() + table.bottom.size();
    for (size_t i = 0; i < total; i += kColumns) {
        row(i < table.lines.size() ? &table.lines[i] : &table.bottom[i - table.lines.size()], false);
        if (y + height > page.height() && i + kColumns < total) {
            printer->newPage();
            y = 0;
            top();
        }
    }
}

void SetPdfSize(benchmark::State& state, const std::string& path) {
    std::error_code ec;
    state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / 1e6;
}

void BM_TiskPrint(benchmark::State& state) {
    const std::string path = OutputDir() + "/tisk.pdf";
    TTisk t;
    FillTisk(t, Data(), path);
    for (auto _ : state)
        if (!t.Print()) state.SkipWithError("the print failed");
    SetPdfSize(state, path);
}
BENCHMARK(BM_TiskPrint)->Unit(benchmark::kMillisecond);

void BM_PlainQPainterPrint(benchmark::State& state) {
    const std::string path = OutputDir() + "/plain.pdf";
    for (auto _ : state) PlainPrint(Data(), path);
    SetPdfSize(state, path);
}
BENCHMARK(BM_PlainQPainterPrint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFormFonts();

    std::vector<char*> args(argv, argv + argc);
    std::string pdfDir;
    bool repetitions = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string arg = args[i];
        if (arg.rfind("--write-pdfs=", 0) == 0) pdfDir = arg.substr(13);
        if (arg.rfind("--benchmark_repetitions", 0) == 0) repetitions = true;
    }
    if (!pdfDir.empty()) {
        TTisk t;
        FillTisk(t, Data(), pdfDir + "/tisk.pdf");
        const bool ok = t.Print();
        PlainPrint(Data(), pdfDir + "/plain.pdf");
        return ok ? 0 : 1;
    }
    // One untimed print of each first: fonts, glyph caches and the heap are then as warm for the
    // first of both as for the later ones.
    {
        TTisk t;
        FillTisk(t, Data(), OutputDir() + "/tisk.pdf");
        t.Print();
        PlainPrint(Data(), OutputDir() + "/plain.pdf");
    }
    static char sevenTimes[] = "--benchmark_repetitions=7";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    if (!repetitions) {
        args.insert(args.begin() + 1, aggregatesOnly);
        args.insert(args.begin() + 1, sevenTimes);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    zuv::bench::RatioReporter reporter({{"print of 100,000 rows", "BM_TiskPrint", "BM_PlainQPainterPrint"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(OutputDir());
    return 0;
}
