// viewshots OUT_DIR: fills a program folder with demo records, opens the overview, graph,
// archive, repair and export windows over them and saves each as a PNG, for the pictures in docs/.
// Run it on a display (xvfb-run works); it writes nothing else.
#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>
#include <string>

#include "monitor/records/records.h"
#include "monitor/views/archiv_form.h"
#include "monitor/views/export_form.h"
#include "monitor/views/graf_form.h"
#include "monitor/views/prehled_form.h"
#include "monitor/views/repair_form.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/qt/window_picture.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_translations.h"

using namespace zuv;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: viewshots OUT_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    InstallFormFonts();
    InstallQtTranslations();
    const std::string out = argv[1];
    // The folder is emptied first, so old records cannot mix into the pictures.
    const std::string dir = (std::filesystem::temp_directory_path() / "zuv-viewshots").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SetProgramDir(dir + "/");
    SetPromptService(std::make_shared<TScriptedPrompts>());

    // Two weeks of calls of two entries.
    {
        // Rewrite starts the entry file afresh. Commit runs once all 42 records (14 days × 3
        // calls) are written, before the writer leaves its scope.
        TValueWriter outFile(ProgramFile(kEntryFile), TValueWriter::Mode::Rewrite);
        for (int day = 0; day < 14; ++day) {
            for (int call = 0; call < 3; ++call) {
                // Hours move by call and by day % 4. Example: day 1, call 1 starts on 2 Dec 2026
                // at 14:07. It lasts 5 + 42 % 80 = 47 minutes, giving 1 + 47 / 3 = 16 impulses
                // costing 25.6. Call 1 is always "Internet Brno".
                const TDateTime start = EncodeDateTime(2026, 12, 1 + day, 8 + call * 5 + day % 4, (day * 7) % 60, 0);
                const int minutes = 5 + (day * 13 + call * 29) % 80;
                const int impulses = 1 + minutes / 3;
                // Times are fractions of a day, so minutes / 1440.0 gives both the end offset and
                // the duration.
                WriteRecord(outFile, ConnectionRecord{call == 1 ? "Internet Brno" : "Internet Praha", start,
                                                      start + minutes / 1440.0, minutes / 1440.0, impulses,
                                                      impulses * 1.6});
            }
        }
        outFile.Commit();
    }
    // 3 + 4/24 + 5/1440 + 6/86400 is 3 days 4 h 5 min 6 s expressed in days. sums must outlive
    // prehled, which holds its address.
    std::vector<TSuma> sums = {{"Internet Praha", "1.12.2026", 3 + 4 / 24.0 + 5 / 1440.0 + 6 / 86400.0, 1234, 1974.4, 120.5},
                               {"Internet Brno", "1.12.2026", 0.5, 320, 512, 0}};
    const std::vector<std::string> entries = {"Internet Praha", "Internet Brno"};

    auto* prehled = new TPrehledForm(nullptr, &sums, entries);
    prehled->Records->FromDate->setDate(QDate(2026, 12, 1));
    prehled->Records->ToDate->setDate(QDate(2026, 12, 14));
    // The date range is set before the click, so the sums page is filled for 1 to 14 December.
    prehled->Records->Button3Click();
    SaveWindowPicture(prehled, out + "/overview-sums.png");
    prehled->Pages->setCurrentIndex(1);
    SaveWindowPicture(prehled, out + "/overview.png");

    prehled->Records->FromRecord->setDate(QDate(2026, 12, 1));
    prehled->Records->ToRecord->setDate(QDate(2026, 12, 14));
    // Button 2 of GrafGroup is checked first, and the click then opens the graph window reached
    // through GrafForm.
    prehled->Records->GrafGroup->button(2)->setChecked(true);
    prehled->Records->Button2Click();
    SaveWindowPicture(GrafForm, out + "/graph-hours.png");
    GrafForm->close();
    // Runs any deferred deletion the close queued, so the first graph window is gone before the
    // second click opens the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    prehled->Records->GrafGroup->button(0)->setChecked(true);
    prehled->Records->Button2Click();
    SaveWindowPicture(GrafForm, out + "/graph.png");
    GrafForm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto* archiv = new TArchivForm(nullptr, entries);
    // The archive is saved with tab 3 shown.
    archiv->PageControl1->setCurrentIndex(3);
    SaveWindowPicture(archiv, out + "/archive.png");
    auto* repair = new TRepairForm(nullptr);
    SaveWindowPicture(repair, out + "/repair.png");
    auto* exportForm = new TDialogExportForm(nullptr, entries);
    // The click runs before the picture, so the export dialog is shown in the state that click
    // leaves.
    exportForm->SpeedButton2Click();
    SaveWindowPicture(exportForm, out + "/export.png");
    return 0;
}
