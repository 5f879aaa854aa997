/*
 * Tests the loading and saving of settings in an ini file. LoadSettingsFromIni reads the [Setting]
 * and [SettingMail] sections into TSetting and TSettingMail and hands some values to the callbacks
 * of TSettingsTargets, which may throw to stop the load. SaveSettingsToIni writes both sections
 * and takes the scanning time as its last argument. The cases check the defaults and how stored
 * texts are read. They also check that a refused value stops the load with later fields left at
 * zero, and that a read-only file raises an error and keeps its text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "monitor/settings/settings.h"
#include "tests/common/test_support.h"

using namespace zuv;
using zuvtest::ReadFile;
using zuvtest::TempDir;
using zuvtest::WriteFile;

namespace {

// Records what the load hands to the callbacks. -100 marks a scanning time never applied, and a
// negative limit or scanning time throws, so a test can see where a load stopped.
struct Applied {
    std::vector<int> limits;
    int scanningTime = -100;
    bool typ[3] = {false, false, false};
    TSettingsTargets targets() {
        TSettingsTargets t;
        t.ApplyLimit = [this](int l) {
            if (l < 0) throw std::runtime_error("Hodnota musí být > 0");
            limits.push_back(l);
        };
        t.ApplyScanningTime = [this](int s) {
            if (s < 0) throw std::runtime_error("Hodnota musí být > 0");
            scanningTime = s;
        };
        t.ApplyDisplayModes = [this](bool a, bool b, bool c) {
            typ[0] = a;
            typ[1] = b;
            typ[2] = c;
        };
        return t;
    }
};

}  // namespace

TEST(Settings, NoFileGivesEveryDefaultAndTheFirstSaveWritesBothSectionsInOrder) {
    TempDir dir;
    TIniFile ini((dir / "Zuv.ini").string());
    TSetting s;
    TSettingMail m;
    Applied applied;
    LoadSettingsFromIni(ini, s, m, applied.targets());
    EXPECT_TRUE(s.GetSound);
    EXPECT_FALSE(s.GetMessage);
    EXPECT_TRUE(s.CheckConnection);
    EXPECT_EQ(s.ImpulsTime, 5);
    EXPECT_FALSE(s.SetLimit);
    EXPECT_EQ(s.LimitTime, 30);
    EXPECT_TRUE(s.LimitWarning);
    EXPECT_TRUE(s.OneTarif);
    EXPECT_FALSE(s.CreateAsApplication);
    EXPECT_TRUE(s.SaveFormsPosition);
    EXPECT_EQ(s.LineDialingAccess, 1);
    // With no file the default scanning time of 1 still reaches the callback, while no limit is
    // applied, since SetLimit defaults to off.
    EXPECT_EQ(applied.scanningTime, 1);
    EXPECT_TRUE(applied.typ[0]);
    EXPECT_FALSE(applied.typ[1]);
    EXPECT_TRUE(applied.limits.empty());
    EXPECT_EQ(m.CheckMail, 5);
    EXPECT_TRUE(m.GetIcon);
    EXPECT_TRUE(m.ErrorIgnore);
    EXPECT_TRUE(m.MenuInsert);
    EXPECT_TRUE(m.Kontrola);
    EXPECT_TRUE(m.SaveFormsPosition);

    // The last argument is the scanning time written; lines end in CRLF, a blank line separates
    // the sections, and keys come in a fixed order.
    SaveSettingsToIni(ini, s, m, 1);
    EXPECT_EQ(ReadFile(dir / "Zuv.ini"),
              "[Setting]\r\nGetSound=1\r\nSoundPripojeni=\r\nSoundOdpojeni=\r\nSoundLimit=\r\nSoundImpuls=\r\n"
              "GetMessage=0\r\nMessagePripojeni=\r\nMessageOdpojeni=\r\nMessageLimit=\r\nMessageImpuls=\r\n"
              "CheckConnection=1\r\nCheckDisconnection=0\r\nScanningTime=1\r\nCheckImpuls=0\r\nImpulsTime=5\r\n"
              "SetLimit=0\r\nLimitTime=30\r\nLimitWarning=1\r\nLimitWarningAndDisconnecting=0\r\n"
              "LimitDisconnecting=0\r\nTimeForConnection=0\r\nOneTarif=1\r\nCreateAsApplication=0\r\n"
              "SaveFormsPosition=1\r\nLineName=\r\nLineDialingAccess=1\r\nLineDialingType=0\r\n\r\n"
              "[SettingMail]\r\nCheckMail=5\r\nGetSound=0\r\nSoundName=\r\nGetMessage=0\r\nMessageText=\r\n"
              "GetDetailedMessage=0\r\nGetIcon=1\r\nGetHeaders=0\r\nRunClient=0\r\nDefaultClient=0\r\n"
              "EmailClient=\r\nGetCommand=0\r\nCommandText=\r\nErrorIgnore=1\r\nMenuInsert=1\r\nSmtpServer=\r\n"
              "Kontrola=1\r\n");
}

// "0x3" and "$A" are read as hexadecimal, 3 and 10, and "abc" falls back to the default of 1. Any
// number other than 0 is true, and "x", which is no number, gives the default true.
TEST(Settings, StoredValuesReadAsTheProfileRulesSay) {
    struct Case {
        const char* stored;
        int scanningTime;
        bool getSound;
    } cases[] = {
        {"ScanningTime=0x3\r\nGetSound=2", 3, true},
        {"ScanningTime=abc\r\nGetSound=0", 1, false},
        {"ScanningTime=$A\r\nGetSound=x", 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir dir;
        WriteFile(dir / "Zuv.ini", std::string("[Setting]\r\n") + c.stored + "\r\n");
        TSetting s;
        TSettingMail m;
        Applied applied;
        LoadSettingsFromIni(TIniFile((dir / "Zuv.ini").string()), s, m, applied.targets());
        EXPECT_EQ(applied.scanningTime, c.scanningTime);
        EXPECT_EQ(s.GetSound, c.getSound);
    }
}

// The mail record's SaveFormsPosition is read, but saving leaves its stored "0" in place;
// CheckMail, which is written, keeps 7.
TEST(Settings, MailSaveFormsPositionIsNeverWritten) {
    TempDir dir;
    WriteFile(dir / "Zuv.ini", "[SettingMail]\r\nSaveFormsPosition=0\r\nCheckMail=7\r\n");
    TIniFile ini((dir / "Zuv.ini").string());
    TSetting s;
    TSettingMail m;
    Applied applied;
    LoadSettingsFromIni(ini, s, m, applied.targets());
    EXPECT_FALSE(m.SaveFormsPosition);
    m.SaveFormsPosition = true;  // whatever the record holds
    SaveSettingsToIni(ini, s, m, 1);
    EXPECT_EQ(ini.ReadString("SettingMail", "SaveFormsPosition", ""), "0");
    EXPECT_EQ(ini.ReadInteger("SettingMail", "CheckMail", 0), 7);
}

// SetLimit=1 sends -5 to ApplyLimit, which throws. LimitTime already holds -5, while everything
// read later, ScanningTime and the whole mail section included, keeps its zero or marker value.
TEST(Settings, NegativeLimitWithSetLimitStopsTheLoadThere) {
    TempDir dir;
    WriteFile(dir / "Zuv.ini", "[Setting]\r\nSetLimit=1\r\nLimitTime=-5\r\nOneTarif=1\r\nCreateAsApplication=1\r\n");
    TSetting s;
    TSettingMail m;
    Applied applied;
    EXPECT_THROW(LoadSettingsFromIni(TIniFile((dir / "Zuv.ini").string()), s, m, applied.targets()),
                 std::runtime_error);
    EXPECT_EQ(s.LimitTime, -5);
    // The keys after the failing step keep their zero values.
    EXPECT_FALSE(s.OneTarif);
    EXPECT_FALSE(s.CreateAsApplication);
    EXPECT_FALSE(s.SaveFormsPosition);
    EXPECT_EQ(applied.scanningTime, -100);
    EXPECT_EQ(m.CheckMail, 0);
}

// Seconds that become milliseconds of a timer period and of the call's start: a value whose
// milliseconds no period holds is refused where it is read, and the load stops there.
TEST(Settings, SecondsBeyondATimerPeriodAreRefusedAndStopTheLoad) {
    // Seconds times 1000 must stay within 4294967295 milliseconds: 4294967 gives 4294967000 and is
    // taken, while 4294968 gives 4294968000 and is refused, on either sign.
    struct Case {
        const char* ini;
        const char* refusedKey;  // nullptr: taken
        int impulsTime, timeForConnection;
    } cases[] = {
        {"TimeForConnection=2147483647", "TimeForConnection", 5, 0},
        {"TimeForConnection=-2147483648", "TimeForConnection", 5, 0},
        {"TimeForConnection=4294968", "TimeForConnection", 5, 0},
        {"ImpulsTime=2147483647\r\nTimeForConnection=10", "ImpulsTime", 0, 0},
        {"ImpulsTime=-4294968", "ImpulsTime", 0, 0},
        {"ImpulsTime=4294967\r\nTimeForConnection=-4294967", nullptr, 4294967, -4294967},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TempDir dir;
        WriteFile(dir / "Zuv.ini", std::string("[Setting]\r\nOneTarif=1\r\n") + c.ini + "\r\n");
        TSetting s;
        TSettingMail m;
        Applied applied;
        TSettingsTargets targets = applied.targets();
        std::string refused;
        // Records the refused key and throws, so the load stops at that key.
        targets.RefuseValue = [&](const std::string& key, int) {
            refused = key;
            throw std::runtime_error("Hodnota musí být > 0");
        };
        if (c.refusedKey) {
            EXPECT_THROW(LoadSettingsFromIni(TIniFile((dir / "Zuv.ini").string()), s, m, targets), std::runtime_error);
            EXPECT_EQ(refused, c.refusedKey);
            EXPECT_FALSE(s.OneTarif);  // read after both: not reached
        } else {
            LoadSettingsFromIni(TIniFile((dir / "Zuv.ini").string()), s, m, targets);
            EXPECT_TRUE(s.OneTarif);
        }
        // A refused ImpulsTime leaves both at 0; a refused TimeForConnection finds ImpulsTime
        // already at its default of 5, so ImpulsTime is read first.
        EXPECT_EQ(s.ImpulsTime, c.impulsTime);
        EXPECT_EQ(s.TimeForConnection, c.timeForConnection);
    }
}

TEST(Settings, LimitGoesToTheEntriesOnlyWithSetLimit) {
    for (bool setLimit : {false, true}) {
        TempDir dir;
        WriteFile(dir / "Zuv.ini", std::string("[Setting]\r\nSetLimit=") + (setLimit ? "1" : "0") + "\r\nLimitTime=10\r\n");
        TSetting s;
        TSettingMail m;
        Applied applied;
        LoadSettingsFromIni(TIniFile((dir / "Zuv.ini").string()), s, m, applied.targets());
        EXPECT_EQ(applied.limits, setLimit ? std::vector<int>{10} : std::vector<int>{});
    }
}

TEST(Settings, ReadOnlyFileRaisesAnErrorNamingItAndKeepsIt) {
    TempDir dir;
    const auto file = dir / "Zuv.ini";
    WriteFile(file, "[Setting]\r\nGetSound=0\r\n");
    // Read-only permission makes the save fail with an EIniFileException naming the file, and the
    // file keeps its old text.
    chmod(file.c_str(), 0444);
    TIniFile ini(file.string());
    TSetting s;
    TSettingMail m;
    try {
        SaveSettingsToIni(ini, s, m, 1);
        FAIL() << "a read-only settings file was written";
    } catch (const EIniFileException& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
    }
    EXPECT_EQ(ReadFile(file), "[Setting]\r\nGetSound=0\r\n");
    // A later write through the same object starts afresh.
    chmod(file.c_str(), 0644);
    SaveSettingsToIni(ini, s, m, 2);
    EXPECT_EQ(ini.ReadInteger("Setting", "ScanningTime", 0), 2);
}
