// The main window's options: read once at start, written at the end and by the options dialog.
#include <QAction>

#include "monitor/desk/desk.h"
#include "platform/base/paths.h"

namespace zuv {

void TDesk::LoadSettings() {
    TIniFile ini(ProgramFile("Zuv.ini"));
    TSettingsTargets targets;
    targets.ApplyLimit = [this](int limitTime) {
        for (int i = 0; i < RasConnectionsList.Count(); ++i) RasConnectionsList.Items(i)->SetLimit(limitTime);
    };
    targets.ApplyScanningTime = [this](int seconds) { RasConnectionsList.SetScanningTime(seconds); };
    targets.RefuseValue = [](const std::string&, int) { RaiseRasConnectionError(14); };
    targets.ApplyDisplayModes = [this](bool typ1, bool typ2, bool typ3) {
        Typ11->setChecked(typ1);
        Typ21->setChecked(typ2);
        Typ31->setChecked(typ3);
    };
    LoadSettingsFromIni(ini, Setting, SettingMail, targets);
}

void TDesk::SaveSettings() {
    TIniFile ini(ProgramFile("Zuv.ini"));
    SaveSettingsToIni(ini, Setting, SettingMail, RasConnectionsList.ScanningTime());
}

}  // namespace zuv
