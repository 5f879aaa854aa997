// rasctl: drives the remote-access service stand-in from outside (phonebook entries,
// connections, states, injected failures). Every command is one atomic change of the store.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/datetime.h"
#include "platform/base/paths.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"

using namespace zuv::ras;

namespace {

// Printed after every UsageError and by help, -h and --help. Plain runtime errors print only their
// message.
const char* const kUsage =
    "usage: rasctl [--root <dir>] <command> [arguments]\n"
    "\n"
    "Drives the remote-access service stand-in kept under <platform root>/ras.\n"
    "The platform root is --root, else ZUV_PLATFORM_ROOT, else the default.\n"
    "\n"
    "commands:\n"
    "  add <name> [--phone N] [--area A] [--country C] [--device-type T]\n"
    "      [--device-name D] [--user U] [--password P] [--plan ms:state,...]\n"
    "                          add a phonebook entry (at the end)\n"
    "  rename <old> <new>      rename an entry (its connection follows)\n"
    "  delete <name>           delete an entry\n"
    "  dial <name>             dial an entry; its state then follows the entry's plan\n"
    "                          (default 0:0,300:1,600:2,2000:3,2200:4,2500:5,3500:14,4000:8192)\n"
    "  state <name> <n>        set the state of the entry's connection (e.g. 8192, 8193)\n"
    "  drop <name>             the line vanishes: the entry's connection is removed\n"
    "  hangup <name>           hang up the entry's connection\n"
    "  list                    entries, then active connections with their current state\n"
    "  fail <function> <code> [count]\n"
    "                          make a service function fail with an error code, for count\n"
    "                          calls or always (default); function is e.g. RasDialA,\n"
    "                          LoadLibrary:rasapi32.dll or GetProcAddress:RasRenameEntryA\n"
    "  clear-failures          remove every injected failure\n"
    "  demo                    write a small demo phonebook (only when it is empty)\n"
    "  reset                   empty the store\n"
    "\n"
    "rasctl itself is never subject to injected failures. Passwords are never printed.\n"
    "Only add, demo, fail and reset create a platform root that does not exist yet.\n";

// Marks a bad command line. main prints the usage text only for this type.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

void NeedArgs(const Args& a, size_t n, const char* command) {
    if (a.size() != n) throw UsageError(std::string("wrong number of arguments for ") + command);
}

// Reads a decimal number up to max. The default max is INT32_MAX, and callers widen it to
// UINT32_MAX for error codes. strtoull would wrap "-1" to a huge value, so a leading '-' is
// refused outright. Trailing text ("12x"), overflow (errno) and values above max are refused too.
// Example: "70000" passes, while "4294967296" with max UINT32_MAX fails.
uint32_t ParseNumber(const std::string& text, const char* what, uint32_t max = INT32_MAX) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text[0] == '-' || *end || errno || v > max)
        throw UsageError(std::string("not a valid ") + what + ": '" + text + "'");
    return static_cast<uint32_t>(v);
}

void CheckLength(const std::string& value, size_t max, const char* what) {
    if (value.size() > max)
        throw std::runtime_error(std::string(what) + " is longer than " + std::to_string(max) + " bytes");
}

// Turns three error codes into text naming the entry. Any other code prints as "error N".
std::string ErrorMessage(uint32_t code, const std::string& name) {
    switch (code) {
    case ERROR_CANNOT_FIND_PHONEBOOK_ENTRY: return "no entry named '" + name + "'";
    case ERROR_ALREADY_EXISTS: return "an entry named '" + name + "' already exists";
    case ERROR_INVALID_NAME: return "'" + name + "' is not a valid entry name";
    default: return "error " + std::to_string(code);
    }
}

// Runs one change of the store; the change returns 0 or an error code, reported for `name`.
void Change(const std::string& name, const std::function<uint32_t(State&)>& change) {
    // The change answers code == 0 to Update, so a failing change is reported as one not to keep.
    // The code is then thrown as text after Update returns.
    uint32_t code = 0;
    Update([&](State& s) {
        code = change(s);
        return code == 0;
    });
    if (code != 0) throw std::runtime_error(ErrorMessage(code, name));
}

// Starts an entry with fixed options, IP over PPP and country 420. The device comes from the first
// device the state lists; with no devices it is a modem with an empty device name.
Entry NewEntry(const State& s, const std::string& name) {
    Entry e;
    e.name = name;
    e.options = RASEO_IpHeaderCompression | RASEO_RemoteDefaultGateway | RASEO_ModemLights | RASEO_SwCompression;
    e.countryId = e.countryCode = 420;
    e.netProtocols = RASNP_Ip;
    e.framingProtocol = RASFP_Ppp;
    e.deviceType = s.devices.empty() ? RASDT_Modem : s.devices.front().type;
    e.deviceName = s.devices.empty() ? "" : s.devices.front().name;
    return e;
}

// Every value is checked (name, option names, lengths, country, plan) before the store is opened.
// A bad argument therefore changes nothing.
int Add(const Args& a) {
    if (a.empty()) throw UsageError("add needs an entry name");
    const std::string name = a[0];
    if (!ValidEntryName(name)) throw std::runtime_error(ErrorMessage(ERROR_INVALID_NAME, name));
    std::map<std::string, std::string> opt;
    // Options are read as name/value pairs from a[1]. An unknown name is reported before a missing
    // value. A repeated option keeps its last value.
    for (size_t i = 1; i < a.size(); i += 2) {
        static const char* const kOptions[] = {"--phone", "--area", "--country", "--device-type",
                                               "--device-name", "--user", "--password", "--plan"};
        if (std::find(std::begin(kOptions), std::end(kOptions), a[i]) == std::end(kOptions))
            throw UsageError("unknown option for add: " + a[i]);
        if (i + 1 >= a.size()) throw UsageError(a[i] + " needs a value");
        opt[a[i]] = a[i + 1];
    }
    // get answers an empty string for an option not given, so an unset phone or user is stored
    // empty.
    auto has = [&](const char* k) { return opt.count(k) != 0; };
    auto get = [&](const char* k) { return has(k) ? opt.at(k) : std::string(); };
    CheckLength(get("--phone"), RAS_MaxPhoneNumber, "the phone number");
    CheckLength(get("--area"), RAS_MaxAreaCode, "the area code");
    CheckLength(get("--device-type"), RAS_MaxDeviceType, "the device type");
    CheckLength(get("--device-name"), RAS_MaxDeviceName, "the device name");
    CheckLength(get("--user"), UNLEN, "the user name");
    CheckLength(get("--password"), PWLEN, "the password");
    // Without --country, the 420 that NewEntry sets is kept.
    const uint32_t country = has("--country") ? ParseNumber(get("--country"), "country code") : 420;
    Plan plan;
    // ParsePlan's invalid_argument becomes a UsageError. A plan given but empty is refused.
    // Without --plan the entry's plan stays empty.
    if (has("--plan")) {
        try {
            plan = ParsePlan(get("--plan"));
        } catch (const std::invalid_argument& e) {
            throw UsageError(e.what());
        }
        if (plan.empty()) throw UsageError("the plan is empty");
    }

    Change(name, [&](State& s) -> uint32_t {
        // The duplicate check runs inside the change, against the store as Update reads it.
        if (s.FindEntry(name)) return ERROR_ALREADY_EXISTS;
        Entry e = NewEntry(s, name);
        e.countryId = e.countryCode = country;
        e.phoneNumber = get("--phone");
        e.areaCode = get("--area");
        // Either --area or --country turns on country and area codes, even when the other one is
        // absent.
        if (has("--area") || has("--country")) e.options |= RASEO_UseCountryAndAreaCodes;
        if (has("--device-type")) e.deviceType = get("--device-type");
        if (has("--device-name")) e.deviceName = get("--device-name");
        e.dial.userName = get("--user");
        // hasPassword tells an empty password that was given (--password "") from no password at
        // all.
        e.dial.hasPassword = has("--password");
        e.dial.password = get("--password");
        e.plan = plan;
        s.entries.push_back(e);
        return 0;
    });
    std::printf("added '%s'\n", name.c_str());
    return 0;
}

// The connection that belongs to an entry name: by the name it was dialled under, else by
// the entry the name finds (which ignores case).
Connection* ConnectionFor(State& s, const std::string& name) {
    // Example: after "dial Firma", a connection is found under "Firma" directly. A call with
    // "firma" only reaches it through FindEntry returning the entry named "Firma".
    if (Connection* c = s.ConnectionOf(name)) return c;
    if (const Entry* e = s.FindEntry(name)) return s.ConnectionOf(e->name);
    return nullptr;
}

// Why a name has no connection: there is no such entry, or the entry is not connected.
std::runtime_error NoConnection(const State& s, const std::string& name) {
    // Builds the error rather than throwing it, so callers can carry it out of the Update callback
    // and throw it afterwards.
    if (!s.FindEntry(name)) return std::runtime_error(ErrorMessage(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, name));
    return std::runtime_error("'" + name + "' has no active connection");
}

// Backs both drop and hangup. Only the connection is removed; the entry stays. On a miss the
// callback answers false and the stored error is thrown after Update.
int RemoveConnection(const Args& a, const char* command, const char* done) {
    NeedArgs(a, 1, command);
    uint32_t handle = 0;
    std::optional<std::runtime_error> missing;
    Update([&](State& s) {
        const Connection* c = ConnectionFor(s, a[0]);
        if (!c) {
            missing = NoConnection(s, a[0]);
            return false;
        }
        // The handle is copied before the erase, because c points into connections and the erase
        // invalidates it.
        handle = c->handle;
        // c points into s.connections, so c minus data() is its index. Example: the third
        // connection gives index 2.
        s.connections.erase(s.connections.begin() + (c - s.connections.data()));
        return true;
    });
    if (missing) throw *missing;
    std::printf("%s '%s' (handle %u)\n", done, a[0].c_str(), handle);
    return 0;
}

// Shows an empty field as "-" so that the columns of list stay readable.
std::string Shown(const std::string& v) { return v.empty() ? "-" : v; }

int List(const Args& a) {
    NeedArgs(a, 0, "list");
    const auto s = ReadState();
    // The time is read once, so every connection's state is worked out for the same moment.
    const zuv::TDateTime now = zuv::Now();
    std::printf("entries (%zu):\n", s->entries.size());
    for (const Entry& e : s->entries) {
        std::printf("  %s\n    phone %s", e.name.c_str(), Shown(e.phoneNumber).c_str());
        if (e.options & RASEO_UseCountryAndAreaCodes)
            std::printf(" (country %u, area %s)", e.countryCode, Shown(e.areaCode).c_str());
        std::printf(", device %s / %s, user %s%s\n", Shown(e.deviceType).c_str(), Shown(e.deviceName).c_str(),
                    Shown(e.dial.userName).c_str(), e.dial.hasPassword ? " (password stored)" : "");
        if (!e.plan.empty()) std::printf("    plan %s\n", FormatPlan(e.plan).c_str());
    }
    std::printf("connections (%zu):\n", s->connections.size());
    for (const Connection& c : s->connections) {
        // ConnectionState works out the current state from the connection and now. " (set)" marks
        // a state that the state command forced.
        const uint32_t state = ConnectionState(c, now);
        const zuv::DateTimeParts t = zuv::DecodeDateTime(c.dialTime);
        std::printf("  %s\n    handle %u, state %u %s%s, dialled %04d-%02d-%02d %02d:%02d:%02d\n",
                    c.entryName.c_str(), c.handle, state, StateName(state),
                    c.explicitState ? " (set)" : "", t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    if (!s->failures.empty()) {
        std::printf("failures (%zu):\n", s->failures.size());
        for (const Failure& f : s->failures) {
            // A negative remaining count means the failure never runs out.
            const std::string count = f.remaining < 0 ? "always" : std::to_string(f.remaining) + " more";
            std::printf("  %s -> %u (%s)\n", f.function.c_str(), f.code, count.c_str());
        }
    }
    return 0;
}

// Writes three entries only into an empty phonebook. Otherwise the callback answers false, the
// store is kept as it was, and the written flag stays false, so an error is thrown.
int Demo(const Args& a) {
    NeedArgs(a, 0, "demo");
    bool written = false;
    Update([&](State& s) {
        if (!s.entries.empty()) return false;
        struct Demo {
            const char* name;
            const char* area;
            const char* phone;
            const char* user;
        };
        const Demo demos[] = {{"Internet Praha", "2", "97100100", "praha"},
                              {"Seznam dial-up", "", "0971100200", ""},
                              {"Firma", "5", "41210300", "novak"}};
        for (const Demo& d : demos) {
            Entry e = NewEntry(s, d.name);
            e.areaCode = d.area;
            // An empty area string leaves country and area codes off, as for the second demo
            // entry.
            if (*d.area) e.options |= RASEO_UseCountryAndAreaCodes;
            e.phoneNumber = d.phone;
            e.dial.userName = d.user;
            s.entries.push_back(e);
        }
        written = true;
        return true;
    });
    if (!written) throw std::runtime_error("the phonebook is not empty; demo entries not written");
    std::printf("demo phonebook written (3 entries)\n");
    return 0;
}

// Commands that write a new store and so may create the platform root; every other command
// needs a root that exists (a mistyped --root must not read as an empty phonebook).
bool CreatesRoot(const std::string& cmd) { return cmd == "add" || cmd == "demo" || cmd == "fail" || cmd == "reset"; }

// Takes the command as args[0] and the rest as its arguments. Help is answered before the root
// check, so it works with no platform root at all.
int Run(const Args& args) {
    if (args.empty()) throw UsageError("no command given");
    const std::string cmd = args[0];
    const Args a(args.begin() + 1, args.end());
    if (cmd == "help" || cmd == "--help" || cmd == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Every command outside CreatesRoot needs an existing root. Example: list under a mistyped
    // --root fails here instead of printing zero entries.
    if (!CreatesRoot(cmd) && !std::filesystem::is_directory(zuv::PlatformRoot()))
        throw std::runtime_error("the platform root '" + zuv::PlatformRoot() + "' does not exist");
    if (cmd == "add") return Add(a);
    if (cmd == "rename") {
        NeedArgs(a, 2, "rename");
        // A missing old name is returned, so Change reports it under a[0]. Other errors, such as a
        // clash, are thrown here with the new name a[1].
        Change(a[0], [&](State& s) {
            const uint32_t code = RenameEntry(s, a[0], a[1]);
            if (code != 0 && code != ERROR_CANNOT_FIND_PHONEBOOK_ENTRY)
                throw std::runtime_error(ErrorMessage(code, a[1]));
            return code;
        });
        std::printf("renamed '%s' to '%s'\n", a[0].c_str(), a[1].c_str());
        return 0;
    }
    if (cmd == "delete") {
        NeedArgs(a, 1, "delete");
        Change(a[0], [&](State& s) { return DeleteEntry(s, a[0]); });
        std::printf("deleted '%s'\n", a[0].c_str());
        return 0;
    }
    if (cmd == "dial") {
        NeedArgs(a, 1, "dial");
        uint32_t handle = 0;
        Change(a[0], [&](State& s) {
            // The entry's stored user name is passed along. With no entry an empty name is passed,
            // and DialEntry answers with the error code.
            const Entry* e = s.FindEntry(a[0]);
            return DialEntry(s, a[0], e ? e->dial.userName : "", zuv::Now(), handle);
        });
        std::printf("dialled '%s' (handle %u)\n", a[0].c_str(), handle);
        return 0;
    }
    if (cmd == "state") {
        NeedArgs(a, 2, "state");
        // The state must fit in INT32_MAX, so "8192" passes and "-1" is refused before the store
        // is opened.
        const uint32_t state = ParseNumber(a[1], "state");
        std::optional<std::runtime_error> missing;
        Update([&](State& s) {
            Connection* c = ConnectionFor(s, a[0]);
            if (!c) {
                missing = NoConnection(s, a[0]);
                return false;
            }
            c->explicitState = state;
            return true;
        });
        if (missing) throw *missing;
        std::printf("'%s' is now in state %u %s\n", a[0].c_str(), state, StateName(state));
        return 0;
    }
    if (cmd == "drop") return RemoveConnection(a, "drop", "dropped the line of");
    if (cmd == "hangup") return RemoveConnection(a, "hangup", "hung up");
    if (cmd == "list") return List(a);
    if (cmd == "fail") {
        // The count is optional; "always", or leaving it out, gives -1, which means unlimited.
        // ParseNumber caps the count at INT32_MAX, so the cast to int keeps its value. Zero is
        // refused because it would never fail.
        if (a.size() != 2 && a.size() != 3) throw UsageError("wrong number of arguments for fail");
        const uint32_t code = ParseNumber(a[1], "error code", UINT32_MAX);
        int count = -1;
        if (a.size() == 3 && a[2] != "always") {
            count = static_cast<int>(ParseNumber(a[2], "count"));
            if (count == 0) throw UsageError("count must be at least 1 (or always)");
        }
        RasSetFailure(a[0], code, count);
        std::printf("%s fails with %u %s\n", FailureKey(a[0]).c_str(), code,
                    count < 0 ? "always" : ("for " + std::to_string(count) + " call(s)").c_str());
        return 0;
    }
    if (cmd == "clear-failures") {
        NeedArgs(a, 0, "clear-failures");
        RasClearFailures();
        std::printf("failures cleared\n");
        return 0;
    }
    if (cmd == "demo") return Demo(a);
    if (cmd == "reset") {
        NeedArgs(a, 0, "reset");
        Reset();
        std::printf("store emptied\n");
        return 0;
    }
    throw UsageError("unknown command '" + cmd + "'");
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    for (int i = 1; i < argc; ++i) {
        // --root is taken only before the command (args still empty). After the command it is
        // passed on as an ordinary argument, where add refuses it as an unknown option.
        if (std::strcmp(argv[i], "--root") == 0 && args.empty()) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rasctl: --root needs a folder\n%s", kUsage);
                return 1;
            }
            zuv::SetPlatformRoot(argv[++i]);
            continue;
        }
        args.emplace_back(argv[i]);
    }
    try {
        return Run(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "rasctl: %s\n\n%s", e.what(), kUsage);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rasctl: %s\n", e.what());
    }
    return 1;
}
