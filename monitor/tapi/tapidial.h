#pragma once
// TTapiDial: lists the telephone lines of the telephony interface by name, reads a line's
// capabilities, checks that a line can make voice calls and opens its configuration. It
// places no calls. Texts follow its Language (and the module's language switch).
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "monitor/connections/rastexts.h"
#include "platform/tapi/tapi.h"

namespace zuv {

class ETapiDialError : public std::runtime_error {
public:
    ETapiDialError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// The numbered error texts: 0 "no line", 1 "initialisation" (defined, raised nowhere).
std::string TapiErrorText(int code, TLanguage language);
// The module's language switch, used by the error texts.
TLanguage TapiLanguage();

enum TDialingType { dtPulse = 0, dtTone = 1 };
enum TDialingAccess { daDirect = 0, daSystem = 1 };

// The copies of a capabilities record handed out: its first 240 bytes.
constexpr size_t kTapiCapsCopySize = 240;
struct TTapiCaps {
    uint8_t bytes[kTapiCapsCopySize] = {};
};

// The media modes of a capabilities record.
uint32_t CapsMediaModes(const TTapiCaps& caps);

class TTapiDial {
public:
    TTapiDial();
    ~TTapiDial();
    TTapiDial(const TTapiDial&) = delete;
    TTapiDial& operator=(const TTapiDial&) = delete;

    int32_t DeviceID = -1;
    TDialingType DialingType = dtTone;
    TDialingAccess DialingAccess = daSystem;
    uint32_t APIVersion = 0x10004;

    TLanguage Language() const { return language_; }
    void SetLanguage(TLanguage language);

    // Opens the telephony interface: false (nothing reported) when it refuses; ETapiDialError 0
    // when it opened but has no line.
    bool Initialize();
    // Closes it; when closing is refused nothing changes.
    void Shutdown();
    bool Initialised() const { return initialised_; }
    uint32_t DeviceCount() const { return deviceCount_; }

    // One name per line in order; empty when closed (the caller cannot tell it from no lines,
    // as the component's nil list is only ever used after a successful opening).
    std::vector<std::string> DeviceNames();
    // The capabilities of line DeviceID: their first 240 bytes into caps when they could be
    // read, caps unchanged otherwise.
    void CopyDevCaps(TTapiCaps& caps);
    // The line's name from a capabilities record ("Beze jména" / "No name" by default).
    std::string LineName(const TTapiCaps& caps) const;
    // True when the line carries voice and can make calls; otherwise a warning box and false.
    bool CheckDevice(const TTapiCaps& caps) const;
    // The line's configuration dialog; false for DeviceID below 0 or a refusal.
    bool ConfigDialog();

    // The line callback: reports other than call state, close, reply and create let the
    // application handle its pending window messages (through SetTapiMessagePump).
    static void LineCallback(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t p1, uintptr_t p2,
                             uintptr_t p3);

private:
    // Reads line's capabilities into caps_; true when the last call succeeded.
    bool ReadCaps(uint32_t line);
    std::string NoName() const;
    // The name in a capabilities record of length bytes, never read past what the call filled in.
    std::string NameIn(const uint8_t* record, size_t length) const;

    uint32_t deviceCount_ = 0;
    bool initialised_ = false;
    tapi::HLINEAPP app_ = 0;
    std::vector<uint8_t> caps_;
    TLanguage language_ = lgCzech;
};

// What the line callback runs to handle pending window messages (the program installs its
// event processing; nothing by default).
void SetTapiMessagePump(void (*pump)());

}  // namespace zuv
