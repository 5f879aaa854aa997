/*
 * Maps TSetting and TSettingMail to the keys of the Setting and SettingMail sections of a
 * TIniFile. Loading reads key by key into the records and passes LimitTime, ScanningTime and the
 * Typ1–Typ3 marks to the TSettingsTargets callbacks at fixed points in that sequence. Because of
 * this, an exception from a callback or a refused seconds value leaves every later field
 * untouched. Saving writes the same records inside one BeginUpdate/EndUpdate batch, which is
 * cancelled if any write throws. SaveDisplayModesToIni writes the three display-mode keys on their
 * own, outside any batch.
 */
#include "monitor/settings/settings.h"

#include <stdexcept>

namespace zuv {

namespace {
constexpr const char* kSetting = "Setting";
constexpr const char* kMail = "SettingMail";
}  // namespace

void LoadSettingsFromIni(const TIniFile& ini, TSetting& s, TSettingMail& m, const TSettingsTargets& targets) {
    // b, i and str read from the Setting section. Strings default to empty, so a missing key
    // clears the field.
    auto b = [&](const char* key, bool def) { return ini.ReadBool(kSetting, key, def); };
    auto i = [&](const char* key, int def) { return ini.ReadInteger(kSetting, key, def); };
    auto str = [&](const char* key) { return ini.ReadString(kSetting, key, ""); };
    // Seconds that go into timer periods and date arithmetic as milliseconds.
    auto seconds = [&](const char* key, int def) {
        // The bound keeps value × 1000 within 32 bits unsigned: 4,294,967 s is 4,294,967,000 ms,
        // under 4,294,967,295, while 4,294,968 s would not fit. The same bound applies below zero.
        const int value = i(key, def);
        if (value > kMaxTimerSeconds || value < -kMaxTimerSeconds) {
            // RefuseValue is expected to throw. If it returns, or is not set, std::out_of_range is
            // thrown, so an out-of-range value is never stored.
            if (targets.RefuseValue) targets.RefuseValue(key, value);
            throw std::out_of_range(std::string(key) + " out of range");
        }
        return value;
    };

    s.GetSound = b("GetSound", true);
    s.SoundPripojeni = str("SoundPripojeni");
    s.SoundOdpojeni = str("SoundOdpojeni");
    s.SoundLimit = str("SoundLimit");
    s.SoundImpuls = str("SoundImpuls");
    s.GetMessage = b("GetMessage", false);
    s.MessagePripojeni = str("MessagePripojeni");
    s.MessageOdpojeni = str("MessageOdpojeni");
    s.MessageLimit = str("MessageLimit");
    s.MessageImpuls = str("MessageImpuls");
    s.CheckConnection = b("CheckConnection", true);
    s.CheckDisconnection = b("CheckDisconnection", false);
    s.CheckImpuls = b("CheckImpuls", false);
    s.ImpulsTime = seconds("ImpulsTime", 5);
    s.SetLimit = b("SetLimit", false);
    s.LimitTime = i("LimitTime", 30);

    // LimitTime is read first so the callback gets the value just loaded. When SetLimit is off the
    // value is still stored, but no callback runs.
    if (s.SetLimit && targets.ApplyLimit) targets.ApplyLimit(s.LimitTime);

    s.LimitWarning = b("LimitWarning", true);
    s.LimitWarningAndDisconnecting = b("LimitWarningAndDisconnecting", false);
    s.LimitDisconnecting = b("LimitDisconnecting", false);
    s.TimeForConnection = seconds("TimeForConnection", 0);
    s.OneTarif = b("OneTarif", true);
    s.CreateAsApplication = b("CreateAsApplication", false);
    s.SaveFormsPosition = b("SaveFormsPosition", true);
    s.LineName = str("LineName");
    s.LineDialingAccess = i("LineDialingAccess", 1);
    s.LineDialingType = i("LineDialingType", 0);

    // ScanningTime is not kept in TSetting; it only reaches the callback, and saving takes it as a
    // separate parameter.
    const int scanningTime = i("ScanningTime", 1);
    if (targets.ApplyScanningTime) targets.ApplyScanningTime(scanningTime);

    // All three marks are read before the callback runs. They reach only the callback and are not
    // stored in either record.
    const bool typ1 = b("Typ1", true), typ2 = b("Typ2", false), typ3 = b("Typ3", false);
    if (targets.ApplyDisplayModes) targets.ApplyDisplayModes(typ1, typ2, typ3);

    auto mb = [&](const char* key, bool def) { return ini.ReadBool(kMail, key, def); };
    auto ms = [&](const char* key) { return ini.ReadString(kMail, key, ""); };
    // Read directly because the mail section's helper lambdas cover only bools and strings.
    m.CheckMail = ini.ReadInteger(kMail, "CheckMail", 5);
    m.GetSound = mb("GetSound", false);
    m.SoundName = ms("SoundName");
    m.GetMessage = mb("GetMessage", false);
    m.GetDetailedMessage = mb("GetDetailedMessage", false);
    m.MessageText = ms("MessageText");
    m.GetIcon = mb("GetIcon", true);
    m.GetHeaders = mb("GetHeaders", false);
    m.RunClient = mb("RunClient", false);
    m.DefaultClient = mb("DefaultClient", false);
    m.EmailClient = ms("EmailClient");
    m.GetCommand = mb("GetCommand", false);
    m.CommandText = ms("CommandText");
    m.SaveFormsPosition = mb("SaveFormsPosition", true);
    m.ErrorIgnore = mb("ErrorIgnore", true);
    m.MenuInsert = mb("MenuInsert", true);
    m.SmtpServer = ms("SmtpServer");
    m.Kontrola = mb("Kontrola", true);
}

void SaveSettingsToIni(TIniFile& ini, const TSetting& s, const TSettingMail& m, int scanningTime) {
    // One replacement of the file for all the keys: a refused write changes nothing.
    ini.BeginUpdate();
    // If any write below throws, the destructor runs with done still false and cancels the batch.
    struct Abandon {
        TIniFile& ini;
        bool done = false;
        ~Abandon() {
            if (!done) ini.CancelUpdate();
        }
    } guard{ini};
    auto b = [&](const char* key, bool v) { ini.WriteBool(kSetting, key, v); };
    auto i = [&](const char* key, int v) { ini.WriteInteger(kSetting, key, v); };
    auto str = [&](const char* key, const std::string& v) { ini.WriteString(kSetting, key, v); };
    b("GetSound", s.GetSound);
    str("SoundPripojeni", s.SoundPripojeni);
    str("SoundOdpojeni", s.SoundOdpojeni);
    str("SoundLimit", s.SoundLimit);
    str("SoundImpuls", s.SoundImpuls);
    b("GetMessage", s.GetMessage);
    str("MessagePripojeni", s.MessagePripojeni);
    str("MessageOdpojeni", s.MessageOdpojeni);
    str("MessageLimit", s.MessageLimit);
    str("MessageImpuls", s.MessageImpuls);
    b("CheckConnection", s.CheckConnection);
    b("CheckDisconnection", s.CheckDisconnection);
    // Written from the parameter, between CheckDisconnection and CheckImpuls, which is not its
    // position in the load order.
    i("ScanningTime", scanningTime);
    b("CheckImpuls", s.CheckImpuls);
    i("ImpulsTime", s.ImpulsTime);
    b("SetLimit", s.SetLimit);
    i("LimitTime", s.LimitTime);
    b("LimitWarning", s.LimitWarning);
    b("LimitWarningAndDisconnecting", s.LimitWarningAndDisconnecting);
    b("LimitDisconnecting", s.LimitDisconnecting);
    i("TimeForConnection", s.TimeForConnection);
    b("OneTarif", s.OneTarif);
    b("CreateAsApplication", s.CreateAsApplication);
    b("SaveFormsPosition", s.SaveFormsPosition);
    str("LineName", s.LineName);
    i("LineDialingAccess", s.LineDialingAccess);
    i("LineDialingType", s.LineDialingType);

    auto mb = [&](const char* key, bool v) { ini.WriteBool(kMail, key, v); };
    auto ms = [&](const char* key, const std::string& v) { ini.WriteString(kMail, key, v); };
    ini.WriteInteger(kMail, "CheckMail", m.CheckMail);
    mb("GetSound", m.GetSound);
    ms("SoundName", m.SoundName);
    mb("GetMessage", m.GetMessage);
    ms("MessageText", m.MessageText);
    mb("GetDetailedMessage", m.GetDetailedMessage);
    mb("GetIcon", m.GetIcon);
    mb("GetHeaders", m.GetHeaders);
    mb("RunClient", m.RunClient);
    mb("DefaultClient", m.DefaultClient);
    ms("EmailClient", m.EmailClient);
    mb("GetCommand", m.GetCommand);
    ms("CommandText", m.CommandText);
    mb("ErrorIgnore", m.ErrorIgnore);
    mb("MenuInsert", m.MenuInsert);
    ms("SmtpServer", m.SmtpServer);
    mb("Kontrola", m.Kontrola);
    // done is set just before EndUpdate, so the guard never cancels a batch that EndUpdate has
    // been asked to finish.
    guard.done = true;
    ini.EndUpdate();
}

// Each write goes straight to the file with no batch, so a failing write can leave the earlier
// marks written.
void SaveDisplayModesToIni(TIniFile& ini, bool typ1, bool typ2, bool typ3) {
    ini.WriteBool(kSetting, "Typ1", typ1);
    ini.WriteBool(kSetting, "Typ2", typ2);
    ini.WriteBool(kSetting, "Typ3", typ3);
}

}  // namespace zuv
