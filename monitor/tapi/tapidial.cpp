/*
 * Wraps the telephony interface to list lines, read one line's capabilities record, and check or
 * configure that line. Initialize opens the application handle that ReadCaps, DeviceNames and
 * Shutdown use. ReadCaps fills the shared caps_ buffer that DeviceNames and CopyDevCaps read, and
 * fields are pulled out of that raw record by offset. Every SetLanguage also writes a module-wide
 * language, which picks the numbered error texts.
 */
#include "monitor/tapi/tapidial.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/base/prompts.h"

namespace zuv {

namespace {

TLanguage g_language = lgCzech;
void (*g_pump)() = nullptr;

// Rows are error codes and columns the language: Czech first, English second.
const char* const kErrors[2][2] = {
    {"Nenalezeno zařízení pro telefonování", "No device for phone"},
    {"Selhala inicializace", "Initialization error"},
};

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Copies four bytes at the offset instead of casting, so a field at any alignment in the byte
// buffer is read in the machine's byte order.
uint32_t Field(const uint8_t* record, size_t offsetOfField) {
    uint32_t v;
    std::memcpy(&v, record + offsetOfField, sizeof v);
    return v;
}

}  // namespace

std::string TapiErrorText(int code, TLanguage language) {
    // Any code outside 0..1 gives an empty text, and any language other than English gives Czech.
    if (code < 0 || code > 1) return "";
    return kErrors[code][language == lgEnglish ? 1 : 0];
}

TLanguage TapiLanguage() { return g_language; }

uint32_t CapsMediaModes(const TTapiCaps& caps) { return Field(caps.bytes, offsetof(tapi::LINEDEVCAPS, dwMediaModes)); }

void SetTapiMessagePump(void (*pump)()) { g_pump = pump; }

TTapiDial::TTapiDial() { SetLanguage(lgCzech); }

TTapiDial::~TTapiDial() {
    if (app_ != 0) tapi::lineShutdown(app_);
}

void TTapiDial::SetLanguage(TLanguage language) {
    language_ = language;
    // Also changes the module setting, so the error texts follow whichever object set its language
    // last.
    g_language = language;
}

bool TTapiDial::Initialize() {
    uint32_t count = 0;
    tapi::HLINEAPP app = 0;
    if (tapi::lineInitialize(&app, 0, &TTapiDial::LineCallback, "Dial", &count) != 0) return false;
    // The handle and the state are stored before the no-line error is thrown, so Shutdown or the
    // destructor still closes the handle.
    app_ = app;
    deviceCount_ = count;
    initialised_ = true;
    if (deviceCount_ == 0) throw ETapiDialError(0, TapiErrorText(0, g_language));
    return true;
}

void TTapiDial::Shutdown() {
    if (app_ != 0 && tapi::lineShutdown(app_) != 0) return;
    app_ = 0;
    initialised_ = false;
}

bool TTapiDial::ReadCaps(uint32_t line) {
    if (!initialised_) return false;
    uint32_t version = 0;
    uint32_t ext[4] = {};
    // The negotiated version is stored in the public APIVersion and used for the capabilities
    // call. A failed negotiation leaves caps_ as it was.
    if (tapi::lineNegotiateAPIVersion(app_, line, 0x10004, 0x20002, &version, ext) != 0) return false;
    APIVersion = version;
    std::vector<uint8_t> record(kTapiCapsCopySize);
    auto* caps = reinterpret_cast<tapi::LINEDEVCAPS*>(record.data());
    caps->dwTotalSize = static_cast<uint32_t>(record.size());
    int32_t result = tapi::lineGetDevCaps(app_, line, APIVersion, 0, caps);
    // The first call uses a 240-byte buffer. When the record needs more, the buffer is regrown to
    // the needed size and the call is made once more; a needed size of 600 gives a second call
    // with 600 bytes.
    if (result == 0 && caps->dwNeededSize > caps->dwTotalSize) {
        const uint32_t needed = caps->dwNeededSize;
        record.assign(needed, 0);
        caps = reinterpret_cast<tapi::LINEDEVCAPS*>(record.data());
        caps->dwTotalSize = needed;
        result = tapi::lineGetDevCaps(app_, line, APIVersion, 0, caps);
    }
    // caps_ is replaced even when a call failed, and the result reflects only the last call.
    caps_ = std::move(record);
    return result == 0;
}

std::string TTapiDial::NoName() const { return language_ == lgEnglish ? "No name" : "Beze jména"; }

std::string TTapiDial::LineName(const TTapiCaps& caps) const { return NameIn(caps.bytes, sizeof caps.bytes); }

std::string TTapiDial::NameIn(const uint8_t* r, size_t length) const {
    if (length < tapi::kDevCapsFixedSize) return NoName();
    const uint32_t used = static_cast<uint32_t>(std::min<size_t>(Field(r, offsetof(tapi::LINEDEVCAPS, dwUsedSize)), length));
    const uint32_t size = Field(r, offsetof(tapi::LINEDEVCAPS, dwLineNameSize));
    const uint32_t offset = Field(r, offsetof(tapi::LINEDEVCAPS, dwLineNameOffset));
    const uint32_t format = Field(r, offsetof(tapi::LINEDEVCAPS, dwStringFormat));
    if (size == 0 || offset == 0 || format != tapi::kStringFormatAscii) return NoName();
    // The name is taken only from the part of the record the call filled in.
    if (offset >= used || size > used - offset) return NoName();
    // At most 255 bytes are taken. For offset 200 and size 10 within 240 used bytes, bytes 200 to
    // 209 are copied and byte 209 is then zeroed; strlen cuts at the first zero.
    std::string name(reinterpret_cast<const char*>(r + offset), std::min<uint32_t>(size, 255));
    // The last byte is the terminating zero; a name without one loses its last character.
    name.back() = '\0';
    name.resize(std::strlen(name.c_str()));
    name = Trim(name);
    return name.empty() ? NoName() : name;
}

void TTapiDial::CopyDevCaps(TTapiCaps& caps) {
    if (DeviceID < 0 || !ReadCaps(static_cast<uint32_t>(DeviceID))) return;
    // The buffer is zeroed first, so a record shorter than 240 bytes leaves the rest zero.
    std::memset(caps.bytes, 0, sizeof caps.bytes);
    std::memcpy(caps.bytes, caps_.data(), std::min(caps_.size(), sizeof caps.bytes));
}

std::vector<std::string> TTapiDial::DeviceNames() {
    std::vector<std::string> names;
    if (!initialised_) return names;
    for (uint32_t line = 0; line < deviceCount_; ++line) {
        // A line whose capabilities cannot be read still gets an entry, so each name's index stays
        // its line number, which is the value DeviceID takes.
        if (!ReadCaps(line)) {
            names.push_back(NoName());
            continue;
        }
        names.push_back(NameIn(caps_.data(), caps_.size()));
    }
    return names;
}

bool TTapiDial::CheckDevice(const TTapiCaps& caps) const {
    const uint32_t bearer = Field(caps.bytes, offsetof(tapi::LINEDEVCAPS, dwBearerModes));
    const uint32_t features = Field(caps.bytes, offsetof(tapi::LINEDEVCAPS, dwLineFeatures));
    if ((bearer & tapi::kBearerModeVoice) && (features & tapi::kLineFeatureMakeCall)) return true;
    const bool english = language_ == lgEnglish;
    std::string text;
    // A missing voice mode is reported ahead of a missing make-call feature.
    if (!(bearer & tapi::kBearerModeVoice))
        text = english ? "Device has no voice function" : "Dané zařízení nepodporuje hlasové funkce";
    else
        text = english ? "Device cannot make call" : "Dané zařízení neumožňuje vytáčení";
    MessageBox(text, english ? "Warning" : "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    return false;
}

bool TTapiDial::ConfigDialog() {
    if (DeviceID < 0) return false;
    return tapi::lineConfigDialog(static_cast<uint32_t>(DeviceID), 0, "tapi/line") == 0;
}

void TTapiDial::LineCallback(uint32_t, uint32_t message, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    if (message == tapi::kLineCallState || message == tapi::kLineClose || message == tapi::kLineReply ||
        message == tapi::kLineCreate)
        return;
    if (g_pump) g_pump();
}

}  // namespace zuv
