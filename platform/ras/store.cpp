/*
 * Keeps the remote-access state (entries, connections, devices, injected failures and the next
 * handle) in one text file in the store folder, written and read through per-record tables of key
 * conversions. Readers go through ReadAt, which caches one parsed State keyed on device, inode,
 * modification time and size, and hands it out as a shared immutable object. Writers go through
 * Update or Reset, which take an exclusive flock on the folder's lock file, reread the file fresh,
 * and replace it by a temporary file and a rename before refreshing the cache. A connection's
 * state is derived from a plan of ms:state steps measured from its dial time, unless an explicit
 * state overrides it.
 */
#include "platform/ras/store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/format.h"
#include "platform/base/paths.h"

namespace zuv::ras {

// ---- Plans and state names ------------------------------------------------------------

const Plan& DefaultPlan() {
    // Each pair is {ms, state}: the low states are stepped through up to 8192 ("Connected" in
    // StateName) at 4000 ms. PlanState uses this plan whenever a record's plan is empty.
    static const Plan plan{{0, 0},     {300, 1},  {600, 2},  {2000, 3},
                           {2200, 4},  {2500, 5}, {3500, 14}, {4000, 8192}};
    return plan;
}

namespace {

// Accepts decimal, or hex after "0x"; the whole text must be consumed. from_chars takes no sign
// and reports overflow, so "-1" and "4294967296" both fail. "0x" alone stays decimal and fails at
// the x.
bool ParseU32(std::string_view text, uint32_t& out) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && p == text.data() + text.size();
}

bool ParseI64(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

// Splits on commas into ms:state steps, each with ms at least zero and a state that fits int32.
// Empty text gives an empty plan. "500:8192,0:0" comes back sorted as {0,0},{500,8192}; the stable
// sort keeps steps with equal ms in written order, so PlanState picks the later one.
Plan ParsePlan(const std::string& text) {
    Plan plan;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view step = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const size_t colon = step.find(':');
        PlanStep s;
        if (colon == std::string_view::npos || !ParseI64(step.substr(0, colon), s.ms) || s.ms < 0 ||
            !ParseU32(step.substr(colon + 1), s.state) || s.state > INT32_MAX)
            throw std::invalid_argument("bad plan step '" + std::string(step) +
                                        "' (expected ms:state, e.g. 0:0,500:8192)");
        plan.push_back(s);
        // A trailing comma leaves rest empty after the last step ("0:0,"), which the loop would
        // otherwise accept silently; an empty middle step fails above for lack of a colon.
        if (comma != std::string_view::npos && rest.empty())
            throw std::invalid_argument("plan ends with a comma");
    }
    std::stable_sort(plan.begin(), plan.end(),
                     [](const PlanStep& a, const PlanStep& b) { return a.ms < b.ms; });
    return plan;
}

// Produces the form ParsePlan reads back; an empty plan gives an empty string.
std::string FormatPlan(const Plan& plan) {
    std::string out;
    for (const PlanStep& s : plan) {
        if (!out.empty()) out += ',';
        out += std::to_string(s.ms) + ':' + std::to_string(s.state);
    }
    return out;
}

// Returns the state of the last step whose ms is not after elapsedMs, or the first step's state
// before any step is reached (including negative elapsed time). With the default plan and 2100 ms
// the steps at 0, 300, 600 and 2000 pass, 2200 stops the loop, and the result is 3. The fallback
// plan guarantees front() exists.
uint32_t PlanState(const Plan& plan, int64_t elapsedMs) {
    const Plan& p = plan.empty() ? DefaultPlan() : plan;
    uint32_t state = p.front().state;
    for (const PlanStep& s : p) {
        if (s.ms > elapsedMs) break;
        state = s.state;
    }
    return state;
}

// Indices 0 to 21 map to kLow, 4096 to 4099 to kPaused, and 8192 and 8193 have names of their own;
// every other value returns an empty string.
const char* StateName(uint32_t state) {
    static const char* const kLow[] = {
        "OpenPort",           "PortOpened",        "ConnectDevice",  "DeviceConnected",
        "AllDevicesConnected", "Authenticate",     "AuthNotify",     "AuthRetry",
        "AuthCallback",       "AuthChangePassword", "AuthProject",   "AuthLinkSpeed",
        "AuthAck",            "ReAuthenticate",    "Authenticated",  "PrepareForCallback",
        "WaitForModemReset",  "WaitForCallback",   "Projected",      "StartAuthentication",
        "CallbackComplete",   "LogonNetwork"};
    static const char* const kPaused[] = {"Interactive", "RetryAuthentication",
                                          "CallbackSetByCaller", "PasswordExpired"};
    if (state < std::size(kLow)) return kLow[state];
    if (state >= 4096 && state < 4096 + std::size(kPaused)) return kPaused[state - 4096];
    if (state == 8192) return "Connected";
    if (state == 8193) return "Disconnected";
    return "";
}

// An explicit state wins; otherwise the plan is evaluated at the milliseconds since the dial.
uint32_t ConnectionState(const Connection& c, TDateTime now) {
    if (c.explicitState) return *c.explicitState;
    return PlanState(c.plan, DateTimeToMSecs(now) - DateTimeToMSecs(c.dialTime));
}

// ---- State ------------------------------------------------------------------------------

State::State() : devices{{"modem", "Standard Modem"}} {}

// Tries an exact match first, then a case-insensitive one, so with entries "Net" and "NET" a
// search for "NET" finds the second.
const Entry* State::FindEntry(std::string_view name) const {
    const std::string wanted(name);
    for (const Entry& e : entries)
        if (e.name == wanted) return &e;
    const std::string upper = AnsiUpperCase(wanted);
    for (const Entry& e : entries)
        if (AnsiUpperCase(e.name) == upper) return &e;
    return nullptr;
}

Entry* State::FindEntry(std::string_view name) {
    return const_cast<Entry*>(std::as_const(*this).FindEntry(name));
}

const Connection* State::FindConnection(uint32_t handle) const {
    for (const Connection& c : connections)
        if (c.handle == handle) return &c;
    return nullptr;
}

// Compares exactly, unlike FindEntry, so callers pass the stored entry name.
Connection* State::ConnectionOf(std::string_view entryName) {
    for (Connection& c : connections)
        if (c.entryName == entryName) return &c;
    return nullptr;
}

// Skips 0, which Parse treats as a connection without a handle, and any handle in use. nextHandle
// wraps past the uint32 maximum to 0, which is then skipped.
uint32_t State::TakeHandle() {
    for (;;) {
        const uint32_t h = nextHandle++;
        if (h != 0 && !FindConnection(h)) return h;
    }
}

// Allows 1 to 256 bytes with no control characters or DEL; other bytes, UTF-8 included, are
// accepted.
bool ValidEntryName(std::string_view name) {
    if (name.empty() || name.size() > 256) return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7f;
    });
}

// Returns 623 when oldName is not found, 123 for an invalid new name, and 183 when a different
// entry already has the name case-insensitively. Renaming to a case variant of the entry's own
// name is allowed, because other is then e.
uint32_t RenameEntry(State& s, const std::string& oldName, const std::string& newName) {
    Entry* e = s.FindEntry(oldName);
    if (!e) return 623;
    if (!ValidEntryName(newName)) return 123;
    if (const Entry* other = s.FindEntry(newName); other && other != e) return 183;
    // Connections are retargeted before e->name changes, since the match uses the old name.
    for (Connection& c : s.connections)
        if (c.entryName == e->name) c.entryName = newName;
    e->name = newName;
    return 0;
}

uint32_t DeleteEntry(State& s, const std::string& name) {
    const Entry* e = s.FindEntry(name);
    if (!e) return 623;
    // FindEntry points into the vector, so the pointer difference is the element's index.
    s.entries.erase(s.entries.begin() + (e - s.entries.data()));
    return 0;
}

// Returns 623 for an unknown entry. An entry that already has a connection returns that
// connection's handle instead of a second connection. A new connection copies the entry's device
// and plan, so later edits of the entry do not change its course.
uint32_t DialEntry(State& s, const std::string& name, const std::string& userName, TDateTime now,
                   uint32_t& handle) {
    const Entry* e = s.FindEntry(name);
    if (!e) return 623;
    if (const Connection* up = s.ConnectionOf(e->name)) {
        handle = up->handle;
        return 0;
    }
    Connection c;
    c.entryName = e->name;
    c.handle = s.TakeHandle();
    c.deviceType = e->deviceType;
    c.deviceName = e->deviceName;
    c.userName = userName;
    c.dialTime = now;
    c.plan = e->plan;
    s.connections.push_back(c);
    handle = c.handle;
    return 0;
}

namespace {
const char* const kFunctions[] = {
    "RasEnumEntriesA",        "RasEnumConnectionsA",      "RasGetConnectStatusA",
    "RasDialA",               "RasHangUpA",               "RasGetEntryDialParamsA",
    "RasSetEntryDialParamsA", "RasEditPhonebookEntryA",   "RasCreatePhonebookEntryA",
    "RasGetErrorStringA",     "RasRenameEntryA",          "RasDeleteEntryA",
    "RasGetEntryPropertiesA", "RasSetEntryPropertiesA",   "RasEnumDevicesA"};
}  // namespace

// Normalises a failure key: "LoadLibrary:RASAPI32.DLL" becomes "LoadLibrary:rasapi32.dll", as
// RasLoadLibrary asks for it, and "RasDial" becomes "RasDialA" because "RasDialA" is in
// kFunctions. Any other text, including "GetProcAddress:" keys, is returned unchanged.
std::string FailureKey(const std::string& function) {
    static const std::string kLoad = "LoadLibrary:";
    if (function.compare(0, kLoad.size(), kLoad) == 0) {
        std::string dll = function.substr(kLoad.size());
        std::transform(dll.begin(), dll.end(), dll.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return kLoad + dll;
    }
    for (const char* f : kFunctions)
        if (function + "A" == f) return f;
    return function;
}

// ---- Text form ----------------------------------------------------------------------------
//
//   zuv-ras-store 1
//   next-handle=65537
//   [entry]
//   name=Internet Praha
//   ...
//   [connection] / [device] / [failure] sections of key=value lines
//   [end]
//
// Values escape backslash, line breaks and control characters; other bytes (UTF-8) stay.

namespace {

// Parse requires exactly this text as the first line.
constexpr const char* kHeader = "zuv-ras-store 1";

// Keeps each value on one line, which Parse relies on when it splits at line breaks. A tab becomes
// "\x09", a backslash "\\", and bytes from 0x80 up are copied as they are.
std::string Escape(const std::string& v) {
    std::string out;
    out.reserve(v.size());
    for (char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else out += ch;
    }
    return out;
}

// Reverses Escape. It fails on a trailing backslash, an unknown escape letter, or "\x" not
// followed by two hex digits.
bool Unescape(std::string_view v, std::string& out) {
    out.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\') {
            out += v[i];
            continue;
        }
        if (++i >= v.size()) return false;
        switch (v[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            uint32_t c = 0;
            // Both digits at i+1 and i+2 must exist: for "\x7f" i is 1 at the x, the size is 4,
            // and 3 < 4.
            if (i + 2 >= v.size()) return false;
            auto [p, ec] = std::from_chars(v.data() + i + 1, v.data() + i + 3, c, 16);
            if (ec != std::errc() || p != v.data() + i + 3) return false;
            out += static_cast<char>(c);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

std::string FormatIp(const IpAddr& a) {
    return std::to_string(a[0]) + '.' + std::to_string(a[1]) + '.' + std::to_string(a[2]) + '.' +
           std::to_string(a[3]);
}

// Needs exactly four dot-separated parts of 0 to 255. The last part takes all remaining text, so
// "1.2.3.4.5" fails on "4.5". Parts go through ParseU32, so a hex part such as "0x0a" is also
// accepted.
bool ParseIp(std::string_view t, IpAddr& a) {
    for (int i = 0; i < 4; ++i) {
        const size_t dot = i < 3 ? t.find('.') : t.size();
        uint32_t v = 0;
        if (dot == std::string_view::npos || !ParseU32(t.substr(0, dot), v) || v > 255) return false;
        a[i] = static_cast<uint8_t>(v);
        t = i < 3 ? t.substr(dot + 1) : std::string_view{};
    }
    return true;
}

// Millisecond precision, in the form ParseTime reads back.
std::string FormatTime(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second, p.msec);
    return buf;
}

// %n records how much was consumed, so trailing text fails. An EConvertError from EncodeDateTime
// is reported as false.
bool ParseTime(const std::string& t, TDateTime& out) {
    int y, mo, d, h, mi, s, ms, n = 0;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%n", &y, &mo, &d, &h, &mi, &s, &ms, &n) != 7 ||
        static_cast<size_t>(n) != t.size())
        return false;
    try {
        out = EncodeDateTime(y, mo, d, h, mi, s, ms);
    } catch (const EConvertError&) {
        return false;
    }
    return true;
}

// One key of a record: how to write it (nothing to leave it out) and read it back.
template <class R>
struct Field {
    // write returns nullopt to leave the key out of the file; read returns false for a value it
    // cannot take, which Parse reports as damage.
    const char* key;
    std::function<std::optional<std::string>(const R&)> write;
    std::function<bool(R&, const std::string&)> read;
};

// acc yields a reference to the member. The write side casts away const only to reuse the same
// accessor and only reads through it.
template <class R, class V, class Fmt, class Prs>
Field<R> MakeField(const char* key, V& (*acc)(R&), Fmt fmt, Prs prs) {
    return {key,
            [acc, fmt](const R& r) -> std::optional<std::string> { return fmt(acc(const_cast<R&>(r))); },
            [acc, prs](R& r, const std::string& v) { return prs(v, acc(r)); }};
}

template <class R>
Field<R> Str(const char* key, std::string& (*acc)(R&)) {
    return MakeField(key, acc, [](const std::string& v) { return v; },
                     [](const std::string& v, std::string& out) { out = v; return true; });
}

// With hex set, 255 is written as "0x000000ff"; ParseU32 reads back either form.
template <class R>
Field<R> U32(const char* key, uint32_t& (*acc)(R&), bool hex = false) {
    return MakeField(
        key, acc,
        [hex](uint32_t v) {
            if (!hex) return std::to_string(v);
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%08x", v);
            return std::string(buf);
        },
        [](const std::string& v, uint32_t& out) { return ParseU32(v, out); });
}

template <class R>
Field<R> Ip(const char* key, IpAddr& (*acc)(R&)) {
    return MakeField(key, acc, FormatIp, [](const std::string& v, IpAddr& out) { return ParseIp(v, out); });
}

// An empty plan is not written. On reading, an empty or malformed plan is rejected, so a "plan="
// line always holds at least one step.
template <class R>
Field<R> PlanF(const char* key, Plan& (*acc)(R&)) {
    return {key,
            [acc](const R& r) -> std::optional<std::string> {
                const Plan& p = acc(const_cast<R&>(r));
                if (p.empty()) return std::nullopt;
                return FormatPlan(p);
            },
            [acc](R& r, const std::string& v) {
                try {
                    acc(r) = ParsePlan(v);
                    return !acc(r).empty();
                } catch (const std::invalid_argument&) {
                    return false;
                }
            }};
}

// Only "0" and "1" are accepted on reading.
template <class R>
Field<R> Bool(const char* key, bool& (*acc)(R&)) {
    return MakeField(key, acc, [](bool v) { return std::string(v ? "1" : "0"); },
                     [](const std::string& v, bool& out) {
                         if (v != "0" && v != "1") return false;
                         out = v == "1";
                         return true;
                     });
}

// The unary plus turns the captureless lambda into a plain function pointer for the acc
// parameters. The parentheses around r.member make decltype(auto) a reference to the member.
#define ACC(R, member) +[](R& r) -> decltype(auto) { return (r.member); }

// The vector's order is the order keys are written. Reading finds a key in any order, and a
// repeated key overwrites the earlier value.
const std::vector<Field<Entry>>& EntryFields() {
    static const std::vector<Field<Entry>> f{
        Str<Entry>("name", ACC(Entry, name)),
        U32<Entry>("options", ACC(Entry, options), true),
        U32<Entry>("country-id", ACC(Entry, countryId)),
        U32<Entry>("country-code", ACC(Entry, countryCode)),
        Str<Entry>("area-code", ACC(Entry, areaCode)),
        Str<Entry>("phone", ACC(Entry, phoneNumber)),
        Ip<Entry>("ip", ACC(Entry, ip)),
        Ip<Entry>("dns", ACC(Entry, dns)),
        Ip<Entry>("dns-alt", ACC(Entry, dnsAlt)),
        Ip<Entry>("wins", ACC(Entry, wins)),
        Ip<Entry>("wins-alt", ACC(Entry, winsAlt)),
        U32<Entry>("frame-size", ACC(Entry, frameSize)),
        U32<Entry>("protocols", ACC(Entry, netProtocols), true),
        U32<Entry>("framing", ACC(Entry, framingProtocol), true),
        Str<Entry>("script", ACC(Entry, script)),
        Str<Entry>("autodial-dll", ACC(Entry, autodialDll)),
        Str<Entry>("autodial-func", ACC(Entry, autodialFunc)),
        Str<Entry>("device-type", ACC(Entry, deviceType)),
        Str<Entry>("device-name", ACC(Entry, deviceName)),
        Str<Entry>("x25-pad-type", ACC(Entry, x25PadType)),
        Str<Entry>("x25-address", ACC(Entry, x25Address)),
        Str<Entry>("x25-facilities", ACC(Entry, x25Facilities)),
        Str<Entry>("x25-user-data", ACC(Entry, x25UserData)),
        U32<Entry>("channels", ACC(Entry, channels)),
        U32<Entry>("reserved1", ACC(Entry, reserved1)),
        U32<Entry>("reserved2", ACC(Entry, reserved2)),
        PlanF<Entry>("plan", ACC(Entry, plan)),
        Str<Entry>("dial-phone", ACC(Entry, dial.phoneNumber)),
        Str<Entry>("dial-callback", ACC(Entry, dial.callbackNumber)),
        Str<Entry>("dial-user", ACC(Entry, dial.userName)),
        Str<Entry>("dial-password", ACC(Entry, dial.password)),
        Str<Entry>("dial-domain", ACC(Entry, dial.domain)),
        Bool<Entry>("dial-has-password", ACC(Entry, dial.hasPassword)),
    };
    return f;
}

const std::vector<Field<Connection>>& ConnectionFields() {
    static const std::vector<Field<Connection>> f{
        Str<Connection>("entry", ACC(Connection, entryName)),
        U32<Connection>("handle", ACC(Connection, handle)),
        Str<Connection>("device-type", ACC(Connection, deviceType)),
        Str<Connection>("device-name", ACC(Connection, deviceName)),
        Str<Connection>("user", ACC(Connection, userName)),
        MakeField("dial-time", ACC(Connection, dialTime), FormatTime,
                  [](const std::string& v, TDateTime& out) { return ParseTime(v, out); }),
        {"state",
         [](const Connection& c) -> std::optional<std::string> {
             // The key appears only while an explicit state overrides the plan, and reading it
             // sets that override.
             if (!c.explicitState) return std::nullopt;
             return std::to_string(*c.explicitState);
         },
         [](Connection& c, const std::string& v) {
             uint32_t s = 0;
             if (!ParseU32(v, s)) return false;
             c.explicitState = s;
             return true;
         }},
        PlanF<Connection>("plan", ACC(Connection, plan)),
    };
    return f;
}

const std::vector<Field<Device>>& DeviceFields() {
    static const std::vector<Field<Device>> f{
        Str<Device>("type", ACC(Device, type)),
        Str<Device>("name", ACC(Device, name)),
    };
    return f;
}

const std::vector<Field<Failure>>& FailureFields() {
    static const std::vector<Field<Failure>> f{
        Str<Failure>("function", ACC(Failure, function)),
        U32<Failure>("code", ACC(Failure, code)),
        {"count",
         [](const Failure& x) -> std::optional<std::string> {
             // Negative remaining means the failure never runs out. Reading takes "always" or 1 to
             // INT32_MAX; zero is refused, since TakeFailure erases a failure when its count
             // reaches zero.
             return x.remaining < 0 ? std::string("always") : std::to_string(x.remaining);
         },
         [](Failure& x, const std::string& v) {
             if (v == "always") {
                 x.remaining = -1;
                 return true;
             }
             uint32_t n = 0;
             if (!ParseU32(v, n) || n == 0 || n > INT32_MAX) return false;
             x.remaining = static_cast<int>(n);
             return true;
         }},
    };
    return f;
}

#undef ACC

template <class R>
void WriteSection(std::string& out, const char* section, const std::vector<Field<R>>& fields, const R& r) {
    out += '[';
    out += section;
    out += "]\n";
    for (const Field<R>& f : fields) {
        if (auto v = f.write(r)) {
            out += f.key;
            out += '=';
            out += Escape(*v);
            out += '\n';
        }
    }
}

// Returns the read result for a known key and true for an unknown one.
template <class R>
bool ReadKey(const std::vector<Field<R>>& fields, R& r, const std::string& key, const std::string& value) {
    for (const Field<R>& f : fields)
        if (key == f.key) return f.read(r, value);
    return true;  // a key of a later version: ignored
}

// Every parse error raises StoreError with code 625 and names the line.
[[noreturn]] void Corrupt(size_t line, const std::string& why) {
    throw StoreError(625, "damaged remote-access store, line " + std::to_string(line) + ": " + why);
}

}  // namespace

// Writes the sections in a fixed order; Parse accepts them in any order.
std::string Serialize(const State& s) {
    std::string out = kHeader;
    out += "\nnext-handle=" + std::to_string(s.nextHandle) + "\n";
    for (const Entry& e : s.entries) WriteSection(out, "entry", EntryFields(), e);
    for (const Connection& c : s.connections) WriteSection(out, "connection", ConnectionFields(), c);
    for (const Device& d : s.devices) WriteSection(out, "device", DeviceFields(), d);
    for (const Failure& f : s.failures) WriteSection(out, "failure", FailureFields(), f);
    out += "[end]\n";
    return out;
}

State Parse(const std::string& text) {
    State s;
    // Drops the default device, so the stored file's device list is taken exactly as written.
    s.devices.clear();
    enum class Sec { Top, Entry, Connection, Device, Failure } sec = Sec::Top;
    size_t lineNo = 0, pos = 0;
    bool ended = false;
    std::string value;

    // Checks the record just finished before the next section starts.
    auto finish = [&]() {
        if (sec == Sec::Entry && !ValidEntryName(s.entries.back().name)) Corrupt(lineNo, "entry without a valid name");
        if (sec == Sec::Connection && s.connections.back().handle == 0) Corrupt(lineNo, "connection without a handle");
        if (sec == Sec::Failure && s.failures.back().function.empty()) Corrupt(lineNo, "failure without a function");
    };

    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        // Every line, the last included, must end with a line break, so a file cut short is
        // refused.
        if (nl == std::string::npos) Corrupt(lineNo + 1, "unterminated line");
        const std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (ended) Corrupt(lineNo, "text after [end]");
        if (lineNo == 1) {
            if (line != kHeader) Corrupt(lineNo, "not a remote-access store");
            continue;
        }
        if (!line.empty() && line.front() == '[') {
            finish();
            if (line == "[entry]") sec = Sec::Entry, s.entries.emplace_back();
            else if (line == "[connection]") sec = Sec::Connection, s.connections.emplace_back();
            else if (line == "[device]") sec = Sec::Device, s.devices.emplace_back();
            else if (line == "[failure]") sec = Sec::Failure, s.failures.emplace_back();
            else if (line == "[end]") ended = true;
            else Corrupt(lineNo, "unknown section " + line);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) Corrupt(lineNo, "expected key=value");
        const std::string key = line.substr(0, eq);
        if (!Unescape(std::string_view(line).substr(eq + 1), value)) Corrupt(lineNo, "bad escape");
        bool ok = true;
        switch (sec) {
        case Sec::Top:
            // At the top, keys other than next-handle are ignored.
            if (key == "next-handle") ok = ParseU32(value, s.nextHandle);
            break;
        case Sec::Entry: ok = ReadKey(EntryFields(), s.entries.back(), key, value); break;
        case Sec::Connection: ok = ReadKey(ConnectionFields(), s.connections.back(), key, value); break;
        case Sec::Device: ok = ReadKey(DeviceFields(), s.devices.back(), key, value); break;
        case Sec::Failure: ok = ReadKey(FailureFields(), s.failures.back(), key, value); break;
        }
        if (!ok) Corrupt(lineNo, "bad value for " + key);
    }
    // Empty text has no lines, so it is refused here rather than by the header check.
    if (lineNo == 0) Corrupt(0, "empty file");
    if (!ended) Corrupt(lineNo, "missing [end]");
    return s;
}

// ---- The store folder -------------------------------------------------------------------

namespace {

// Identifies one version of a file. A default key has size -1, which no stat result gives.
struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t mtimeNs = 0;
    off_t size = -1;
    bool operator==(const FileKey&) const = default;
};

FileKey KeyOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, st.st_size};
}

// g_dir overrides the store folder when it is not empty. g_cache holds the last State read or
// written, with the path and file key it belongs to.
std::mutex g_mutex;  // guards the two below
std::string g_dir;
struct {
    std::string path;
    FileKey key;
    std::shared_ptr<const State> state;
} g_cache;

// One shared State, with the default device, given for a missing state file; it is never cached.
std::shared_ptr<const State> EmptyState() {
    static const auto empty = std::make_shared<const State>();
    return empty;
}

std::string StatePath(const std::string& dir) { return dir + "/state"; }

std::string SysError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Closes a descriptor (and so releases a lock held through it) when the scope ends.
struct Fd {
    int fd = -1;
    Fd(int fd) : fd(fd) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The read batch of this thread: how deep batches nest, and the state file its first read
// looked at (empty until then).
thread_local int t_batchDepth = 0;
thread_local std::string t_batchPath;

// The state at `path`: the cached one while the file is the one it was read from, or, within a
// read batch that already looked at this file, the cached one without looking again. `fresh`
// always looks (writers).
std::shared_ptr<const State> ReadAt(const std::string& path, bool fresh = false) {
    if (!fresh && t_batchDepth > 0 && t_batchPath == path) {
        std::lock_guard lock(g_mutex);
        if (g_cache.state && g_cache.path == path) return g_cache.state;
    }
    // Only a state that is the cached one may answer the batch's later reads: a missing or
    // damaged file is looked at again.
    if (t_batchDepth > 0) t_batchPath.clear();
    // Marks the path as answered for the batch, but only when the returned state is the cached
    // one.
    auto cached = [&](std::shared_ptr<const State> state) {
        if (t_batchDepth > 0) t_batchPath = path;
        return state;
    };
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return EmptyState();
        throw StoreError(622, SysError("cannot read", path));
    }
    {
        std::lock_guard lock(g_mutex);
        if (g_cache.state && g_cache.path == path && g_cache.key == KeyOf(st)) return cached(g_cache.state);
    }
    // The file can vanish between stat and open, hence the second ENOENT check.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        if (errno == ENOENT) return EmptyState();
        throw StoreError(622, SysError("cannot open", path));
    }
    // Stats again through the descriptor so the cache key describes the file actually read, even
    // if a writer renamed a new one in between.
    if (::fstat(f.fd, &st) != 0) throw StoreError(622, SysError("cannot read", path));
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw StoreError(622, SysError("cannot read", path));
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    // A StoreError from Parse leaves the cache unchanged.
    auto state = std::make_shared<const State>(Parse(text));
    std::lock_guard lock(g_mutex);
    g_cache = {path, KeyOf(st), state};
    return cached(state);
}

// Parent folders are created with default modes and their errors ignored. The store folder itself
// is made with mode 0700, and an existing one is accepted.
void MakeDir(const std::string& dir) {
    std::error_code ec;
    const std::filesystem::path p(dir);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw StoreError(624, SysError("cannot create", dir));
}

// Loops over partial writes and retries EINTR; a write of zero bytes counts as a failure.
void WriteAll(int fd, const std::string& text, const std::string& path) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw StoreError(624, SysError("cannot write", path));
        done += static_cast<size_t>(n);
    }
}

// Writes the state file through a temporary file and a rename. Called with the lock held.
void WriteState(const std::string& dir, State state) {
    const std::string path = StatePath(dir), tmp = dir + "/state.tmp";
    const std::string text = Serialize(state);

    // The new file's modification time must differ from every earlier one, so that a
    // reader's cache key cannot match a newer state that happens to reuse an inode.
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // If the old file's time is ahead of the clock (say the clock moved back), the new time
    // becomes that time plus 1 ns.
    int64_t mtimeNs = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    struct stat old;
    if (::stat(path.c_str(), &old) == 0) mtimeNs = std::max(mtimeNs, KeyOf(old).mtimeNs + 1);

    Fd f{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (f.fd < 0) throw StoreError(624, SysError("cannot create", tmp));
    // The O_CREAT mode applies only to a new file, so a leftover state.tmp keeps its old
    // permissions until this call.
    if (::fchmod(f.fd, 0600) != 0) throw StoreError(624, SysError("cannot protect", tmp));
    WriteAll(f.fd, text, tmp);
    // UTIME_OMIT leaves the access time as it is.
    const timespec times[2] = {{0, UTIME_OMIT}, {mtimeNs / 1'000'000'000, mtimeNs % 1'000'000'000}};
    struct stat st;
    // The fstat comes after futimens, so the key cached below carries the forced mtime; inode and
    // device stay the same through the rename.
    if (::futimens(f.fd, times) != 0 || ::fsync(f.fd) != 0 || ::fstat(f.fd, &st) != 0)
        throw StoreError(624, SysError("cannot write", tmp));
    // The rename replaces the file in one step, so a reader opens either the old file or the new
    // one, never a partial one.
    if (::rename(tmp.c_str(), path.c_str()) != 0) throw StoreError(624, SysError("cannot replace", path));
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // Syncs the folder so the rename is on disk; a failure here is ignored.
    if (d.fd >= 0) ::fsync(d.fd);

    std::lock_guard lock(g_mutex);
    g_cache = {path, KeyOf(st), std::make_shared<const State>(std::move(state))};
}

}  // namespace

// Falls back to PlatformRoot() + "/ras" while no override is set, so SetStoreDir("") restores the
// default.
std::string StoreDir() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_dir.empty()) return g_dir;
    }
    return PlatformRoot() + "/ras";
}

void SetStoreDir(const std::string& dir) {
    std::lock_guard lock(g_mutex);
    // Trailing slashes are trimmed but "/" stays, so "/tmp/ras//" becomes "/tmp/ras".
    g_dir = dir;
    while (g_dir.size() > 1 && g_dir.back() == '/') g_dir.pop_back();
}

std::shared_ptr<const State> ReadState() { return ReadAt(StatePath(StoreDir())); }

// Each BeginReadBatch must be paired with an EndReadBatch on the same thread; only the outermost
// end forgets the batch's path.
void BeginReadBatch() { ++t_batchDepth; }

void EndReadBatch() {
    if (--t_batchDepth == 0) t_batchPath.clear();
}

namespace {

// Creates the folder when needed and takes the writers' lock; the lock is held until the
// returned descriptor closes.
Fd LockStore(const std::string& dir) {
    MakeDir(dir);
    const std::string lockPath = dir + "/lock";
    Fd lock{::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
    if (lock.fd < 0) throw StoreError(624, SysError("cannot open", lockPath));
    while (::flock(lock.fd, LOCK_EX) != 0)
        if (errno != EINTR) throw StoreError(624, SysError("cannot lock", lockPath));
    return lock;
}

}  // namespace

// change returns whether the state should be written; false leaves the file untouched. The state
// is read fresh under the lock, so a change never builds on another writer's stale copy. If change
// throws, nothing is written and the lock is released as the descriptor closes.
void Update(const std::function<bool(State&)>& change) {
    const std::string dir = StoreDir();
    const Fd lock = LockStore(dir);
    State state = *ReadAt(StatePath(dir), true);
    if (change(state)) WriteState(dir, std::move(state));
}

// Keeps nextHandle from the old file when it can be read, so TakeHandle does not give out earlier
// handles again.
void Reset() {
    const std::string dir = StoreDir();
    const Fd lock = LockStore(dir);
    State fresh;
    try {
        fresh.nextHandle = ReadAt(StatePath(dir), true)->nextHandle;
    } catch (const StoreError&) {
        // A damaged or unreadable store is replaced all the same.
    }
    WriteState(dir, std::move(fresh));
}

// Checks an unlocked snapshot first, so a missing or "always" failure costs no write. A counted
// failure is looked up again under the lock, because the snapshot may be stale: if it is gone by
// then, nothing is returned. With remaining 2 the file keeps 1; with remaining 1 the failure is
// erased.
std::optional<uint32_t> TakeFailure(const std::string& function) {
    const auto snapshot = ReadState();
    auto find = [&](const State& s) {
        return std::find_if(s.failures.begin(), s.failures.end(),
                            [&](const Failure& f) { return f.function == function; });
    };
    const auto it = find(*snapshot);
    if (it == snapshot->failures.end()) return std::nullopt;
    if (it->remaining < 0) return it->code;
    // A counted failure is used up under the lock, so two callers never share one count.
    std::optional<uint32_t> code;
    Update([&](State& s) {
        auto f = std::find_if(s.failures.begin(), s.failures.end(),
                              [&](const Failure& x) { return x.function == function; });
        if (f == s.failures.end()) return false;
        code = f->code;
        if (f->remaining < 0) return false;
        if (--f->remaining == 0) s.failures.erase(f);
        return true;
    });
    return code;
}

}  // namespace zuv::ras
