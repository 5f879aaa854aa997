#include "monitor/print/tisk.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <cmath>
#include <stdexcept>

#include "monitor/print/printer.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

// Round to the nearest integer, halves to the even neighbour.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

Qt::Alignment QtAlignment(TAlignment alignment) {
    switch (alignment) {
        case TAlignment::Right: return Qt::AlignRight;
        case TAlignment::Center: return Qt::AlignHCenter;
        default: return Qt::AlignLeft;
    }
}

void PumpMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// A failure inside the print job.
class EPrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

void TColumnSettingList::Add(int width, TAlignment alignment, double screenPixelsPerInch) {
    if (screenPixelsPerInch <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        screenPixelsPerInch = screen ? screen->logicalDotsPerInch() : 96;
    }
    items_.push_back({RoundEven(width * 1000.0 / screenPixelsPerInch), alignment});
}

TTisk::TTisk() : HeaderFont("MS Sans Serif", 8), ColumnFont(HeaderFont), LineFont(HeaderFont), BottomFont(HeaderFont) {}

int TTisk::LineHeight(const QFont& font) const { return QFontMetrics(font, printer_).height(); }

int TTisk::CellPixels(int width) const { return RoundEven(0.001 * width * Resolution); }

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
        const int share = static_cast<int>((static_cast<long long>(pageWidth) * 1000 / Resolution - given) / missing);
        for (int c = 0; c < columns; ++c) {
            if (c < list->GetCount()) {
                if (list->GetItem(c).Width <= 0) list->GetItem(c).Width = share;
            } else {
                list->Append({share, TAlignment::Left});
            }
        }
    }
}

void TTisk::PrintCell(const std::string& text, int x, int width, TAlignment alignment) {
    const QRect cell(x, CurrentY, CellPixels(width), LineHeight(painter_->font()));
    painter_->save();
    painter_->setClipRect(cell);
    painter_->drawText(cell, QtAlignment(alignment) | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(text));
    painter_->restore();
    PumpMessages();
}

void TTisk::PrintHeader() {
    Fire(OnBeforePrintHeader);
    painter_->setFont(HeaderFont);
    const int height = LineHeight(HeaderFont);
    const QRect line(0, CurrentY, printer_->pageRect(QPrinter::DevicePixel).toRect().width(), height);
    painter_->save();
    painter_->setClipRect(line);
    painter_->drawText(line, QtAlignment(HeaderAlignment) | Qt::AlignTop | Qt::TextSingleLine,
                       QString::fromStdString(Header));
    painter_->restore();
    CurrentY += height + LineSpace;
    Fire(OnAfterPrintHeader);
}

void TTisk::PrintColumnNames() {
    Fire(OnBeforePrintColumnNames);
    painter_->setFont(ColumnFont);
    const int height = LineHeight(ColumnFont);
    int x = 0;
    for (size_t c = 0; c < ColumnNames.size(); ++c) {
        const TColumnSetting& s = ColumnNameSettings.GetItem(static_cast<int>(c));
        PrintCell(ColumnNames[c], x, s.Width, s.Alignment);
        x += ColumnSpace + CellPixels(s.Width);
    }
    CurrentY += height + LineSpace;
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
    painter_->setFont(font);
    int height = LineHeight(font);
    const int pageHeight = printer_->pageRect(QPrinter::DevicePixel).toRect().height();
    for (size_t i = 0; i < cells.size(); i += columns) {
        int x = 0;
        for (size_t c = 0; c < columns; ++c) {
            const TColumnSetting& s = settings.GetItem(static_cast<int>(c));
            PrintCell(cells[i + c], x, s.Width, s.Alignment);
            x += ColumnSpace + CellPixels(s.Width);
        }
        CurrentY += height + LineSpace;
        // A full page is followed by a new one only when something is left to print on it.
        if (CurrentY + height > pageHeight && (moreAfter || i + columns < cells.size())) {
            NewPage();
            painter_->setFont(font);
            height = LineHeight(font);
        }
    }
}

void TTisk::NewPage() {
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
    if (printing_) return false;
    printing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{printing_};

    Fire(OnBeforePrint);
    std::unique_ptr<QPrinter> printer = PrinterFactory ? PrinterFactory() : PrinterForJob();
    printer_ = printer.get();
    CurrentY = 0;
    Resolution = std::max(printer->logicalDpiX(), printer->logicalDpiY());
    FitColumnWidths(*printer);
    const size_t columns = ColumnNames.size();
    const size_t bottomRows = columns == 0 ? 0 : (Bottom.size() + columns - 1) / columns;

    bool ok = true;
    QPainter painter;
    try {
        if (!painter.begin(printer.get())) throw EPrintError("Tiskárnu nelze otevřít");
        painter_ = &painter;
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
        if (painter.isActive()) painter.end();
        MessageBox(e.what(), "Chyba", MsgIcon::Error, MsgButtons::OK);
    }
    if (painter.isActive()) painter.end();
    painter_ = nullptr;
    printer_ = nullptr;
    Fire(OnAfterPrint);
    return ok;
}

}  // namespace zuv
