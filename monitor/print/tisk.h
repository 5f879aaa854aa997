#pragma once
// TTisk: prints one table on the printer of printer.h: an optional header line, a row of column
// names, the cells row after row and an optional bottom block, each in its own font; column
// widths in thousandths of an inch; a new page when the page is full, with the header and the
// column names repeated on it. Nothing of a cell's text is drawn outside its cell: a text too
// wide is cut at the cell's edge, or runs on over empty cells beside it.
#include <QElapsedTimer>
#include <QFont>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

namespace zuv {

enum class TAlignment { Left, Right, Center };

struct TColumnSetting {
    int Width = 0;  // thousandths of an inch; 0 or less: none given
    TAlignment Alignment = TAlignment::Left;
};

// The print settings of the columns, index = column.
class TColumnSettingList {
public:
    // `width` in screen pixels, stored as thousandths of an inch (halves to even); the screen's
    // pixels per inch are those of the primary screen unless given.
    void Add(int width, TAlignment alignment, double screenPixelsPerInch = 0);
    void Clear() { items_.clear(); }
    int GetCount() const { return static_cast<int>(items_.size()); }
    TColumnSetting& GetItem(int index) { return items_.at(static_cast<size_t>(index)); }
    const TColumnSetting& GetItem(int index) const { return items_.at(static_cast<size_t>(index)); }
    void Append(const TColumnSetting& setting) { items_.push_back(setting); }

private:
    std::vector<TColumnSetting> items_;
};

class TTisk {
public:
    using TNotifyEvent = std::function<void(TTisk*)>;

    TTisk();

    std::string Header;
    QFont HeaderFont;
    TAlignment HeaderAlignment = TAlignment::Left;
    bool HeaderOnEveryPage = true;
    std::vector<std::string> ColumnNames;
    QFont ColumnFont;
    bool ColumnNamesOnEveryPage = true;
    std::vector<std::string> Lines;
    QFont LineFont;
    std::vector<std::string> Bottom;
    QFont BottomFont;
    int LineSpace = 5;    // printer pixels below every line
    int ColumnSpace = 5;  // printer pixels between two columns
    TNotifyEvent OnBeforePrint, OnAfterPrint, OnBeforePrintHeader, OnAfterPrintHeader, OnBeforePrintColumnNames,
        OnAfterPrintColumnNames, OnBeforePrintBottom, OnAfterPrintBottom;

    TColumnSettingList ColumnNameSettings, LineSettings, BottomSettings;

    // Prints the table as it stands. False when an error stopped it (its text was shown in an
    // error box; the pages printed so far are kept) or when this component is printing already
    // (a print asked for from a window message handled meanwhile is refused).
    bool Print();
    bool Printing() const { return printing_; }

    // The printer used by the next Print(); null: PrinterForJob().
    std::function<std::unique_ptr<QPrinter>()> PrinterFactory;

private:
    void FitColumnWidths(QPrinter& printer);
    void PrintHeader();
    void PrintColumnNames();
    struct TEdges {
        int left, right;
    };
    // The left and right edges of the cells of a line, in printer pixels.
    std::vector<TEdges> CellEdges(const TColumnSettingList& settings) const;
    void PrintRows(const std::vector<std::string>& cells, const TColumnSettingList& settings, const QFont& font,
                   bool moreAfter);
    void PrintLine(const std::string* cells, const TColumnSettingList& settings, const std::vector<TEdges>& edges);
    // A layout of one line of text in the painter's font, as drawText lays out a single line.
    void NewLayout(std::optional<QTextLayout>& layout) const;
    static QTextLine LayOut(QTextLayout& layout, const QString& text);
    // A cell's text as one line: line breaks become blanks.
    static QString OneLine(const std::string& text);
    // Draws `text` (laid out as `line`) between `left` and `right` at CurrentY, aligned, and cut
    // to the whole characters that fit: nothing of it lies outside.
    void PrintCell(const QString& text, QTextLine line, int left, int right, TAlignment alignment);
    QString CutToWidth(const QString& text, qreal room, TAlignment alignment) const;
    // Makes `font` the one drawn with, and measures it.
    void SelectFont(const QFont& font);
    // Pending window messages are handled every few hundredths of a second while cells are
    // printed: the window stays responsive without an event-loop pass per cell.
    void PumpMessagesWhenDue();
    static constexpr qint64 kPumpIntervalMs = 20;
    void NewPage();
    int LineHeight(const QFont& font) const;
    int CellPixels(int width) const;
    void Fire(const TNotifyEvent& event) {
        if (event) event(this);
    }

    QPrinter* printer_ = nullptr;
    QPainter* painter_ = nullptr;
    int lineHeight_ = 0;
    std::optional<QTextLayout> layout_;  // in the selected font, for every cell
    QElapsedTimer sincePump_;
    int CurrentY = 0;
    int Resolution = 0;
    bool printing_ = false;
};

}  // namespace zuv
