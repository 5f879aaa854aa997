#pragma once
// The options dialog's telephone lines served by the telephone-line component.
#include "monitor/options/line_devices.h"
#include "monitor/tapi/tapidial.h"

namespace zuv {

class TTapiLineDevices : public TLineDevices {
public:
    TTapiLineDevices();
    bool Initialize() override { return tapi_.Initialize(); }
    void Shutdown() override { tapi_.Shutdown(); }
    bool Initialized() const override { return tapi_.Initialised(); }
    std::vector<std::string> DeviceNames() override { return tapi_.DeviceNames(); }
    void SetDeviceID(int id) override { tapi_.DeviceID = id; }
    int DeviceID() const override { return tapi_.DeviceID; }
    unsigned MediaModes() override;
    bool CheckDevice() override;
    bool ConfigDialog() override { return tapi_.ConfigDialog(); }

private:
    TTapiDial tapi_;
};

// Makes the options dialog use the component's lines.
void InstallTapiLineDevices();

}  // namespace zuv
