/*
 * Lays out and draws a table on a QPrinter through QPainter and QTextLayout. Print gets the
 * printer from PrinterFactory or PrinterForJob, fills in missing column widths, then prints the
 * header, the column names, the Lines rows and the Bottom rows in that order, moving CurrentY down
 * by the line height plus LineSpace for each line. SelectFont must run before a block's lines,
 * because the shared layout_ and lineHeight_ follow the selected font. Each non-empty cell is laid
 * out once, widened over empty neighbours or cut to whole characters, and drawn; window messages
 * are handled between cells and after the header blocks.
 */
#include "monitor/print/tisk.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <cmath>
#include <stdexcept>

#include "monitor/print/printer.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

// Round to the nearest integer, halves to the even neighbour.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// processEvents needs an application object; without one, nothing is pumped.
void PumpMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// A failure inside the print job.
class EPrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

// For example, 100 screen pixels at 96 per inch is 1041.67 thousandths, stored as 1042; 48 pixels
// gives exactly 500.
void TColumnSettingList::Add(int width, TAlignment alignment, double screenPixelsPerInch) {
    // Zero or a negative value means none was given; without a primary screen, 96 is assumed.
    if (screenPixelsPerInch <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        screenPixelsPerInch = screen ? screen->logicalDotsPerInch() : 96;
    }
    items_.push_back({RoundEven(width * 1000.0 / screenPixelsPerInch), alignment});
}

// The other three fonts start as copies of HeaderFont.
TTisk::TTisk() : HeaderFont("MS Sans Serif", 8), ColumnFont(HeaderFont), LineFont(HeaderFont), BottomFont(HeaderFont) {}

// Measured against the printer device, so the height is in printer pixels.
int TTisk::LineHeight(const QFont& font) const { return QFontMetrics(font, printer_).height(); }

// Thousandths of an inch to printer pixels: 1000 at 300 per inch is 300 pixels, and 1250 is 375.
int TTisk::CellPixels(int width) const { return RoundEven(0.001 * width * Resolution); }

// A list whose entries all have a positive width is left as it is. Otherwise the page width in
// thousandths, minus the widths given, is shared equally among the columns that have none. For
// example, a page 2400 pixels wide at 300 per inch is 8000 thousandths; with 3 columns and only
// the first set to 2000, the other two get 3000 each.
void TTisk::FitColumnWidths(QPrinter& printer) {
    const int columns = static_cast<int>(ColumnNames.size());
    const int pageWidth = printer.pageRect(QPrinter::DevicePixel).toRect().width();
    for (TColumnSettingList* list : {&ColumnNameSettings, &LineSettings, &BottomSettings}) {
        bool complete = list->GetCount() > 0;
        for (int i = 0; i < list->GetCount() && complete; ++i) complete = list->GetItem(i).Width > 0;
        if (complete) continue;
        long long given = 0;
        int missing = 0;
        for (int c = 0; c < columns; ++c) {
            if (c < list->GetCount() && list->GetItem(c).Width > 0)
                given += list->GetItem(c).Width;
            else
                ++missing;
        }
        if (missing == 0) continue;
        // 64-bit arithmetic, because the page pixels times 1000 could exceed an int.
        const int share = static_cast<int>((static_cast<long long>(pageWidth) * 1000 / Resolution - given) / missing);
        for (int c = 0; c < columns; ++c) {
            if (c < list->GetCount()) {
                if (list->GetItem(c).Width <= 0) list->GetItem(c).Width = share;
            } else {
                // A column the list has no entry for gets the share and left alignment.
                list->Append({share, TAlignment::Left});
            }
        }
    }
}

// The edges start at 0 and move on by the width plus ColumnSpace: widths of 300 and 600 pixels
// with a gap of 5 give [0, 300] and [305, 905]. GetItem uses at(), so a list with fewer entries
// than columns throws std::out_of_range, which Print shows in its error box.
std::vector<TTisk::TEdges> TTisk::CellEdges(const TColumnSettingList& settings) const {
    std::vector<TEdges> edges;
    int x = 0;
    for (size_t c = 0; c < ColumnNames.size(); ++c) {
        const int width = CellPixels(settings.GetItem(static_cast<int>(c)).Width);
        edges.push_back({x, x + width});
        x += ColumnSpace + width;
    }
    return edges;
}

// The font goes to the painter first, because NewLayout takes the painter's font; layout_ and
// lineHeight_ then follow it for every cell until the next call.
void TTisk::SelectFont(const QFont& font) {
    painter_->setFont(font);
    lineHeight_ = LineHeight(font);
    NewLayout(layout_);
}

void TTisk::NewLayout(std::optional<QTextLayout>& layout) const {
    // ManualWrap: a line breaks only where asked, never at the layout width.
    static const QTextOption manualWrap = [] {
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        return option;
    }();
    // With the printer as the paint device, glyph metrics come at the printer's resolution and
    // match what the painter draws.
    layout.emplace(QString(), painter_->font(), printer_);
    layout->setTextOption(manualWrap);
    // Drawing uses the glyphs laying out found, instead of shaping the text again.
    layout->setCacheEnabled(true);
}

QTextLine TTisk::LayOut(QTextLayout& layout, const QString& text) {
    layout.setText(text);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A width far beyond any page, so the text stays on one line and naturalTextWidth is its full
    // width.
    line.setLineWidth(1e6);
    layout.endLayout();
    return line;
}

QString TTisk::OneLine(const std::string& text) {
    QString line = QString::fromStdString(text);
    for (QChar& ch : line)
        if (ch == u'\n' || ch == u'\r') ch = u' ';
    return line;
}

// A text that fits keeps the line already laid out. A wider one is cut and laid out again in its
// own layout `cut`, which is declared in this scope because the QTextLine draws from that layout.
void TTisk::PrintCell(const QString& text, QTextLine line, int left, int right, TAlignment alignment) {
    const int room = right - left;
    std::optional<QTextLayout> cut;
    if (line.naturalTextWidth() > room) {
        NewLayout(cut);
        line = LayOut(*cut, CutToWidth(text, room, alignment));
    }
    const qreal advance = line.horizontalAdvance();
    qreal x = left;
    // Right alignment ends at the right edge. Centring with a room of 300 and an advance of 200
    // starts 50 pixels in.
    if (alignment == TAlignment::Right)
        x = right - advance;
    else if (alignment == TAlignment::Center)
        x = left + (room - advance) / 2;
    line.draw(painter_, QPointF(x, CurrentY));
}

QString TTisk::CutToWidth(const QString& text, qreal room, TAlignment alignment) const {
    std::vector<qsizetype> bounds{0};
    // Boundaries fall between grapheme clusters, so a letter and its accent marks are kept or
    // dropped together.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at; (at = characters.toNextBoundary()) != -1;) bounds.push_back(at);
    // Whole characters are dropped from the end, the beginning or both, as clipping the text in
    // its cell would hide them.
    std::optional<QTextLayout> layout;
    NewLayout(layout);
    size_t first = 0, last = bounds.size() - 1;
    auto part = [&] { return text.mid(bounds[first], bounds[last] - bounds[first]); };
    // Left-aligned text loses characters from the end and right-aligned text from the start.
    // Centred text loses them alternately from the end and the start: a centred "ABCDE" two
    // characters too wide becomes "BCD". When not even one character fits, the result is empty.
    for (bool fromEnd = true; first < last && LayOut(*layout, part()).naturalTextWidth() > room; fromEnd = !fromEnd) {
        if (alignment == TAlignment::Left || (alignment == TAlignment::Center && fromEnd))
            --last;
        else
            ++first;
    }
    return part();
}

// The cells are read as cells[0] to cells[edges.size() − 1]. Empty cells draw nothing, but a
// neighbour's text can run over them.
void TTisk::PrintLine(const std::string* cells, const TColumnSettingList& settings, const std::vector<TEdges>& edges) {
    const size_t columns = edges.size();
    size_t free = 0;  // the first cell no text of this line has run over
    for (size_t c = 0; c < columns; ++c) {
        if (cells[c].empty()) continue;
        const TAlignment alignment = settings.GetItem(static_cast<int>(c)).Alignment;
        const QString text = OneLine(cells[c]);
        const QTextLine line = LayOut(*layout_, text);
        // A text too wide for its cell runs on over the empty cells beside it, on the side its
        // alignment makes it grow to (a total beside empty cells is printed whole); cells
        // holding text are never run over.
        size_t first = c, last = c;
        const qreal width = line.naturalTextWidth();
        while (width > edges[last].right - edges[first].left) {
            // Growth to the left happens only for right-aligned or centred text, and never into a
            // cell before `free`, so a text never covers a cell an earlier text took. Growth to
            // the right happens only for left-aligned or centred text, and centred text
            // alternates, left first.
            const bool left = alignment != TAlignment::Left && first > free && cells[first - 1].empty();
            if (left) --first;
            const bool right = width > edges[last].right - edges[first].left && alignment != TAlignment::Right &&
                               last + 1 < columns && cells[last + 1].empty();
            if (right) ++last;
            if (!left && !right) break;
        }
        // A text still too wide after growing is cut by PrintCell to the widened room.
        PrintCell(text, line, edges[first].left, edges[last].right, alignment);
        free = last + 1;
        PumpMessagesWhenDue();
    }
}

// The clock is checked for every cell, but messages are handled only once the interval has passed
// since the last time.
void TTisk::PumpMessagesWhenDue() {
    if (!sincePump_.hasExpired(kPumpIntervalMs)) return;
    PumpMessages();
    sincePump_.restart();
}

void TTisk::PrintHeader() {
    Fire(OnBeforePrintHeader);
    SelectFont(HeaderFont);
    // The header spans the full page width, not the columns.
    const QString header = OneLine(Header);
    PrintCell(header, LayOut(*layout_, header), 0, printer_->pageRect(QPrinter::DevicePixel).toRect().width(),
              HeaderAlignment);
    CurrentY += lineHeight_ + LineSpace;
    Fire(OnAfterPrintHeader);
}

void TTisk::PrintColumnNames() {
    Fire(OnBeforePrintColumnNames);
    SelectFont(ColumnFont);
    PrintLine(ColumnNames.data(), ColumnNameSettings, CellEdges(ColumnNameSettings));
    CurrentY += lineHeight_ + LineSpace;
    Fire(OnAfterPrintColumnNames);
}

void TTisk::PrintRows(const std::vector<std::string>& cells, const TColumnSettingList& settings, const QFont& font,
                      bool moreAfter) {
    const size_t columns = ColumnNames.size();
    // A cell list that is not a whole number of rows is refused before anything of it is
    // printed, never read past its end.
    if (cells.size() % columns != 0)
        throw EPrintError("Tisk nelze dokončit: počet buněk (" + std::to_string(cells.size()) +
                          ") není násobkem počtu sloupců (" + std::to_string(columns) + ")");
    // The font is selected before the edges and the loop, because PrintLine draws through layout_,
    // which SelectFont rebuilds.
    SelectFont(font);
    const std::vector<TEdges> edges = CellEdges(settings);
    const int pageHeight = printer_->pageRect(QPrinter::DevicePixel).toRect().height();
    // columns is never 0 here: Print calls this only when there is at least one column.
    for (size_t i = 0; i < cells.size(); i += columns) {
        PrintLine(&cells[i], settings, edges);
        CurrentY += lineHeight_ + LineSpace;
        // A full page is followed by a new one only when something is left to print on it.
        if (CurrentY + lineHeight_ > pageHeight && (moreAfter || i + columns < cells.size())) {
            NewPage();
            // NewPage may print the header and the column names in their own fonts, so this
            // block's font is selected again.
            SelectFont(font);
        }
    }
}

void TTisk::NewPage() {
    // CurrentY goes back to the page's top before anything is printed on the new page.
    CurrentY = 0;
    if (!printer_->newPage()) throw EPrintError("Tiskárna nezačala novou stránku");
    if (HeaderOnEveryPage && !Header.empty()) {
        PrintHeader();
        PumpMessages();
    }
    if (ColumnNamesOnEveryPage && !ColumnNames.empty()) {
        PrintColumnNames();
        PumpMessages();
    }
}

bool TTisk::Print() {
    // Refuses a nested print, such as one started from a window message handled while this print
    // pumps messages.
    if (printing_) return false;
    printing_ = true;
    // Clears printing_ on every way out of Print, including an exception thrown by an event
    // handler.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{printing_};

    Fire(OnBeforePrint);
    std::unique_ptr<QPrinter> printer = PrinterFactory ? PrinterFactory() : PrinterForJob();
    printer_ = printer.get();
    CurrentY = 0;
    // The larger of the two resolutions turns widths into pixels.
    Resolution = std::max(printer->logicalDpiX(), printer->logicalDpiY());
    // Runs before anything is printed, so every settings list has an entry for each column.
    FitColumnWidths(*printer);
    const size_t columns = ColumnNames.size();
    // The rows of the bottom block, rounded up. Only whether it is nonzero matters: it decides
    // whether the bottom block is printed, and it tells the Lines block that more follows after
    // its last row.
    const size_t bottomRows = columns == 0 ? 0 : (Bottom.size() + columns - 1) / columns;

    bool ok = true;
    QPainter painter;
    try {
        if (!painter.begin(printer.get())) throw EPrintError("Tiskárnu nelze otevřít");
        painter_ = &painter;
        sincePump_.start();
        if (!Header.empty()) {
            PrintHeader();
            PumpMessages();
        }
        if (columns > 0) {
            PrintColumnNames();
            PumpMessages();
        }
        if (!Lines.empty() && columns > 0) PrintRows(Lines, LineSettings, LineFont, bottomRows > 0);
        if (bottomRows > 0) {
            Fire(OnBeforePrintBottom);
            PrintRows(Bottom, BottomSettings, BottomFont, false);
            Fire(OnAfterPrintBottom);
        }
    } catch (const std::exception& e) {
        ok = false;
        // The job is ended before the error box is shown.
        if (painter.isActive()) painter.end();
        MessageBox(e.what(), "Chyba", MsgIcon::Error, MsgButtons::OK);
    }
    if (painter.isActive()) painter.end();
    // layout_ was built on the printer device, which is destroyed when `printer` goes out of scope
    // at the return, so the layout is dropped first.
    layout_.reset();
    painter_ = nullptr;
    printer_ = nullptr;
    Fire(OnAfterPrint);
    return ok;
}

}  // namespace zuv
