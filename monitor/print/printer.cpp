#include "monitor/print/printer.h"

#include <QPrinter>

#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {
bool chosen = false;
}

QPrinter& ChosenPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void PreparePrinterSetup() {
    if (chosen) return;
    // Until the user chose, the set-up offers what a print does without it: a PDF file in the
    // program folder.
    QPrinter& printer = ChosenPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(ProgramFile("Tisk.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
}

bool PrinterChosen() { return chosen; }
void SetPrinterChosen(bool on) { chosen = on; }

std::unique_ptr<QPrinter> PrinterForJob() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (chosen) {
        const QPrinter& set = ChosenPrinter();
        if (set.outputFormat() == QPrinter::PdfFormat) {
            // The set-up chose a file: the print goes there.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(set.outputFileName());
            Journal().write("PRINT", {"pdf", set.outputFileName().toStdString()});
        } else {
            printer->setPrinterName(set.printerName());
        }
        printer->setPageLayout(set.pageLayout());
        printer->setCopyCount(set.copyCount());
        return printer;
    }
    std::string path = ProgramFile("Tisk.pdf");
    for (int n = 2; FileExists(path); ++n) path = ProgramFile("Tisk-" + std::to_string(n) + ".pdf");
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(path));
    printer->setPageSize(QPageSize(QPageSize::A4));
    Journal().write("PRINT", {"pdf", path});
    return printer;
}

}  // namespace zuv
