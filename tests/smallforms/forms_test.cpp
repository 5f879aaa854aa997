// The entry properties, TCP/IP, dial, telephone list, information, about and support windows,
// opened as the main window opens them, over the stand-in phonebook and telephony lines.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "monitor/desk/desk_windows.h"
#include "monitor/smallforms/info_forms.h"
#include "monitor/smallforms/phone_forms.h"
#include "monitor/smallforms/properties_form.h"
#include "tests/bar/desk_fixture.h"

using namespace zuv;

namespace {

// Fixture for every test below. Each test calls Start() before Open(), so the lines file and the
// "Firma" entry written here are in place when the main window first loads them.
class FormsTest : public zuvtest::DeskFixture {
protected:
    // Every test builds a fresh fixture, so each one starts from these two lines and this one
    // entry, whatever an earlier test changed.
    FormsTest() {
        std::filesystem::create_directories(platform / "tapi");
        // Line0 is "Interní modem" and Line1 is "Standard Modem". The dial test asks for "standard
        // modem" and expects DeviceID 1, so a line is found by name without regard to case.
        zuvtest::WriteFile(platform / "tapi" / "lines.ini",
                           "[Tapi]\nSerialModems=0\n[Line0]\nName=Interní modem\n[Line1]\nName=Standard Modem\n");
        // The mutator returns true, as every Update in this file does.
        zuv::ras::Update([](zuv::ras::State& s) {
            zuv::ras::Entry e;
            e.name = "Firma";
            e.deviceType = "modem";
            e.deviceName = "Standard Modem";
            // 420, "2" and "123456" are the values later tests expect to find kept after a refused
            // or cancelled save, or put back between cases.
            e.countryCode = 420;
            e.areaCode = "2";
            e.phoneNumber = "123456";
            e.options = 1;  // country and area codes used
            e.netProtocols = 4;  // TCP/IP
            e.dns = {10, 0, 0, 1};
            s.entries.push_back(e);
            return true;
        });
    }
    // Closes every top-level window other than the desk and the bar, then settles. Without this, a
    // form left open by one test would still exist when the next fixture starts.
    ~FormsTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != desk.get() && w != bar.get()) w->close();
        Settle();
    }
    // Reads the entry back from the phonebook. The result of FindEntry is dereferenced without a
    // check, so every test must keep an entry named "Firma".
    zuv::ras::Entry Stored() const { return *zuv::ras::ReadState()->FindEntry("Firma"); }
    // Opens the properties window the way the main window does, with the properties of the
    // connection named "Firma". The ASSERTs return only from this helper, not from the calling
    // test.
    void Open() {
        TRasConnection* c = desk->RasConnectionsList.FindByName("Firma");
        ASSERT_NE(c, nullptr);
        OpenPropertiesForm("Firma", c->GetProperties());
        ASSERT_NE(PropertiesForm, nullptr);
    }
};

}  // namespace

// The entry's options bit 1 shows as PouzTel checked. Switching it off and saving clears that bit,
// while the stored country code 420 and area code "2" stay as they were.
TEST_F(FormsTest, PropertiesShowTheEntryAndWriteItBackWithTheCodesSwitchedOffKept) {
    Start();
    Open();
    EXPECT_EQ(PropertiesForm->windowTitle(), "Vlastnosti spojení");
    EXPECT_TRUE(PropertiesForm->PouzTel->isChecked());
    EXPECT_EQ(PropertiesForm->TelStat->text(), "420");
    EXPECT_EQ(PropertiesForm->Zarizeni->currentText(), "Standard Modem");
    EXPECT_TRUE(PropertiesForm->CheckBox3->isChecked());

    // Codes switched off: the stored codes stay.
    PropertiesForm->PouzTel->setChecked(false);
    // setChecked emits toggled, not clicked, so the form's handler is called by hand here. The
    // case table further down uses click(), which runs the handler itself.
    PropertiesForm->PouzTelClick();
    EXPECT_FALSE(PropertiesForm->TelStat->isEnabled());
    PropertiesForm->Tel->setText("987654");
    PropertiesForm->BtnSaveClick();
    // The pointer is checked only after Settle, so the closing is done after BtnSaveClick returns
    // rather than inside it.
    Settle();
    EXPECT_EQ(PropertiesForm, nullptr);  // closed and freed
    EXPECT_TRUE(errors.empty());
    const auto e = Stored();
    EXPECT_EQ(e.phoneNumber, "987654");
    EXPECT_EQ(e.countryCode, 420u);
    EXPECT_EQ(e.areaCode, "2");
    EXPECT_EQ(e.options & 1, 0u);
}

// An empty country code fails to convert. The new number "111" is then not written either, so one
// bad field stops the whole save.
TEST_F(FormsTest, PropertiesRefuseACountryCodeThatIsNoNumberAndWriteNothing) {
    Start();
    Open();
    PropertiesForm->TelStat->setText("");
    PropertiesForm->Tel->setText("111");
    PropertiesForm->BtnSaveClick();
    Settle();
    EXPECT_EQ(errors, std::vector<std::string>{"'' is not a valid integer value"});
    EXPECT_NE(PropertiesForm, nullptr);  // the window stays open
    EXPECT_EQ(Stored().phoneNumber, "123456");
}

// The device name is changed before Start, so no installed line matches it. The combo box then has
// no selection, and saving writes the empty text back as the device name.
TEST_F(FormsTest, DeviceNoLongerInstalledShowsNoSelectionAndSavesAnEmptyName) {
    zuv::ras::Update([](zuv::ras::State& s) {
        s.FindEntry("Firma")->deviceName = "Odebraný modem";
        return true;
    });
    Start();
    Open();
    EXPECT_EQ(PropertiesForm->Zarizeni->currentIndex(), -1);
    PropertiesForm->BtnSaveClick();
    EXPECT_EQ(Stored().deviceName, "");
}

// A save in the TCP/IP window writes to the phonebook at once. Cancelling the properties window
// afterwards does not take those addresses back.
TEST_F(FormsTest, TcpChangeStaysWhenThePropertiesAreCancelled) {
    Start();
    Open();
    PropertiesForm->Button1Click();
    ASSERT_NE(TCPForm, nullptr);
    EXPECT_EQ(TCPForm->windowTitle(), "Nastavení TCP/IP");
    EXPECT_FALSE(TCPForm->PDNS->isEnabled());
    TCPForm->CheckBox2->setChecked(true);
    TCPForm->CheckBox2Click();
    // Parts padded with spaces, as in "192.168.  1.  1", are still read as their numbers; the
    // expected stored address is 192.168.1.1.
    TCPForm->PDNS->setText("192.168.  1.  1");
    TCPForm->SDNS->setText("");
    TCPForm->PWINS->setText("0.0.0.0");
    TCPForm->SWINS->setText("0.0.0.0");
    // An empty name-server field with TCP/IP on: the conversion error, nothing written.
    TCPForm->BtnSaveClick();
    EXPECT_EQ(errors, std::vector<std::string>{"'' is not a valid integer value"});
    EXPECT_EQ(Stored().dns, (zuv::ras::IpAddr{10, 0, 0, 1}));
    TCPForm->SDNS->setText("8.8.8.8");
    TCPForm->BtnSaveClick();
    Settle();
    EXPECT_EQ(TCPForm, nullptr);
    PropertiesForm->Button3->click();  // "Zrušit"
    Settle();
    const auto e = Stored();
    EXPECT_EQ(e.dns, (zuv::ras::IpAddr{192, 168, 1, 1}));
    EXPECT_EQ(e.dnsAlt, (zuv::ras::IpAddr{8, 8, 8, 8}));
}

// A part above 255 brings up an error box and is never taken modulo 256. The window stays open and
// the IP address remains 0.0.0.0.
TEST_F(FormsTest, AddressPartsAbove255AreRefusedWithABoxNeverWrapped) {
    Start();
    Open();
    PropertiesForm->Button1Click();
    ASSERT_NE(TCPForm, nullptr);
    TCPForm->CheckBox1->setChecked(true);
    TCPForm->CheckBox1Click();
    TCPForm->IP->setText("10.300.  0.  1");
    TCPForm->BtnSaveClick();
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tChyba\terror\tOK\tČást adresy '300' je mimo rozsah 0 až 255.\tOK"});
    EXPECT_NE(TCPForm, nullptr);
    EXPECT_EQ(Stored().ip, (zuv::ras::IpAddr{0, 0, 0, 0}));
    // Switched-off fields are neither checked nor written: the stored servers stay.
    for (const char* text : {"", "1.2.3", "255.255.255.255"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AddressPartOutOfRange(text), "");
    }
    // When a part is too large, the result is that part's text, for example "999" or "256".
    EXPECT_EQ(AddressPartOutOfRange("999.1.1.1"), "999");
    EXPECT_EQ(AddressPartOutOfRange("1.1.1.256"), "256");
    // A leading space is accepted. The name server is not touched because its field was never
    // switched on.
    TCPForm->IP->setText(" 10.  0.  0.  2");
    TCPForm->BtnSaveClick();
    EXPECT_EQ(Stored().ip, (zuv::ras::IpAddr{10, 0, 0, 2}));
    EXPECT_EQ(Stored().dns, (zuv::ras::IpAddr{10, 0, 0, 1}));
}

// Start runs once for the whole table. Each case opens the properties window again, and the entry
// is put back at the end of every case.
TEST_F(FormsTest, PropertiesConvertTheCountryCodeAlsoWithTheCodesSwitchedOff) {
    // What is typed into "Směrové číslo státu" while the codes are on, whether they are then
    // switched off, and what "Použít" does: the error shown (the window stays, nothing written),
    // or the country code and area code stored.
    struct Case {
        const char* name;
        QString typed;
        bool switchOff;
        std::string error;
        uint32_t countryCode;
        std::string areaCode;
    };
    const Case cases[] = {
        {"codes on, a number", "44", false, "", 44, "2"},
        {"codes switched off, a number: the stored codes stay", "44", true, "", 420, "2"},
        {"codes switched off, emptied", "", true, "'' is not a valid integer value", 420, "2"},
        {"codes switched off, no number", "4x", true, "'4x' is not a valid integer value", 420, "2"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        Open();
        // Ctrl+A and Delete empty the edit first, so the typed text replaces "420" instead of
        // being added to it.
        QTest::keyClick(PropertiesForm->TelStat, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(PropertiesForm->TelStat, Qt::Key_Delete);
        QTest::keyClicks(PropertiesForm->TelStat, c.typed);
        // End and "9" append a digit. "123456" becomes "1234569" when the save succeeds, which
        // shows whether the number was written.
        QTest::keyClick(PropertiesForm->Tel, Qt::Key_End);
        QTest::keyClicks(PropertiesForm->Tel, "9");
        if (c.switchOff) PropertiesForm->PouzTel->click();
        EXPECT_EQ(PropertiesForm->TelStat->isEnabled(), !c.switchOff);
        // On success the window closes itself. On an error it stays open, and the quoted text in
        // the message is exactly what was typed, for example '4x'.
        PropertiesForm->Button2->click();  // "Použít"
        Settle();
        const auto e = Stored();
        EXPECT_EQ(e.countryCode, c.countryCode);
        EXPECT_EQ(e.areaCode, c.areaCode);
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(PropertiesForm, nullptr);
            EXPECT_EQ(e.phoneNumber, "1234569");
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
            ASSERT_NE(PropertiesForm, nullptr);  // the window stays open
            EXPECT_EQ(e.phoneNumber, "123456");
            // Cancelling frees the window, so the next case's Open starts a new form instead of
            // one still holding this case's text.
            PropertiesForm->Button3->click();  // "Zrušit"
            Settle();
        }
        // Puts back the codes, the number and options bit 1. Without this, the second case would
        // start from 44 and its expected 420 would fail.
        zuv::ras::Update([](zuv::ras::State& s) {
            auto* f = s.FindEntry("Firma");
            f->countryCode = 420;
            f->areaCode = "2";
            f->phoneNumber = "123456";
            f->options = 1;
            return true;
        });
    }
}

TEST_F(FormsTest, TcpWindowReplacesEveryAddressFromItsEdits) {
    // The entry has TCP/IP on (or off) and the name server 10.0.0.1; an address field is
    // switched on, typed into (an empty text clears it) and switched off again before "Použít".
    // Every address is taken from its edit, switched on or not, as the phonebook converts it:
    // only while TCP/IP is on, refused with the conversion error when it is no number, and
    // refused with a box when a part is above 255.
    struct Case {
        const char* name;
        bool tcpIp;
        bool serverField;  // a name server (else the own IP address)
        QString typed;
        zuv::ras::IpAddr stored;  // the field's address afterwards
        std::string error;
        std::string box;
    };
    // none is the all-zero address that each case first stores as the own IP address.
    const zuv::ras::IpAddr dns{10, 0, 0, 1}, none{0, 0, 0, 0};
    const Case cases[] = {
        {"server typed, switched off", true, true, "192.168.1.1", {192, 168, 1, 1}, "", ""},
        {"IP address typed, switched off", true, false, "10.0.0.2", {10, 0, 0, 2}, "", ""},
        {"server emptied, switched off", true, true, "", dns, "'' is not a valid integer value", ""},
        {"server above 255, switched off", true, true, "300.1.1.1", dns, "",
         "BOX\tChyba\terror\tOK\tČást adresy '300' je mimo rozsah 0 až 255.\tOK"},
        {"TCP/IP off: server emptied, the stored one stays", false, true, "", dns, "", ""},
        {"TCP/IP off: IP address typed, the stored one stays", false, false, "10.0.0.2", none, "", ""},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        // Clearing the journal makes Lines("BOX") hold only the boxes of this case.
        Journal().clear();
        // Sets the TCP/IP protocol bit (4) on or off and resets both addresses. Each case
        // therefore checks one field against known starting values.
        zuv::ras::Update([&](zuv::ras::State& s) {
            auto* f = s.FindEntry("Firma");
            f->netProtocols = c.tcpIp ? 4 : 0;
            f->ip = none;
            f->dns = dns;
            return true;
        });
        Open();
        PropertiesForm->Button1->click();  // "Nastavit TCP/IP"
        ASSERT_NE(TCPForm, nullptr);
        // CheckBox2 with PDNS is the name server; CheckBox1 with IP is the own address.
        QCheckBox* field = c.serverField ? TCPForm->CheckBox2 : TCPForm->CheckBox1;
        QLineEdit* edit = c.serverField ? TCPForm->PDNS : TCPForm->IP;
        // The first click enables the edit and the second disables it again. Every case therefore
        // saves with the field switched off but holding the typed text.
        field->click();
        ASSERT_TRUE(edit->isEnabled());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, c.typed);
        field->click();
        ASSERT_FALSE(edit->isEnabled());
        TCPForm->Button1->click();  // "Použít"
        Settle();
        const auto e = Stored();
        EXPECT_EQ(c.serverField ? e.dns : e.ip, c.stored);
        EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        EXPECT_EQ(Lines("BOX"), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        // The window closes only when there is neither a conversion error nor a box. Otherwise it
        // is cancelled here, and in both paths the properties window is cancelled too.
        EXPECT_EQ(TCPForm == nullptr, c.error.empty() && c.box.empty());
        if (TCPForm) TCPForm->Button2->click();  // "Zrušit"
        PropertiesForm->Button3->click();
        Settle();
    }
}

TEST_F(FormsTest, DialWindowPicksTheSettingsLineAndKeepsItsList) {
    // The settings use CRLF line ends. The lower-case LineName picks Line1, and LineDialingType=1
    // is expected to give tone dialling, without any box.
    Start("[Setting]\r\nOneTarif=0\r\nLineName=standard modem\r\nLineDialingType=1\r\n");
    OpenDialForm(TShow::Shown);
    ASSERT_NE(DialForm, nullptr);
    EXPECT_EQ(DialForm->windowTitle(), "Vytočit");
    EXPECT_EQ(DialForm->TapiDial1.DeviceID, 1);
    EXPECT_EQ(DialForm->TapiDial1.DialingType, dtTone);
    EXPECT_TRUE(Lines("BOX").empty());

    DialForm->SpeedButtonClick(4);  // "&5"
    DialForm->SpeedButtonClick(9);  // "&0"
    EXPECT_EQ(DialForm->Number->text(), "50");

    // The two prompts are answered in the order they are asked: the name, then the number. Adding
    // the entry selects it, fills in its number and writes Seznam.dat in the program folder.
    prompts->addAnswer("Zadejte jméno", "Pavel");
    prompts->addAnswer("Zadejte telefonní číslo", "777 888");
    DialForm->PridatPolozku1Click();
    EXPECT_EQ(DialForm->Seznam->currentText(), "Pavel");
    EXPECT_EQ(DialForm->Number->text(), "777 888");
    EXPECT_TRUE(std::filesystem::exists(program / "Seznam.dat"));

    // An entry added in the editor shows in the dial window at its next activation, the
    // selection kept; the selected entry removed there empties the number.
    OpenSeznamForm();
    ASSERT_NE(SeznamForm, nullptr);
    SeznamForm->Nazev->setText("Alena");
    SeznamForm->TelCislo->setText("1");
    SeznamForm->BtnNewClick();
    // FormActivate is called directly to stand for the window becoming active again. That is when
    // the dial window reloads the list, keeping "Pavel" selected.
    DialForm->FormActivate();
    EXPECT_EQ(DialForm->Seznam->count(), 2);
    EXPECT_EQ(DialForm->Seznam->currentText(), "Pavel");
    SeznamForm->FormActivate();
    // In the editor, row 1 holds "Pavel" here, as the next check confirms.
    SeznamForm->Seznam->setCurrentRow(1);
    EXPECT_EQ(SeznamForm->Nazev->text(), "Pavel");
    SeznamForm->SmazatPolozku1Click();
    DialForm->FormActivate();
    EXPECT_EQ(DialForm->Seznam->currentIndex(), -1);
    EXPECT_EQ(DialForm->Number->text(), "");

    Journal().clear();
    // This button only brings up the box saying the choice does not work in this version.
    DialForm->Button1Click();
    EXPECT_EQ(Lines("BOX"), std::vector<std::string>{"BOX\tZuv\tnone\tOK\tV této verzi tato volba nefunguje.\tOK"});
    // Closing windows that changed nothing since their last save writes nothing.
    const auto before = std::filesystem::last_write_time(program / "Seznam.dat");
    // Both the bytes and the write time are compared. That way a rewrite with the same content is
    // caught as well as a changed file.
    const std::string bytes = zuvtest::ReadFile(program / "Seznam.dat");
    DialForm->close();
    SeznamForm->close();
    Settle();
    // Only the dial window's pointer is checked; the list editor is closed but its pointer is not
    // tested.
    EXPECT_EQ(DialForm, nullptr);
    EXPECT_EQ(zuvtest::ReadFile(program / "Seznam.dat"), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(program / "Seznam.dat"), before);
}

// Each lines file leaves the window without a line (DeviceID -1), but each case reports it
// differently. The missing line is an error message, while the other two cases show boxes of
// different kinds.
TEST_F(FormsTest, DialWindowTellsWhyItHasNoLine) {
    struct Case {
        const char* name;
        std::string lines;
        std::vector<std::string> boxes;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"no telephony", "[Tapi]\nInitialize=1\n", {"BOX\tInformace\tinformation\tOK\tBohužel nejde inicializovat TAPI\tOK"}, {}},
        {"no line", "[Tapi]\nSerialModems=0\n", {}, {"Nenalezeno zařízení pro telefonování"}},
        {"line of the settings absent", "[Tapi]\nSerialModems=0\n[Line0]\nName=Jiná\n",
         {"BOX\tUpozornění\twarning\tOK\tNení vybráno žádné zařízení pro telefonování!\tOK"}, {}},
    };
    Start("[Setting]\r\nOneTarif=0\r\nLineName=Standard Modem\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lines file is rewritten before every open and the results differ from case to case,
        // so the window reads the lines when it opens.
        zuvtest::WriteFile(platform / "tapi" / "lines.ini", c.lines);
        Journal().clear();
        errors.clear();
        OpenDialForm(TShow::Shown);
        ASSERT_NE(DialForm, nullptr);
        EXPECT_EQ(Lines("BOX"), c.boxes);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(DialForm->TapiDial1.DeviceID, -1);
        DialForm->close();
        Settle();
    }
}

TEST_F(FormsTest, InformationAboutAndSupportWindows) {
    Start();
    TSystemValues v;
    v.PlatformId = 1;
    v.MajorVersion = 4;
    v.MinorVersion = 10;
    // The expected build "2184" equals 0x0888, the low word of this value.
    v.BuildValue = 0x040A0888;
    v.ProcessorArchitecture = 0;
    v.ProcessorLevel = 6;
    v.ComputerName = "stroj";
    v.UserName = "jan";
    // 64 MiB total and 16 MiB free give the expected "65536 Kb" and "16384 Kb". The used share is
    // (64 − 16) / 64 = 75 %.
    v.TotalPhysBytes = 64ull << 20;
    v.AvailPhysBytes = 16ull << 20;
    // Built directly, without a parent, from the values above, rather than through
    // OpenInformationForm.
    auto* info = new TInformationForm(nullptr, TInformation(v));
    EXPECT_EQ(info->windowTitle(), "Informace");
    const std::pair<const char*, const char*> shown[] = {
        {"Počítač:", "stroj"},        {"Uživatel:", "jan"},       {"Organizace:", "Neznámý"},
        {"Verze:", "4.10 2184"},      {"Procesor:", "Intel Vyšší pentium"},
        {"Paměť:", "65536 Kb"},       {"Volná fyzická paměť:", "16384 Kb"},
        {"Použitá fyzická paměť:", "75 %"},
    };
    for (const auto& [caption, value] : shown) {
        // Value finds the value label for a caption. The ASSERT stops before text() would be
        // called on a null pointer for a caption the form lacks.
        ASSERT_NE(info->Value(caption), nullptr) << caption;
        EXPECT_EQ(info->Value(caption)->text(), value);
    }
    info->close();

    // The menu opens a new window each time; the launcher reuses its one.
    OpenInformationForm(false);
    TInformationForm* first = InformationForm;
    OpenInformationForm(false);
    EXPECT_EQ(InformationForm, first);
    OpenInformationForm(true);
    EXPECT_NE(InformationForm, first);

    OpenAboutForm();
    ASSERT_NE(AboutForm, nullptr);
    EXPECT_EQ(AboutForm->windowTitle(), "O aplikaci");
    EXPECT_EQ(AboutForm->Title->text(), "Talvena");
    EXPECT_TRUE(AboutForm->Title->font().bold());
    // Label7 shows exactly the text returned by ProgramVersion().
    EXPECT_EQ(AboutForm->Label7->text().toStdString(), ProgramVersion());

    OpenSupportForm(true);
    ASSERT_NE(SupportForm, nullptr);
    Journal().clear();
    // A click on link 2 passes that contact's link to the shell, which the journal records as one
    // SHELLOPEN line.
    SupportForm->LinkClick(2);
    EXPECT_EQ(Lines("SHELLOPEN"), std::vector<std::string>{std::string("SHELLOPEN\t") + kSupportContacts[2].Link});
}

TEST_F(FormsTest, PhoneListOpensWhereItsFieldsCanBeReadAndTypedIn) {
    Start();
    OpenSeznamForm();
    Settle();
    ASSERT_NE(SeznamForm, nullptr);
    // Each label shows its whole caption, and each edit holds a name or number of a usual length.
    for (QLabel* label : SeznamForm->findChildren<QLabel*>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    for (QLineEdit* edit : {SeznamForm->Nazev, SeznamForm->TelCislo})
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance("Internet Praha – 0971 101 101")) << edit->width();
    // The phone list must be tall enough for at least five rows of its font.
    EXPECT_GE(SeznamForm->Seznam->height(), 5 * SeznamForm->Seznam->fontMetrics().height());
}

TEST_F(FormsTest, SupportWindowPutsEachContactOnOneRowAtEqualIndents) {
    Start();
    OpenSupportForm(false);
    Settle();
    ASSERT_NE(SupportForm, nullptr);
    // The caption, the picture and the link of one contact side by side, in that order; the
    // same part of every contact at the same indent.
    std::vector<int> lefts[3];
    // Contacts 0 to 2 each have child labels named Caption, Picture and Link with the index
    // appended, for example "Caption1".
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::vector<QRect> parts;
        for (const char* name : {"Caption", "Picture", "Link"}) {
            auto* part = SupportForm->findChild<QLabel*>(QString("%1%2").arg(name).arg(i));
            ASSERT_NE(part, nullptr) << name;
            parts.push_back(part->geometry());
        }
        for (size_t k = 0; k < parts.size(); ++k) {
            lefts[k].push_back(parts[k].left());
            // Each part's vertical centre lies within 2 pixels of its caption's, and each part
            // starts to the right of where the one before it ends.
            EXPECT_LE(std::abs(parts[k].center().y() - parts[0].center().y()), 2) << k;
            if (k > 0) {
                EXPECT_GT(parts[k].left(), parts[k - 1].right()) << k;
            }
        }
    }
    // Each column collects one kind of part. All three contacts must have the same left edge for
    // it.
    for (const auto& column : lefts) EXPECT_EQ(column, std::vector<int>(3, column.front()));
    EXPECT_EQ(SupportForm->findChild<QLabel*>("Caption1")->text(), "E-mail: prodej a distribuce");
}
