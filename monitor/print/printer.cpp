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

// The print component's gaps between columns and below lines are 5 printer pixels: at the
// resolution of an office laser printer a gap that keeps cells apart, to the eye and to a text
// extractor. At the PDF writer's own 1200 they shrink to a tenth of a millimetre and the cells
// of a row run together.
constexpr int kPdfPixelsPerInch = 300;

std::unique_ptr<QPrinter> PdfPrinter(const std::string& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(kPdfPixelsPerInch);
    printer->setOutputFileName(QString::fromStdString(path));
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

std::unique_ptr<QPrinter> PrinterForJob() {
    if (chosen) {
        const QPrinter& set = ChosenPrinter();
        std::unique_ptr<QPrinter> printer;
        if (set.outputFormat() == QPrinter::PdfFormat) {
            // The set-up chose a file: the print goes there.
            Journal().write("PRINT", {"pdf", set.outputFileName().toStdString()});
            printer = PdfPrinter(set.outputFileName().toStdString());
        } else {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setPrinterName(set.printerName());
        }
        printer->setPageLayout(set.pageLayout());
        printer->setCopyCount(set.copyCount());
        return printer;
    }
    std::string path = ProgramFile("Tisk.pdf");
    for (int n = 2; FileExists(path); ++n) path = ProgramFile("Tisk-" + std::to_string(n) + ".pdf");
    Journal().write("PRINT", {"pdf", path});
    return PdfPrinter(path);
}

}  // namespace zuv
