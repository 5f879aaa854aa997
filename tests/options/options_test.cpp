// The options dialog: what it shows, what "Použít" applies to the live objects and writes to
// "Zuv.ini", refusals before anything changes, starting with the session, the telephone page.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

#include <filesystem>
#include <functional>

#include "monitor/desk/desk_windows.h"
#include "monitor/notice/info_message_form.h"
#include "monitor/options/settings_form.h"
#include "monitor/smallforms/info_forms.h"
#include "monitor/smallforms/phone_forms.h"
#include "monitor/tapi/tapi_line_devices.h"
#include "tests/options/options_fixture.h"

using namespace zuv;

namespace {

const char* const kIni =
    "[Setting]\r\nOneTarif=0\r\nSaveFormsPosition=1\r\nScanningTime=1\r\nSetLimit=0\r\nLimitTime=30\r\n"
    "ImpulsTime=5\r\nLineDialingAccess=1\r\nLineDialingType=0\r\n";

class OptionsTest : public zuvtest::OptionsFixture {
protected:
    void Open() {
        AddEntries({"Praha", "Brno"});
        Start(kIni);
        form = new TSettingsForm(desk.get());
    }
    std::vector<int> Limits() const {
        std::vector<int> out;
        for (int i = 0; i < desk->RasConnectionsList.Count(); ++i) out.push_back(desk->RasConnectionsList.Items(i)->Limit());
        return out;
    }
    TSettingsForm* form = nullptr;
};

}  // namespace

TEST_F(OptionsTest, ApplyReachesTheLiveObjectsAndZuvIniKeyByKey) {
    Open();
    form->CheckStart->setChecked(true);
    form->Monitor->setValue(3);
    form->Pripocitat->setValue(20);
    form->CheckBox12->setChecked(true);
    form->CheckBox14->setChecked(false);
    form->CheckBox17->setChecked(true);
    form->CheckBox4->setChecked(true);
    form->CheckBox5->setChecked(true);
    form->CheckBox1->setChecked(false);
    form->CheckBox2->setChecked(true);
    form->CheckBox6->setChecked(true);
    form->Impuls->setValue(12);
    form->CheckBox3->setChecked(true);
    form->Minuty->setValue(45);
    form->RadioButton3->setChecked(true);
    form->RadioButton7->setChecked(true);
    ASSERT_TRUE(form->Button1Click());
    Settle();

    EXPECT_EQ(desk->RasConnectionsList.ScanningTime(), 3);
    EXPECT_EQ(Limits(), (std::vector<int>{45, 45}));
    EXPECT_TRUE(desk->ToolBar1->isHidden());
    EXPECT_FALSE(desk->mToolBar->isChecked());
    EXPECT_TRUE(desk->Typ21->isChecked());
    const std::pair<const char*, const char*> keys[] = {
        {"ScanningTime", "3"},   {"TimeForConnection", "20"},  {"CreateAsApplication", "1"},
        {"SaveFormsPosition", "1"}, {"GetSound", "1"},         {"GetMessage", "1"},
        {"CheckConnection", "0"}, {"CheckDisconnection", "1"}, {"CheckImpuls", "1"},
        {"ImpulsTime", "12"},    {"SetLimit", "1"},            {"LimitTime", "45"},
        {"LimitWarning", "0"},   {"LimitWarningAndDisconnecting", "0"}, {"LimitDisconnecting", "1"},
        {"LineName", ""},        {"LineDialingAccess", "1"},   {"LineDialingType", "1"},
        {"OneTarif", "0"},
    };
    for (const auto& [key, value] : keys) EXPECT_EQ(Ini("Setting", key), value) << key;
    // The notice window made for its looks was closed again and kept them in its layout.
    EXPECT_EQ(InfoMessageForm, nullptr);
    EXPECT_EQ(Ini("InfoMessageForm", "Border"), "1");
    // Started with the session: the Run value and the desktop's autostart entry.
    EXPECT_EQ(RunValue(), OwnProgramPath());
    const std::string entry = zuvtest::ReadFile(AutostartFile("Zuv"));
    EXPECT_NE(entry.find("Exec=\"" + OwnProgramPath() + "\"\n"), std::string::npos) << entry;
    EXPECT_TRUE(errors.empty());
}

TEST_F(OptionsTest, AnUncheckedLimitClearsEveryEntrysLimit) {
    Open();
    for (auto* item : {desk->RasConnectionsList.Items(0), desk->RasConnectionsList.Items(1)}) item->SetLimit(10);
    form->CheckBox3->setChecked(false);
    form->Minuty->setValue(-5);  // not applied while the limit is off
    ASSERT_TRUE(form->Button1Click());
    Settle();
    EXPECT_EQ(Limits(), (std::vector<int>{0, 0}));
    EXPECT_EQ(Ini("Setting", "SetLimit"), "0");
}

TEST_F(OptionsTest, ALimitTheTimersCannotHoldRefusesTheApplyBeforeAnythingChanges) {
    struct Case {
        int minutes;
        const char* box;
    };
    const Case cases[] = {
        {-5, "Upozornění|warning|Položka nemůže nabývat záporné hodnoty"},
        {kMaxLimitMinutes + 1, "Upozornění|warning|Časový limit spojení může být nejvýše 71582 min."},
    };
    Open();
    const std::string iniBefore = zuvtest::ReadFile(program / "Zuv.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        Journal().clear();
        form->CheckStart->setChecked(true);
        form->Monitor->setValue(7);
        form->CheckBox15->setChecked(false);
        form->CheckBox3->setChecked(true);
        form->Minuty->setValue(c.minutes);
        EXPECT_FALSE(form->Button1Click());
        std::vector<std::string> boxes;
        for (const auto& l : Lines("BOX")) {
            const auto f = QString::fromStdString(l).split('\t');
            boxes.push_back((f[1] + "|" + f[2] + "|" + f[4]).toStdString());
        }
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(desk->RasConnectionsList.ScanningTime(), 1);
        EXPECT_TRUE(desk->MainMenuAttached());
        EXPECT_EQ(Limits(), (std::vector<int>{0, 0}));
        EXPECT_EQ(RunValue(), "<none>");
        EXPECT_EQ(zuvtest::ReadFile(program / "Zuv.ini"), iniBefore);
    }
    form->Minuty->setValue(kMaxLimitMinutes);
    EXPECT_TRUE(form->Button1Click());
    Settle();
    EXPECT_EQ(Limits(), (std::vector<int>{kMaxLimitMinutes, kMaxLimitMinutes}));
}

TEST_F(OptionsTest, StartWithTheSessionFollowsTheCheckBox) {
    // The Run value before opening, what the check box shows, what the user does to it (a
    // touched box is clicked until it shows the wanted state, so "ticked" on a checked box is
    // unticked and ticked again), the Run value after "Použít", and what happens to the
    // desktop's autostart entry, which follows the value only.
    enum class Touch { Untouched, Ticked, Unticked };
    enum class Entry { Kept, Written, Removed };
    struct Case {
        const char* what;
        std::string stored;  // "<none>" for no value
        bool shown;
        Touch touch;
        std::string after;
        Entry entry;
    };
    const std::string own = OwnProgramPath();
    const std::string other = "/opt/jina/zuv";
    const Case cases[] = {
        {"another path, untouched: kept", other, true, Touch::Untouched, other, Entry::Kept},
        {"another path, ticked: kept", other, true, Touch::Ticked, other, Entry::Kept},
        {"another path, unticked: removed", other, true, Touch::Unticked, "<none>", Entry::Removed},
        {"own path, untouched: kept", own, true, Touch::Untouched, own, Entry::Kept},
        {"own path, ticked: kept", own, true, Touch::Ticked, own, Entry::Kept},
        {"own path, unticked: removed", own, true, Touch::Unticked, "<none>", Entry::Removed},
        {"absent, untouched: nothing", "<none>", false, Touch::Untouched, "<none>", Entry::Kept},
        {"absent, ticked: written with the own path", "<none>", false, Touch::Ticked, own, Entry::Written},
        {"absent, unticked: nothing", "<none>", false, Touch::Unticked, "<none>", Entry::Kept},
    };
    // The entry before opening: none, one of another installation (with another platform root,
    // sharing the autostart folder), or one starting this program.
    const std::string entries[] = {"<none>", other, own};
    // The path the autostart entry starts, "<none>" without an entry.
    const auto entryPath = [&]() -> std::string {
        if (!AutostartEntryExists("Zuv")) return "<none>";
        const std::string text = zuvtest::ReadFile(AutostartFile("Zuv"));
        for (const std::string& path : {own, other})
            if (text.find("\nExec=" + AutostartExec(path) + "\n") != std::string::npos) return path;
        return "<other: " + text + ">";
    };
    AddEntries({"Praha"});
    Start(kIni);
    for (const Case& c : cases) {
        for (const std::string& entry : entries) {
            SCOPED_TRACE(std::string(c.what) + "; entry before: " + entry);
            std::filesystem::remove(TRegistry::StoreFile());
            RemoveAutostartEntry("Zuv");
            if (c.stored != "<none>") SetRunValue(c.stored);
            if (entry != "<none>") {
                ASSERT_TRUE(WriteAutostartEntry("Zuv", entry));
            }
            auto* f = new TSettingsForm(desk.get());
            EXPECT_EQ(f->CheckStart->isChecked(), c.shown);
            if (c.touch != Touch::Untouched) {
                const bool wanted = c.touch == Touch::Ticked;
                f->CheckStart->click();
                if (f->CheckStart->isChecked() != wanted) f->CheckStart->click();
                ASSERT_EQ(f->CheckStart->isChecked(), wanted);
            }
            f->Button1->click();  // "Použít"
            Settle();
            EXPECT_EQ(RunValue(), c.after);
            const std::string expected = c.entry == Entry::Written ? own : c.entry == Entry::Removed ? "<none>" : entry;
            EXPECT_EQ(entryPath(), expected);
        }
    }
    EXPECT_TRUE(Lines("BOX").empty());
}

TEST_F(OptionsTest, ARegistryThatCannotBeReadIsReportedAndTheRestApplies) {
    // The store is a folder: the Run key cannot be opened.
    std::filesystem::create_directories(TRegistry::StoreFile());
    Open();
    EXPECT_TRUE(form->CheckStart->isChecked()) << "keeps its designed state";
    form->Monitor->setValue(2);
    ASSERT_TRUE(form->Button1Click());
    Settle();
    EXPECT_EQ(Lines("BOX").size(), 2u);
    for (const auto& l : Lines("BOX")) EXPECT_NE(l.find("Problémy s registrem!"), std::string::npos);
    EXPECT_EQ(Ini("Setting", "ScanningTime"), "2");
}

TEST_F(OptionsTest, CancelChangesNoOptionAndFactoryValuesOnlyTheControls) {
    Open();
    const std::string settingBefore = Ini("Setting", "ScanningTime") + Ini("Setting", "SetLimit");
    prompts->addAnswer("prvotní nastavení", "No");
    form->Button8Click();
    EXPECT_FALSE(form->CheckBox3->isChecked());
    prompts->addAnswer("prvotní nastavení", "Yes");
    form->Pripocitat->setValue(33);
    form->Button8Click();
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_TRUE(form->Minuty->isEnabled());
    EXPECT_EQ(form->Minuty->value(), 30);
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_EQ(form->Impuls->value(), 5);
    EXPECT_EQ(form->Pripocitat->value(), 33) << "keeps what it shows";
    EXPECT_EQ(form->NoticeColor, clHighlight);
    EXPECT_TRUE(form->NoticeFont.Font.bold());
    form->close();
    Settle();
    EXPECT_FALSE(desk->Setting.SetLimit);
    EXPECT_EQ(Ini("Setting", "ScanningTime") + Ini("Setting", "SetLimit"), settingBefore);
    EXPECT_EQ(RunValue(), "<none>");
    EXPECT_EQ(prompts->unusedAnswers(), 0u);
}

TEST_F(OptionsTest, ChecksWhileEditing) {
    Open();
    struct Case {
        int monitor;
        size_t boxes;
    };
    for (const Case& c : {Case{5, 1}, Case{4, 1}, Case{3, 0}}) {
        Journal().clear();
        form->Monitor->setValue(c.monitor);
        form->MonitorExit();
        EXPECT_EQ(Lines("BOX").size(), c.boxes) << c.monitor;
    }
    Journal().clear();
    form->Minuty->setValue(-5);
    form->MinutyExit();
    ASSERT_EQ(Lines("BOX").size(), 1u);
    EXPECT_NE(Lines("BOX")[0].find("záporné"), std::string::npos);
    form->CheckBox6->setChecked(false);
    form->CheckBox6Click();
    EXPECT_FALSE(form->Impuls->isEnabled());
}

namespace {

// Two lines; the second cannot be used as a data modem.
class TwoLines : public TLineDevices {
public:
    bool Initialize() override { return open = true; }
    void Shutdown() override { open = false; }
    bool Initialized() const override { return open; }
    std::vector<std::string> DeviceNames() override { return {"Modem 56k", "Hlasová linka"}; }
    void SetDeviceID(int id) override { device = id; }
    int DeviceID() const override { return device; }
    unsigned MediaModes() override { return device == 0 ? 0x10u | 0x4u : 0x4u; }
    bool CheckDevice() override { return true; }
    bool ConfigDialog() override { return true; }
    bool open = false;
    int device = -1;
};

}  // namespace

TEST_F(OptionsTest, TelephonePage) {
    SetLineDevicesMaker([] { return std::make_unique<TwoLines>(); });
    AddEntries({"Praha"});
    Start(std::string(kIni) + "LineName=Hlasová linka\r\n");
    form = new TSettingsForm(desk.get());
    EXPECT_EQ(form->ComboBox1->count(), 2);
    EXPECT_EQ(form->ComboBox1->currentText().toStdString(), "Hlasová linka");
    form->RadioButton5->setChecked(true);  // fast access on a line without the data-modem mode
    ASSERT_TRUE(form->Button1Click());
    Settle();
    EXPECT_EQ(Lines("BOX").size(), 1u);
    EXPECT_NE(Lines("BOX")[0].find("Zařízení neumožňuje přímý přístup!"), std::string::npos);
    EXPECT_EQ(Ini("Setting", "LineDialingAccess"), "1");
    EXPECT_EQ(Ini("Setting", "LineName"), "Hlasová linka");

    SetLineDevicesMaker(nullptr);  // the stand-in: no lines, nothing chosen
    form = new TSettingsForm(desk.get());
    EXPECT_EQ(form->ComboBox1->count(), 0);
    Journal().clear();
    form->Button9Click();
    EXPECT_NE(Lines("BOX").at(0).find("Není vybráno žádné zařízení!"), std::string::npos);
    ASSERT_TRUE(form->Button1Click());
    Settle();
    EXPECT_EQ(Ini("Setting", "LineName"), "");
}

TEST_F(OptionsTest, TheLauncherOpensTheDialogOnItsPage) {
    AddEntries({"Praha"});
    Start(kIni);
    desk->mOptionsClick();
    auto* shown = qobject_cast<TSettingsForm*>(QApplication::activeModalWidget());
    if (!shown)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TSettingsForm*>(w); f && f->isVisible()) shown = f;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->PageControl->currentIndex(), 0);
    shown->close();
    OpenSettingsForm(2, TShow::Shown, false);
    ASSERT_NE(SettingsForm, nullptr);
    EXPECT_EQ(SettingsForm->PageControl->tabText(SettingsForm->PageControl->currentIndex()).toStdString(), "Události");
    SettingsForm->close();
    Settle();
    EXPECT_EQ(SettingsForm, nullptr);
}

// A window whose size "Zuv.ini" does not keep opens at its designed size, the size Qt gives its
// layout when no layout is restored at all (the same window opened with SaveFormsPosition off),
// and keeps that size on closing. The telephony stand-in has no line: the options dialog and
// the dial window show the component's error box while they are being made.
TEST_F(OptionsTest, AWindowWithoutASavedSizeOpensAndClosesAtItsDesignedSize) {
    AddEntries({"Praha"});
    Start(kIni);
    std::filesystem::create_directories(platform / "tapi");
    zuvtest::WriteFile(platform / "tapi" / "lines.ini", "[Tapi]\nSerialModems=0\n");
    InstallTapiLineDevices();
    // The application's error box itself, answered by the scripted prompts.
    SetApplicationErrorHandler([](const std::string& text) { ShowApplicationError(text); });
    const std::vector<std::string> noLineBox{"BOX\tZuv\terror\tOK\tNenalezeno zařízení pro telefonování.\tOK"};

    struct Case {
        const char* name;
        const char* section;
        std::function<QWidget*()> open;  // opens the window as the main window does
        bool lineBox;                    // the telephony box is shown while it is made
    };
    const Case cases[] = {
        {"options dialog from the menu", "SettingsForm",
         [this]() -> QWidget* {
             desk->mOptionsClick();
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (auto* f = qobject_cast<TSettingsForm*>(w); f && f->isVisible()) return f;
             return nullptr;
         },
         true},
        {"options dialog from the launcher, owned by the main window", "SettingsForm",
         []() -> QWidget* {
             OpenSettingsForm(2, TShow::Shown, false);
             return SettingsForm;
         },
         true},
        {"dial window", "DialForm",
         []() -> QWidget* {
             OpenDialForm(TShow::Shown);
             return DialForm;
         },
         true},
        // Its layout restore runs before its rows are added.
        {"system information", "InformationForm",
         []() -> QWidget* {
             OpenInformationForm(false);
             return InformationForm;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIniFile((program / "Zuv.ini").string()).EraseSection(c.section);
        // The designed size: nothing restored, Qt sizes the window as it shows it.
        desk->Setting.SaveFormsPosition = false;
        QWidget* plain = c.open();
        ASSERT_NE(plain, nullptr);
        const QSize designed = plain->size();
        plain->close();
        Settle();

        desk->Setting.SaveFormsPosition = true;
        Journal().clear();
        QWidget* window = c.open();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Lines("BOX"), c.lineBox ? noLineBox : std::vector<std::string>{});
        EXPECT_EQ(window->size(), designed);
        window->close();
        Settle();
        EXPECT_EQ(Ini(c.section, "DX"), std::to_string(designed.width()));
        EXPECT_EQ(Ini(c.section, "DY"), std::to_string(designed.height()));
    }
    SetLineDevicesMaker(nullptr);
}
