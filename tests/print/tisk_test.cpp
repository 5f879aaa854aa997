// The print component prints into PDF files here; pdftotext reads them back page by page.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <regex>

#include "monitor/print/printer.h"
#include "monitor/print/tisk.h"
#include "tests/records/records_fixture.h"

using namespace zuv;
using namespace zuvtest;

namespace {

// The text of each page of a PDF file, as pdftotext lays it out.
std::vector<std::string> PdfPages(const std::string& path) {
    const std::string text = CommandOutput("pdftotext -layout '" + path + "' - 2>/dev/null");
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(text.substr(start, ff - start));
    return pages;
}

std::string NoBlanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// A word of a PDF page as pdftotext -bbox finds it: its text and box in points from the page's
// top-left corner.
struct Word {
    std::string text;
    double xMin, xMax, yMin;
};

std::vector<Word> PdfWords(const std::string& path) {
    const std::string xml = CommandOutput("pdftotext -bbox -f 1 -l 1 '" + path + "' - 2>/dev/null");
    std::vector<Word> words;
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), word), end; it != end; ++it) {
        std::string text = (*it)[4];
        for (const auto& [entity, ch] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
            for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), ch);
        words.push_back({text, std::stod((*it)[1]), std::stod((*it)[3]), std::stod((*it)[2])});
    }
    return words;
}

class Print : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
    }
    // The PDF file of the last print, from the journal.
    std::string LastPdf() const {
        std::string path;
        for (const auto& line : Journal().lines())
            if (line.rfind("PRINT\tpdf\t", 0) == 0) path = line.substr(10);
        return path;
    }
    // Seven columns as the overview's connection list gives them.
    void FillConnectionList(TTisk& t, int rows) {
        t.Header = "Výpis připojení \"Všechna připojení\" od 1.3.2024 do5.3.2024";
        const char* names[] = {"Pořadí", "Název připojení", "Čas připojení", "Čas odpojení", "Trvání", "Impulsy",
                               "Protelefonováno"};
        const int widths[] = {50, 136, 106, 104, 77, 68, 70};
        for (int c = 0; c < 7; ++c) {
            t.ColumnNames.push_back(names[c]);
            const TAlignment cells = c == 1 ? TAlignment::Left : TAlignment::Right;
            t.ColumnNameSettings.Add(widths[c], TAlignment::Left, 96);
            t.LineSettings.Add(widths[c], cells, 96);
            t.BottomSettings.Add(widths[c], cells, 96);
        }
        for (int r = 0; r < rows; ++r)
            for (const std::string& cell : {std::to_string(r), std::string("Praha"), std::string("1.3.2024 10:00:00"),
                                            std::string("1.3.2024 10:05:00"), std::string("0:05:00"), std::to_string(r % 9),
                                            std::string("1,50")})
                t.Lines.push_back(cell);
        t.Bottom = {"", "Celkem", "", "", "0 dní 2:00:00 hodin", "42", "300,00"};
    }
};

TEST_F(Print, ConnectionListAcrossPagesRepeatsHeaderAndColumnNames) {
    TTisk t;
    FillConnectionList(t, 250);
    ASSERT_TRUE(t.Print());
    const auto pages = PdfPages(LastPdf());
    ASSERT_GE(pages.size(), 3u);
    int next = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto lines = SqueezedLines(pages[p]);
        ASSERT_GE(lines.size(), 2u) << p;
        EXPECT_EQ(lines[0], "Výpis připojení \"Všechna připojení\" od 1.3.2024 do5.3.2024") << p;
        // The last title is wider than its 70-pixel column: it is cut at the column's edge.
        EXPECT_EQ(lines[1].rfind("Pořadí Název připojení Čas připojení Čas odpojení Trvání Impulsy Protelefonov", 0), 0u)
            << lines[1];
        for (size_t l = 2; l < lines.size(); ++l) {
            if (lines[l].rfind("Celkem", 0) == 0) {
                EXPECT_EQ(p, pages.size() - 1);
                EXPECT_EQ(lines[l], "Celkem 0 dní 2:00:00 hodin 42 300,00");
                EXPECT_EQ(l, lines.size() - 1);
                continue;
            }
            // Every cell read apart, the right-aligned number too, ColumnSpace before the name.
            EXPECT_EQ(lines[l], std::to_string(next) + " Praha 1.3.2024 10:00:00 1.3.2024 10:05:00 0:05:00 " +
                                    std::to_string(next % 9) + " 1,50");
            ++next;
        }
    }
    EXPECT_EQ(next, 250);
    EXPECT_NE(SqueezedLines(pages.back()).back().find("Celkem"), std::string::npos);
}

// Each cell's text is drawn inside its cell, read back word by word with the words' boxes: a
// text too wide for its cell is cut at the cell's edge (its beginning, end or middle kept, as
// the alignment shows it), or runs on over empty cells beside it, never over a cell with text.
TEST_F(Print, CellTextsStayInsideTheirCells) {
    using A = TAlignment;
    enum Part { Whole, Beginning, End, Middle };
    struct Shown {
        int cell, first, last;  // the cell whose text it is, and the cells it may take
        Part part;
    };
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        std::vector<A> alignments;
        std::vector<Shown> shown;
    };
    const std::string longName = "Internet Provider Internet Provider";
    const std::string longDates = "15.12.2026 0:30:19 15.12.2026 0:30:52";
    const std::string total = "291 dní 16:40:00 hodin, celkem za celé období";
    const Case cases[] = {
        {"short texts", {"12", "Praha", "1,50"}, {A::Right, A::Left, A::Right},
         {{0, 0, 0, Whole}, {1, 1, 1, Whole}, {2, 2, 2, Whole}}},
        {"a left-aligned name is cut at its right edge", {longName, "15.12.2026", "x"}, {A::Left, A::Right, A::Right},
         {{0, 0, 0, Beginning}, {1, 1, 1, Whole}, {2, 2, 2, Whole}}},
        {"a right-aligned date is cut at its left edge", {"Praha", longDates, "26"}, {A::Left, A::Right, A::Right},
         {{0, 0, 0, Whole}, {1, 1, 1, End}, {2, 2, 2, Whole}}},
        {"a centred text keeps its middle", {"a", longName, "b"}, {A::Left, A::Center, A::Left},
         {{0, 0, 0, Whole}, {1, 1, 1, Middle}, {2, 2, 2, Whole}}},
        {"a right-aligned total runs on over the empty cells before it", {"", "", total}, {A::Right, A::Right, A::Right},
         {{2, 0, 2, Whole}}},
        {"a left-aligned text runs on over the empty cells after it", {total, "", ""}, {A::Left, A::Left, A::Left},
         {{0, 0, 2, Whole}}},
        {"a text runs on over no cell that holds text", {"x", "", total + total}, {A::Left, A::Right, A::Right},
         {{0, 0, 0, Whole}, {2, 1, 2, End}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTisk t;
        t.ColumnNames = {"A", "B", "C"};
        t.Lines = c.cells;
        for (A a : c.alignments) t.LineSettings.Add(96, a, 96);  // an inch each
        const std::string path = (dir / "cells.pdf").string();
        std::filesystem::remove(path);
        double left = 0;  // the printable area's left edge on the page, in points
        int dpi = 0;
        t.PrinterFactory = [&] {
            auto p = PdfPrinter(path);
            left = p->pageRect(QPrinter::Point).left();
            dpi = p->resolution();
            return p;
        };
        ASSERT_TRUE(t.Print());
        // One printer pixel: how far the PDF's glyph widths may differ from those the layout
        // placed the text by; the gap between two cells is five.
        const double pixel = 72.0 / dpi;
        const double columnSpace = 5 * pixel;
        auto cellLeft = [&](int cell) { return left + cell * (72 + columnSpace); };
        std::vector<Word> words = PdfWords(path);
        // The row's words: those below the column names.
        ASSERT_FALSE(words.empty());
        const double namesTop = words.front().yMin;
        std::erase_if(words, [&](const Word& w) { return w.yMin < namesTop + 1; });
        size_t used = 0;
        for (const Shown& s : c.shown) {
            const double from = cellLeft(s.first), to = cellLeft(s.last) + 72;
            std::string read;
            for (const Word& w : words) {
                if (w.xMin < from - pixel || w.xMin >= to) continue;
                EXPECT_LE(w.xMax, to + pixel) << w.text;
                read += (read.empty() ? "" : " ") + w.text;
                ++used;
            }
            const std::string& text = c.cells[static_cast<size_t>(s.cell)];
            EXPECT_FALSE(read.empty());
            const bool cut = read.size() < text.size();
            switch (s.part) {
                case Whole: EXPECT_EQ(read, text); break;
                case Beginning: EXPECT_TRUE(cut && text.starts_with(read)) << read; break;
                case End: EXPECT_TRUE(cut && text.ends_with(read)) << read; break;
                case Middle: {
                    const size_t at = text.find(read);
                    EXPECT_TRUE(cut && at != std::string::npos && at > 0 && at + read.size() < text.size()) << read;
                    break;
                }
            }
        }
        EXPECT_EQ(used, words.size()) << "words outside every cell";
    }
}

TEST_F(Print, WithoutRepeatsLaterPagesBeginWithCells) {
    TTisk t;
    FillConnectionList(t, 160);
    t.HeaderOnEveryPage = false;
    t.ColumnNamesOnEveryPage = false;
    t.Bottom.clear();
    ASSERT_TRUE(t.Print());
    const auto pages = PdfPages(LastPdf());
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(SqueezedLines(pages[0])[1].rfind("Pořadí", 0), 0u);
    size_t rows = SqueezedLines(pages[0]).size() - 2;
    for (size_t p = 1; p < pages.size(); ++p) {
        EXPECT_EQ(NoBlanks(SqueezedLines(pages[p])[0]).rfind(std::to_string(rows) + "Praha", 0), 0u) << p;
        rows += SqueezedLines(pages[p]).size();
    }
    EXPECT_EQ(rows, 160u);
}

TEST_F(Print, WindowMessagesAreHandledWhileCellsArePrinted) {
    TTisk t;
    FillConnectionList(t, 2000);
    t.HeaderOnEveryPage = t.ColumnNamesOnEveryPage = false;  // no page starts with a pass of its own
    bool printing = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { printing = t.Printing(); });
    t.OnAfterPrintColumnNames = [&](TTisk*) { timer.start(5); };
    ASSERT_TRUE(t.Print());
    EXPECT_TRUE(printing);
}

TEST_F(Print, OneColumnPrintsEveryCell) {
    TTisk t;
    t.ColumnNames = {"Stav"};
    t.Lines = {"Připojeno", "Odpojeno", "Poslední"};
    ASSERT_TRUE(t.Print());
    EXPECT_EQ(SqueezedLines(PdfPages(LastPdf()).at(0)), (std::vector<std::string>{"Stav", "Připojeno", "Odpojeno", "Poslední"}));
    // An empty LineSettings was fitted: the one column takes the page's width.
    ASSERT_EQ(t.LineSettings.GetCount(), 1);
    EXPECT_GT(t.LineSettings.GetItem(0).Width, 7000);
}

TEST_F(Print, ACellListOfPartRowsIsAnErrorNotAReadPastItsEnd) {
    TTisk t;
    t.Header = "Hlavička";
    t.ColumnNames = {"A", "B", "C"};
    t.Lines = {"1", "2", "3", "4"};
    std::vector<std::string> events;
    t.OnAfterPrint = [&events](TTisk*) { events.push_back("after"); };
    EXPECT_FALSE(t.Print());
    EXPECT_EQ(events, std::vector<std::string>{"after"});
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Chyba|error|Tisk nelze dokončit: počet buněk (4) není násobkem počtu sloupců (3)");
    // What was printed before the error is kept.
    EXPECT_EQ(SqueezedLines(PdfPages(LastPdf()).at(0)), (std::vector<std::string>{"Hlavička", "A B C"}));
    // The bottom block is held to whole rows the same way.
    TTisk b;
    b.ColumnNames = {"A", "B"};
    b.Bottom = {"x", "y", "z"};
    EXPECT_FALSE(b.Print());
}

TEST_F(Print, EventsAndARefusedSecondPrint) {
    TTisk t;
    t.Header = "H";
    t.ColumnNames = {"A"};
    t.Lines = {"1"};
    std::vector<std::string> events;
    bool again = true;
    auto log = [&events](const char* name) { return [&events, name](TTisk*) { events.push_back(name); }; };
    t.OnBeforePrint = log("before");
    t.OnBeforePrintHeader = [&](TTisk* self) {
        events.push_back("header");
        again = self->Print();  // as from a window message handled while printing
    };
    t.OnAfterPrintColumnNames = log("names");
    t.OnBeforePrintBottom = log("bottom");
    t.OnAfterPrint = log("after");
    EXPECT_TRUE(t.Print());
    EXPECT_FALSE(again);
    EXPECT_EQ(events, (std::vector<std::string>{"before", "header", "names", "after"}));
    EXPECT_FALSE(t.Printing());
}

TEST_F(Print, WidthsFromScreenPixelsAndFitting) {
    TColumnSettingList list;
    list.Add(96, TAlignment::Right, 96);
    list.Add(50, TAlignment::Left, 96);   // 520.83
    list.Add(3, TAlignment::Left, 96);    // 31.25
    list.Add(1, TAlignment::Left, 192);   // 5.208
    list.Add(3, TAlignment::Left, 64);    // 46.875
    list.Add(1, TAlignment::Left, 400);   // 2.5: halves to even
    std::vector<int> widths;
    for (int i = 0; i < list.GetCount(); ++i) widths.push_back(list.GetItem(i).Width);
    EXPECT_EQ(widths, (std::vector<int>{1000, 521, 31, 5, 47, 2}));
    EXPECT_EQ(list.GetItem(0).Alignment, TAlignment::Right);

    // Empty line settings under three columns: a third of the page each, left-aligned; a
    // zero width among given ones takes what the others leave.
    TTisk t;
    t.ColumnNames = {"A", "B", "C"};
    t.Lines = {"1", "2", "3"};
    t.ColumnNameSettings.Add(96, TAlignment::Left, 96);
    t.ColumnNameSettings.Add(0, TAlignment::Right, 96);
    t.ColumnNameSettings.Add(96, TAlignment::Left, 96);
    QPrinter* used = nullptr;
    t.PrinterFactory = [&used, this] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QString::fromStdString((dir / "fit.pdf").string()));
        used = p.get();
        return p;
    };
    ASSERT_TRUE(t.Print());
    QPrinter reference(QPrinter::HighResolution);
    reference.setOutputFormat(QPrinter::PdfFormat);
    const int res = std::max(reference.logicalDpiX(), reference.logicalDpiY());
    const int page = static_cast<int>(static_cast<long long>(reference.pageRect(QPrinter::DevicePixel).toRect().width()) * 1000 / res);
    ASSERT_EQ(t.LineSettings.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.LineSettings.GetItem(i).Width, page / 3);
        EXPECT_EQ(t.LineSettings.GetItem(i).Alignment, TAlignment::Left);
    }
    EXPECT_EQ(t.ColumnNameSettings.GetItem(1).Width, page - 2000);
    EXPECT_EQ(t.ColumnNameSettings.GetItem(1).Alignment, TAlignment::Right);
    EXPECT_TRUE(t.BottomSettings.GetCount() == 3);
}

TEST_F(Print, PdfFilesAreNeverOverwritten) {
    TTisk t;
    t.Header = "Jedna";
    ASSERT_TRUE(t.Print());
    const std::string first = LastPdf();
    t.Header = "Dvě";
    ASSERT_TRUE(t.Print());
    EXPECT_NE(LastPdf(), first);
    EXPECT_EQ(SqueezedLines(PdfPages(first).at(0)), std::vector<std::string>{"Jedna"});
    EXPECT_EQ(SqueezedLines(PdfPages(LastPdf()).at(0)), std::vector<std::string>{"Dvě"});
}

// The printer set-up opens on what a print without it uses: a PDF file in the program folder
// (not a file in the home folder); the file it was left with is where the next print goes.
TEST_F(Print, PrinterSetUpOffersAPdfInTheProgramFolderAndThePrintGoesThere) {
    SetPrinterChosen(false);
    PreparePrinterSetup();
    EXPECT_EQ(ChosenPrinter().outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(ChosenPrinter().outputFileName().toStdString(), File("Tisk.pdf").string());

    ChosenPrinter().setOutputFileName(QString::fromStdString(File("Výpis.pdf").string()));
    SetPrinterChosen(true);
    TTisk t;
    t.Header = "Zvolený soubor";
    ASSERT_TRUE(t.Print());
    SetPrinterChosen(false);
    EXPECT_EQ(LastPdf(), File("Výpis.pdf").string());
    EXPECT_EQ(SqueezedLines(PdfPages(LastPdf()).at(0)), std::vector<std::string>{"Zvolený soubor"});
    // Once chosen, the set-up keeps what the user chose.
    SetPrinterChosen(true);
    PreparePrinterSetup();
    EXPECT_EQ(ChosenPrinter().outputFileName().toStdString(), File("Výpis.pdf").string());
    SetPrinterChosen(false);
}

}  // namespace
