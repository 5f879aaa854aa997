// monitorshots OUT_DIR: draws the options dialog, the bar-settings and sound dialogs and the
// tariff editor over a demo phonebook and tariff, and saves each as a PNG, for the pictures
// in docs/. Run it on a display (xvfb-run works); it writes nothing outside a temporary folder.
#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/bar/connections_form.h"
#include "monitor/desk/desk.h"
#include "monitor/desk/tarif_form.h"
#include "monitor/options/event_dialogs.h"
#include "monitor/options/settings_form.h"
#include "monitor/records/tarif.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/qt/window_picture.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_translations.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"

using namespace zuv;

namespace {

// Fills rows 1 to 3 of a 6-column grid with three time bands and leaves row 0 unset. It saves that
// same grid under list numbers 2 through 9 with a default header, then stores eleven holiday
// dates, so the tariff editor opens on populated data.
void DemoTariff() {
    TGridData day(6, 4);
    const char* rows[3][6] = {{"0:00", "6:59", "240", "1,20", "", ""},
                              {"7:00", "18:59", "60", "1,20", "180", "1"},
                              {"19:00", "23:59", "120", "1,20", "", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c) day.SetCell(c, r + 1, rows[r][c]);
    for (int list = 2; list <= 9; ++list) SaveTarif(list, &day, TarifHeader{}, TTarifName::CommonTarif());
    SaveHolidays({"1.1.", "1.5.", "8.5.", "5.7.", "6.7.", "28.9.", "28.10.", "17.11.", "24.12.", "25.12.", "26.12."});
}

}  // namespace

// Exits with code 2 on wrong usage and 0 after all eight pictures are saved. Every setting,
// phonebook and tariff it uses lives in one temporary folder, which is wiped both before and after
// the run.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: monitorshots OUT_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    app.setApplicationName("Zuv");
    InstallFormFonts();
    InstallQtTranslations();
    const std::string out = argv[1];
    const std::string dir = (std::filesystem::temp_directory_path() / "zuv-monitorshots").string();
    // A leftover folder from an earlier run is removed first, so old settings or tariffs cannot
    // show in the pictures.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/program");
    // The trailing slash is kept, since callers may join file names straight onto the program
    // folder.
    SetProgramDir(dir + "/program/");
    SetPlatformRoot(dir + "/platform");
    ::RasSetStoreDir((dir + "/platform/ras").c_str());
    SetPromptService(std::make_shared<TScriptedPrompts>());
    // Puts two modem entries into the phonebook. The lambda answers true so that Update keeps the
    // change.
    ras::Update([](ras::State& s) {
        for (const char* name : {"Internet Praha", "Firma Brno"}) {
            ras::Entry e;
            e.name = name;
            e.deviceType = "modem";
            e.deviceName = "Standard Modem";
            s.entries.push_back(e);
        }
        return true;
    });
    // Written as CRLF INI text before DemoTariff and before any form exists.
    std::ofstream(dir + "/program/Zuv.ini")
        << "[Setting]\r\nOneTarif=1\r\nSaveFormsPosition=0\r\nGetSound=1\r\nSetLimit=1\r\nLimitTime=60\r\n"
           "LimitWarningAndDisconnecting=1\r\nCheckImpuls=1\r\nImpulsTime=5\r\nTimeForConnection=3\r\n"
           "SoundPripojeni=/usr/share/sounds/zuv/pripojeni.wav\r\nSoundOdpojeni=/usr/share/sounds/zuv/odpojeni.wav\r\n";
    DemoTariff();

    // The desk is the parent passed to the options form and to the tariff editor. It is deleted
    // last, after both of them.
    auto* desk = new TDesk();
    auto* bar = new TConnectionsForm();

    auto* options = new TSettingsForm(desk);
    const char* pages[4] = {"options.png", "options-forms.png", "options-events.png", "options-phone.png"};
    // Tab indexes 0 to 3 line up with the four names in pages, one picture per tab.
    for (int page = 0; page < 4; ++page) {
        options->PageControl->setCurrentIndex(page);
        SaveWindowPicture(options, out + "/" + pages[page]);
    }
    // The bar-settings and sound dialogs are children of the options form. Each is deleted right
    // after its picture, before options is deleted.
    auto* barSettings = new TConnectionsSettingForm(options);
    SaveWindowPicture(barSettings, out + "/bar-settings.png");
    delete barSettings;
    auto* sounds = new TSoundForm(options);
    SaveWindowPicture(sounds, out + "/sound-settings.png");
    delete sounds;
    delete options;

    auto* tarif = new TTarifForm(desk);
    // QTableWidget takes the row first, so this selects row 1, column 4 before the first picture.
    tarif->StrGrid->setCurrentCell(1, 4);
    SaveWindowPicture(tarif, out + "/tarif-editor.png");
    // The same window is saved a second time with tab 2 shown, as the flat-rate picture.
    tarif->PageControl1->setCurrentIndex(2);
    SaveWindowPicture(tarif, out + "/tarif-editor-flat-rate.png");
    delete tarif;
    delete bar;
    delete desk;
    std::filesystem::remove_all(dir);
    return 0;
}
