#pragma once
// TTisk: prints one table on the printer of printer.h: an optional header line, a row of column
// names, the cells row after row and an optional bottom block, each in its own font; column
// widths in thousandths of an inch; a new page when the page is full, with the header and the
// column names repeated on it.
#include <QFont>
#include <functional>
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
    void PrintRows(const std::vector<std::string>& cells, const TColumnSettingList& settings, const QFont& font,
                   bool moreAfter);
    void PrintCell(const std::string& text, int x, int width, TAlignment alignment);
    void NewPage();
    int LineHeight(const QFont& font) const;
    int CellPixels(int width) const;
    void Fire(const TNotifyEvent& event) {
        if (event) event(this);
    }

    QPrinter* printer_ = nullptr;
    QPainter* painter_ = nullptr;
    int CurrentY = 0;
    int Resolution = 0;
    bool printing_ = false;
};

}  // namespace zuv
