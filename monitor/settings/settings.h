#pragma once
// The program's options: section Setting (connection monitor) and section SettingMail (mail
// watcher) of "Zuv.ini". The records start zeroed, as the main window's fields do; the
// defaults come with the reading, so a load cut short leaves the later fields at zero.
#include <functional>
#include <string>

#include "platform/base/profile.h"

namespace zuv {

struct TSetting {
    bool GetSound = false;
    std::string SoundPripojeni;
    std::string SoundOdpojeni;
    std::string SoundLimit;
    std::string SoundImpuls;
    bool GetMessage = false;
    std::string MessagePripojeni;
    std::string MessageOdpojeni;
    std::string MessageLimit;
    std::string MessageImpuls;
    bool CheckConnection = false;
    bool CheckDisconnection = false;
    bool CheckImpuls = false;
    int ImpulsTime = 0;
    bool SetLimit = false;
    int LimitTime = 0;
    bool LimitWarning = false;
    bool LimitWarningAndDisconnecting = false;
    bool LimitDisconnecting = false;
    int TimeForConnection = 0;
    bool OneTarif = false;
    bool CreateAsApplication = false;
    bool SaveFormsPosition = false;
    std::string LineName;
    int LineDialingAccess = 0;
    int LineDialingType = 0;
};

struct TSettingMail {
    int CheckMail = 0;
    bool GetSound = false;
    std::string SoundName;
    bool GetMessage = false;
    bool GetDetailedMessage = false;
    std::string MessageText;
    bool GetIcon = false;
    bool GetHeaders = false;
    bool RunClient = false;
    bool DefaultClient = false;
    std::string EmailClient;
    bool GetCommand = false;
    std::string CommandText;
    bool SaveFormsPosition = false;
    bool ErrorIgnore = false;
    bool MenuInsert = false;
    std::string SmtpServer;
    bool Kontrola = false;
};

// What loading the settings applies to other objects, in the order it happens.
struct TSettingsTargets {
    // Step 3, only when SetLimit is on: give every entry the limit (may raise error 14).
    std::function<void(int limitTime)> ApplyLimit;
    // Step 5: the poll period (may raise error 14).
    std::function<void(int scanningTime)> ApplyScanningTime;
    // Step 6: the check marks of the display modes.
    std::function<void(bool typ1, bool typ2, bool typ3)> ApplyDisplayModes;
    // A number of seconds whose milliseconds no timer period holds (ImpulsTime,
    // TimeForConnection): refused as the connection list refuses a negative period (error 14).
    // Must raise; without it the load raises std::out_of_range.
    std::function<void(const std::string& key, int value)> RefuseValue;
};

// The largest number of seconds a timer period holds in milliseconds (32 bits unsigned).
inline constexpr int kMaxTimerSeconds = 4'294'967;

// Reads both sections in the documented order and applies the three values. An error raised
// by a target stops the load there; the fields after it keep their values. ImpulsTime and
// TimeForConnection beyond ±kMaxTimerSeconds are refused through RefuseValue before they are
// stored.
void LoadSettingsFromIni(const TIniFile& ini, TSetting& setting, TSettingMail& mail,
                         const TSettingsTargets& targets);

// Writes both sections in the documented key order; every write replaces one key.
// SettingMail's SaveFormsPosition and Typ1–Typ3 are not written here.
void SaveSettingsToIni(TIniFile& ini, const TSetting& setting, const TSettingMail& mail, int scanningTime);

// Typ1–Typ3 as the main window's close writes them.
void SaveDisplayModesToIni(TIniFile& ini, bool typ1, bool typ2, bool typ3);

}  // namespace zuv
