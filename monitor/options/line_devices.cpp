/*
 * Keeps one process-wide maker that MakeLineDevices calls to build the options dialog's telephony
 * lines; with no maker set it returns a TNoLineDevices, whose Initialize always succeeds.
 */
#include "monitor/options/line_devices.h"

namespace zuv {

namespace {
std::function<std::unique_ptr<TLineDevices>()>& Maker() {
    static std::function<std::unique_ptr<TLineDevices>()> maker;
    return maker;
}
}  // namespace

bool TNoLineDevices::Initialize() {
    open_ = true;
    return true;
}

std::unique_ptr<TLineDevices> MakeLineDevices() {
    if (Maker()) return Maker()();
    return std::make_unique<TNoLineDevices>();
}

void SetLineDevicesMaker(std::function<std::unique_ptr<TLineDevices>()> maker) { Maker() = std::move(maker); }

}  // namespace zuv
