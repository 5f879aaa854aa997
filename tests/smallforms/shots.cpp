// Renders the entry properties, TCP/IP, dial, telephone list and information windows to PNG
// files for the documentation: smallforms_shots OUTDIR (run it on a display, e.g. xvfb-run).
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <filesystem>

#include "monitor/smallforms/info_forms.h"
#include "monitor/smallforms/phone_forms.h"
#include "monitor/smallforms/properties_form.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_translations.h"
#include "platform/qt/window_picture.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include <fstream>
#include <cstdlib>

using namespace zuv;

namespace {

// Sizes the window to its content before taking the picture.
void Save(QWidget* w, const std::string& file) {
    w->adjustSize();
    SaveWindowPicture(w, file);
}

}  // namespace

int main(int argc, char** argv) {
    // The application must exist before fonts and translations are installed or any window is
    // built.
    QApplication app(argc, argv);
    InstallFormFonts();
    InstallQtTranslations();
    // Without an output directory, exits with 2 and writes no picture.
    if (argc < 2) return 2;
    const std::string out = argv[1];
    char programTemplate[] = "/tmp/zuv-shots-XXXXXX";
    char platformTemplate[] = "/tmp/zuv-shots-XXXXXX";
    // Two separate temporary folders keep the program's files and the platform's stores (dial-up
    // entries, telephony lines) out of the real system; both are removed before a normal exit.
    const std::filesystem::path program = ::mkdtemp(programTemplate), platform = ::mkdtemp(platformTemplate);
    SetProgramDir(program.string() + "/");
    SetPlatformRoot(platform.string());
    ::RasSetStoreDir(platform.string());
    // Scripted prompts keep any message box from waiting for a user.
    SetPromptService(std::make_shared<TScriptedPrompts>());
    std::filesystem::create_directories(platform / "tapi");
    // Gives the telephony layer one line, "Standard Modem", the device the entry's properties and
    // the dial window name.
    std::ofstream(platform / "tapi" / "lines.ini") << "[Tapi]\nSerialModems=0\n[Line0]\nName=Standard Modem\n";
    // Three saved numbers so the dial and list windows have entries to show.
    SavePhoneList({{"Firma", "224 000 111"}, {"Poskytovatel", "971 101 010"}, {"Servis", "602 333 444"}});

    TRasConnectionProperties p;
    p.UseCountryAndAreaCodes = true;
    p.CountryCode = 420;
    p.AreaCode = "2";
    p.PhoneNumber = "971101010";
    p.DeviceName = "Standard Modem";
    p.IP = p.PPP = p.SwCompression = p.RequireEncryptedPw = true;
    p.SpecificNameServers = true;
    p.IpAddress = "0.0.0.0";
    p.DnsAddress = "10.0.0.1";
    p.DnsAltAddress = "10.0.0.2";
    p.WinsAddress = p.WinsAltAddress = "0.0.0.0";
    // The entry reader always returns p and the writer ignores what it gets, so no window can
    // change what the pictures show.
    TEntryAccess access{"Internet", [p] { return p; }, [](const TRasConnectionProperties&) {}};
    auto* properties = new TPropertiesForm(nullptr, access);
    properties->ShowProperties(p);
    Save(properties, out + "/properties.png");
    // Index 1 is the second tab of the properties window, pictured as the network page.
    properties->PageControl->setCurrentIndex(1);
    Save(properties, out + "/properties-network.png");
    auto* tcp = new TTCPForm(nullptr, access);
    tcp->ShowProperties(p);
    Save(tcp, out + "/tcpip.png");

    auto* dial = new TDialForm(nullptr, TLineSetting{"Standard Modem", 1, 1});
    dial->FormActivate();
    // Picks the second stored number and runs the change handler, so the window shows that entry's
    // details as a user's choice would.
    dial->Seznam->setCurrentIndex(1);
    dial->SeznamChange();
    Save(dial, out + "/dial.png");
    auto* list = new TSeznamForm(nullptr);
    list->FormActivate();
    list->Seznam->setCurrentRow(0);
    // Not passed through Save, so no adjustSize runs before the picture.
    SaveWindowPicture(list, out + "/phone-list.png");  // at the size it opens at
    Save(new TInformationForm(nullptr), out + "/information.png");
    Save(new TAboutForm(nullptr), out + "/about.png");
    Save(new TSupportForm(nullptr), out + "/support.png");
    std::filesystem::remove_all(program);
    std::filesystem::remove_all(platform);
    return 0;
}
