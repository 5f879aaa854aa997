#pragma once
// The telephone lines the options dialog offers for voice dialling: the part of the telephony
// line component that the dialog uses. The program installs the component's lines; until a
// maker is set, a stand-in lists no lines.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zuv {

class TLineDevices {
public:
    virtual ~TLineDevices() = default;
    // Opens telephony; false when it cannot be opened. May raise the component's error when
    // it reports no line at all.
    virtual bool Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual bool Initialized() const = 0;
    // One name per line, in device order.
    virtual std::vector<std::string> DeviceNames() = 0;
    // The chosen line; -1 for none.
    virtual void SetDeviceID(int id) = 0;
    virtual int DeviceID() const = 0;
    // The chosen line's media modes, from its capabilities.
    virtual unsigned MediaModes() = 0;
    // True when the chosen line can make voice calls (warns otherwise).
    virtual bool CheckDevice() = 0;
    // Opens the chosen line's configuration dialog.
    virtual bool ConfigDialog() = 0;
};

// Lists no lines; opening always succeeds.
class TNoLineDevices : public TLineDevices {
public:
    bool Initialize() override;
    void Shutdown() override { open_ = false; }
    bool Initialized() const override { return open_; }
    std::vector<std::string> DeviceNames() override { return {}; }
    void SetDeviceID(int id) override { id_ = id; }
    int DeviceID() const override { return id_; }
    unsigned MediaModes() override { return 0; }
    bool CheckDevice() override { return false; }
    bool ConfigDialog() override { return false; }

private:
    bool open_ = false;
    int id_ = -1;
};

// The lines the next options dialog uses (the stand-in unless a maker was set).
std::unique_ptr<TLineDevices> MakeLineDevices();
void SetLineDevicesMaker(std::function<std::unique_ptr<TLineDevices>()> maker);

}  // namespace zuv
