// setup-pages OUTDIR: draws every page of the wizard, the disk prompt and the folder dialog
// over sample setup data on a machine of its own (a temporary platform root) and saves each as
// a PNG in OUTDIR.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>

#include "platform/base/paths.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_translations.h"
#include "setup/wizard/dialogs.h"
#include "setup/wizard/wizardform.h"
#include "setup/winsys/system.h"

using namespace zuv::setup;

namespace {

// Events are processed several times so layout and painting settle before the grab. A failed save
// is reported on stderr and does not stop the run; each saved path is printed.
void Save(QWidget& w, const QString& dir, const char* name) {
    w.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString file = dir + "/" + name;
    if (!w.grab().save(file)) std::fprintf(stderr, "setup-pages: cannot write %s\n", qPrintable(file));
    else std::printf("%s\n", qPrintable(file));
}

// The byte counts are taken from the bodies, so the license and info pages are not skipped.
// ShortcutsWanted and CreateTargetDir keep the group and folder pages. A payload of 1572865 bytes
// shows as "1.6" MB.
TSetupData SampleData() {
    TSetupData d;
    d.Header.ProductTitle = "Zuv";
    d.Header.VersionedTitle = "Zuv 1.0";
    d.Header.DefaultTargetDir = "{pf}\\Zuv";
    d.Header.DefaultMenuGroup = "Zuv";
    d.Header.HeaderFlags = CatalogHeader::CreateTargetDir | CatalogHeader::OfferNoShortcuts;
    d.LicenseBody =
        "LICENČNÍ SMLOUVA\r\n\r\nTento program smíte používat na libovolném počtu počítačů. Program se poskytuje "
        "tak, jak je, bez jakékoli záruky.\r\n\r\nInstalací programu vyjadřujete souhlas s touto smlouvou.";
    d.InfoBeforeBody = "Zuv sleduje vytáčená spojení, počítá jejich čas a impulzy a oceňuje je podle vašich tarifů."
                       "\r\n\r\nPřed instalací ukončete starší verzi programu.";
    d.InfoAfterBody = "Zuv se spouští do oznamovací oblasti. Nastavení najdete v nabídce Možnosti.";
    d.Header.LicenseBytes = static_cast<int32_t>(d.LicenseBody.size());
    d.Header.InfoBeforeBytes = static_cast<int32_t>(d.InfoBeforeBody.size());
    d.Header.InfoAfterBytes = static_cast<int32_t>(d.InfoAfterBody.size());
    d.ShortcutsWanted = true;
    d.TotalPayloadSize = 1572865;
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zuv::InstallFormFonts();
    zuv::InstallQtTranslations();
    // Fonts and translations are installed before the argument check; a missing OUTDIR exits with
    // code 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: setup-pages OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    // A machine of its own: drive C: with a few folders and program groups.
    QTemporaryDir root;
    // The platform root points into the temporary folder, which is removed on exit. The system
    // configuration is reloaded after the root changes, and drive C: is the folder setup/drives/C
    // under it.
    zuv::SetPlatformRoot(root.path().toStdString());
    zuv::winsys::ReloadSystemConfig();
    const std::filesystem::path c = root.path().toStdString() + "/setup/drives/C";
    for (const char* f : {"Program Files/Common Files", "Program Files/Internet Explorer", "WINDOWS/Start Menu/Programs/Hry",
                          "WINDOWS/Start Menu/Programs/Příslušenství", "WINDOWS/Start Menu/Programs/Po spuštění",
                          "Dokumenty", "DISK2"})
        std::filesystem::create_directories(c / f);

    const TSetupData data = SampleData();
    TWizardContext context;
    context.Data = &data;
    // Only the sample default folder is expanded; any other text passes through unchanged.
    context.ExpandPathVars = [](const std::string& s) { return s == "{pf}\\Zuv" ? "C:\\Program Files\\Zuv" : s; };
    context.CommonProgramsFolder = [] { return std::string("C:\\WINDOWS\\Start Menu\\Programs"); };
    // Closing always succeeds, so no quit question can block the run.
    context.CloseBackground = [] { return true; };

    TWizardForm wizard(context);
    wizard.show();
    static const char* const names[] = {"setup-welcome.png", "setup-license.png", "setup-info-before.png",
                                        "setup-folder.png",  "setup-group.png",   "setup-ready.png",
                                        "setup-info-after.png"};
    // Pages are chosen by setting CurrentPageNo, not through Next, so every page is drawn whatever
    // the skip rules or input tests say. The names are in page order.
    for (int page = wpWelcome; page <= wpInfoAfter; ++page) {
        wizard.Logic().CurrentPageNo = page;
        wizard.RefreshPage();
        Save(wizard, out, names[page]);
    }
    wizard.ShowFinished(false, true);
    // The page is forced to the finished page after each ShowFinished call, so the finished page
    // itself is drawn.
    wizard.Logic().CurrentPageNo = wpFinished;
    wizard.RefreshPage();
    Save(wizard, out, "setup-finished.png");
    wizard.ShowFinished(true, false);
    wizard.Logic().CurrentPageNo = wpFinished;
    wizard.RefreshPage();
    Save(wizard, out, "setup-finished-restart.png");
    wizard.hide();

    TNewDiskForm disk;
    disk.Prepare(2, "SETUP.2", "C:\\");
    Save(disk, out, "setup-disk-prompt.png");
    disk.hide();

    TSelDirForm folders(nullptr);
    // The fake drive has this folder, so the dialog opens on real rows.
    folders.DirList->GoToFolder("C:\\Program Files");
    Save(folders, out, "setup-folder-dialog.png");
    return 0;
}
