#include "monitor/tapi/tapi_line_devices.h"

#include <memory>

namespace zuv {

TTapiLineDevices::TTapiLineDevices() {
    // The options dialog streams tone dialling as its design default.
    tapi_.DialingType = dtTone;
}

unsigned TTapiLineDevices::MediaModes() {
    TTapiCaps caps;
    tapi_.CopyDevCaps(caps);
    return CapsMediaModes(caps);
}

bool TTapiLineDevices::CheckDevice() {
    TTapiCaps caps;
    tapi_.CopyDevCaps(caps);
    return tapi_.CheckDevice(caps);
}

void InstallTapiLineDevices() {
    SetLineDevicesMaker([] { return std::make_unique<TTapiLineDevices>(); });
}

}  // namespace zuv
