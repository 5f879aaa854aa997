#pragma once
// The printer every print goes to: the printer or PDF file chosen in the printer set-up dialog,
// or, while nothing was chosen, a PDF file in the program folder ("Tisk.pdf", "Tisk-2.pdf", …,
// never one that exists). A PDF is journalled as PRINT<TAB>pdf<TAB>path.
#include <memory>
#include <string>

class QPrinter;

namespace zuv {

// The printer object the set-up dialog edits and the prints use.
QPrinter& ChosenPrinter();
// Whether the set-up dialog chose a printer of the system or a file.
bool PrinterChosen();
void SetPrinterChosen(bool chosen);
// Before the set-up dialog opens: while nothing was chosen, its output is a PDF file in the
// program folder ("Tisk.pdf"), as a print without a set-up uses.
void PreparePrinterSetup();

// A printer for one print job: the chosen printer, or a PDF writer at a free name.
std::unique_ptr<QPrinter> PrinterForJob();

// The PDF writer that stands in for a printer: A4 at 300 printer pixels per inch.
std::unique_ptr<QPrinter> PdfPrinter(const std::string& path);

}  // namespace zuv
