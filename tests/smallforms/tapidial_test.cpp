// The telephone-line component over the telephony stand-in's configured lines.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "monitor/tapi/tapi_line_devices.h"
#include "monitor/tapi/tapidial.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "tests/common/test_support.h"

using namespace zuv;

namespace {

class TapiTest : public ::testing::Test {
protected:
    // Points the platform root at a temporary folder and creates its "tapi" folder, where Lines()
    // writes the configured telephone lines.
    TapiTest() {
        SetPlatformRoot(root.str());
        std::filesystem::create_directories(root / "tapi");
        prompts = std::make_shared<TScriptedPrompts>();
        SetPromptService(prompts);
        Journal().setCapture(true);
        Journal().clear();
    }
    // Restores prompts, journal capture and platform root, so no other test sees this test's
    // lines.
    ~TapiTest() override {
        SetPromptService(nullptr);
        Journal().setCapture(false);
        Journal().clear();
        SetPlatformRoot("");
    }
    // Every file starts with the same [Tapi] section with no serial modems, so the lines come only
    // from the sections a test passes.
    void Lines(const std::string& ini) { zuvtest::WriteFile(root / "tapi" / "lines.ini", "[Tapi]\nSerialModems=0\n" + ini); }
    zuvtest::TempDir root;
    std::shared_ptr<TScriptedPrompts> prompts;
};

}  // namespace

TEST(TapiErrors, TextsByCodeAndLanguage) {
    struct Case {
        int code;
        TLanguage language;
        const char* text;
    };
    const Case cases[] = {
        {0, lgCzech, "Nenalezeno zařízení pro telefonování"},
        {0, lgEnglish, "No device for phone"},
        {1, lgCzech, "Selhala inicializace"},
        {1, lgEnglish, "Initialization error"},
    };
    for (const Case& c : cases) EXPECT_EQ(TapiErrorText(c.code, c.language), c.text);
}

TEST_F(TapiTest, LineNamesAsTheCapabilitiesGiveThem) {
    // Each line differs in one setting, so each name shows the effect of that setting alone.
    Lines("[Line0]\nName=  Standard Modem  \n"
          "[Line1]\nName=Bez nuly\nNameTerminated=0\n"
          "[Line2]\nName=Stará linka\nMinVersion=0x10000\nMaxVersion=0x10003\n"
          "[Line3]\nName=Unicode\nNameFormat=3\n"
          "[Line4]\nName=Nečitelná\nGetDevCaps=-2147483576\n"
          "[Line5]\nName=" + std::string(200, 'L') + "\n");
    TTapiDial tapi;
    ASSERT_TRUE(tapi.Initialize());
    EXPECT_EQ(tapi.DeviceCount(), 6u);
    const std::vector<std::string> names = tapi.DeviceNames();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "Standard Modem");
    EXPECT_EQ(names[1], "Bez nul");  // no terminating zero: the last character goes
    EXPECT_EQ(names[2], "Beze jména");  // no version agreed
    EXPECT_EQ(names[3], "Beze jména");  // not an ASCII name
    EXPECT_EQ(names[4], "Beze jména");  // capabilities unreadable
    EXPECT_EQ(names[5], std::string(200, 'L'));  // read from a record grown to its needed size

    // The 240-byte copy of line 5 holds only part of the name: it is never read past the copy.
    tapi.DeviceID = 5;
    TTapiCaps caps;
    tapi.CopyDevCaps(caps);
    EXPECT_EQ(tapi.LineName(caps), "Beze jména");
    tapi.SetLanguage(lgEnglish);
    EXPECT_EQ(tapi.LineName(caps), "No name");
    tapi.SetLanguage(lgCzech);
    // A record whose name lies past the part the call filled in gives no name.
    tapi.DeviceID = 0;
    tapi.CopyDevCaps(caps);
    EXPECT_EQ(tapi.LineName(caps), "Standard Modem");
    const uint32_t used = 60;
    std::memcpy(caps.bytes + 8, &used, 4);
    EXPECT_EQ(tapi.LineName(caps), "Beze jména");
    // After shutdown no devices are listed.
    tapi.Shutdown();
    EXPECT_FALSE(tapi.Initialised());
    EXPECT_TRUE(tapi.DeviceNames().empty());
}

TEST_F(TapiTest, CheckDeviceWarnsAboutVoiceAndCalls) {
    Lines("[Line0]\nName=Hlas\n[Line1]\nName=Data\nVoice=0\nMediaModes=0x10\n[Line2]\nName=Jen příjem\nMakeCall=0\n");
    TTapiDial tapi;
    ASSERT_TRUE(tapi.Initialize());
    TTapiCaps data;
    tapi.DeviceID = 1;
    tapi.CopyDevCaps(data);
    // CapsMediaModes reads the value the line's MediaModes key configured.
    EXPECT_EQ(CapsMediaModes(data), 0x10u);
    struct Case {
        int line;
        bool ok;
        const char* box;
    };
    const Case cases[] = {
        {0, true, ""},
        {1, false, "BOX\tUpozornění\twarning\tOK\tDané zařízení nepodporuje hlasové funkce\tOK"},
        {2, false, "BOX\tUpozornění\twarning\tOK\tDané zařízení neumožňuje vytáčení\tOK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Journal().clear();
        tapi.DeviceID = c.line;
        TTapiCaps caps;
        tapi.CopyDevCaps(caps);
        // A passing line shows no box; a failing line shows exactly one warning, answered OK.
        EXPECT_EQ(tapi.CheckDevice(caps), c.ok);
        if (c.ok)
            EXPECT_TRUE(Journal().lines().empty());
        else
            EXPECT_EQ(Journal().lines(), std::vector<std::string>{c.box});
    }
}

TEST_F(TapiTest, OpeningFailuresAndTheConfigurationDialog) {
    // With no line at all, Initialize throws instead of returning, with code 0 and the Czech text
    // TapiErrorText gives for 0.
    Lines("");
    {
        TTapiDial tapi;
        try {
            tapi.Initialize();
            FAIL() << "no line must raise";
        } catch (const ETapiDialError& e) {
            EXPECT_EQ(e.code(), 0);
            EXPECT_STREQ(e.what(), "Nenalezeno zařízení pro telefonování");
        }
    }
    // A failing initialisation is reported by returning false, not by throwing, and leaves the
    // component uninitialised.
    Lines("Initialize=-2147483576\n[Line0]\nName=A\n");
    {
        TTapiDial tapi;
        EXPECT_FALSE(tapi.Initialize());
        EXPECT_FALSE(tapi.Initialised());
    }
    Lines("[Line0]\nName=A\n[Line1]\nName=B\nConfig=1\n");
    TTapiDial tapi;
    ASSERT_TRUE(tapi.Initialize());
    Journal().clear();
    // Until a line is chosen, no dialog opens and nothing is journaled.
    EXPECT_FALSE(tapi.ConfigDialog());  // no line chosen: nothing shown
    EXPECT_TRUE(Journal().lines().empty());
    tapi.DeviceID = 0;
    EXPECT_TRUE(tapi.ConfigDialog());
    tapi.DeviceID = 1;
    // Line B's Config=1 makes the dialog return false. Both calls still open the dialog, as both
    // journal lines show.
    EXPECT_FALSE(tapi.ConfigDialog());
    EXPECT_EQ(Journal().lines(), (std::vector<std::string>{"TAPICONFIG\tA\ttapi/line", "TAPICONFIG\tB\ttapi/line"}));
}

TEST_F(TapiTest, OptionsDialogLinesComeFromTheComponent) {
    Lines("[Line0]\nName=Hlasový modem\nMediaModes=0x4\n[Line1]\nName=Datový modem\nVoice=0\n");
    // Installing registers the telephony component as what MakeLineDevices builds. The maker is
    // reset right after, so later tests do not get this component.
    InstallTapiLineDevices();
    std::unique_ptr<TLineDevices> lines = MakeLineDevices();
    SetLineDevicesMaker(nullptr);
    ASSERT_TRUE(lines->Initialize());
    EXPECT_EQ(lines->DeviceNames(), (std::vector<std::string>{"Hlasový modem", "Datový modem"}));
    lines->SetDeviceID(0);
    EXPECT_EQ(lines->MediaModes(), 0x4u);  // no direct access for a line that is no data modem
    EXPECT_TRUE(lines->CheckDevice());
    lines->SetDeviceID(1);
    EXPECT_EQ(lines->MediaModes(), 0x14u);
    EXPECT_FALSE(lines->CheckDevice());
    // The voice warning comes from the line's Voice=0.
    EXPECT_EQ(Journal().lines().back(), "BOX\tUpozornění\twarning\tOK\tDané zařízení nepodporuje hlasové funkce\tOK");
    lines->Shutdown();
    EXPECT_FALSE(lines->Initialized());
}
