/*
 * Implements the telephony line functions over a list of line descriptions. lineInitialize builds
 * that list from the numbered sections of lines.ini, then adds the serial ports that answer a
 * modem probe, and files it under a new application handle. lineNegotiateAPIVersion and
 * lineGetDevCaps look the line up through Line() by handle and device index, so they fail until
 * lineInitialize has succeeded and again after lineShutdown. lineConfigDialog takes no handle and
 * indexes the list of the most recent successful opening instead.
 */
#include "platform/tapi/tapi.h"

#include <fcntl.h>
#include <glob.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"

namespace zuv::tapi {

namespace {

// The defaults match the fallbacks ReadLines passes to the ini reader, so an absent key and a
// probed serial modem, which sets only its name, both get these values.
struct LineDesc {
    std::string name;
    uint32_t nameFormat = kStringFormatAscii;
    bool nameTerminated = true;
    bool voice = true;
    bool makeCall = true;
    uint32_t mediaModes = kMediaModeInteractiveVoice | kMediaModeDataModem;
    uint32_t minVersion = 0x10003;
    uint32_t maxVersion = 0x20002;
    int32_t devCapsResult = 0;
    int32_t configResult = 0;
};

// The lines each open application handle saw when it was opened.
std::map<HLINEAPP, std::vector<LineDesc>>& Apps() {
    static std::map<HLINEAPP, std::vector<LineDesc>> apps;
    return apps;
}
// Handles start at 1 and only count up, so within the process a shut-down handle is not handed out
// again.
HLINEAPP g_nextApp = 1;
// The lines of the most recent opening, for the configuration dialog (which takes no handle).
std::vector<LineDesc> g_lastLines;

// The integer read is reinterpreted as unsigned, so a negative stored value becomes a large flag
// or version value.
uint32_t ReadHex(const TIniFile& ini, const std::string& section, const std::string& key, uint32_t def) {
    return static_cast<uint32_t>(ini.ReadInteger(section, key, static_cast<int>(def)));
}

// The devices the system console writes to: never probed.
bool IsConsole(const std::string& device) {
    // The file lists whitespace-separated names such as tty0 or ttyS0; a path without '/' is
    // compared whole (npos + 1 is 0), and a missing file matches nothing.
    std::ifstream in("/sys/class/tty/console/active");
    std::string name;
    const std::string base = device.substr(device.rfind('/') + 1);
    while (in >> name)
        if (name == base) return true;
    return false;
}

// Sends "AT" and waits briefly for "OK": only a modem that answers is a line. The port's
// settings are put back as they were.
bool ModemAnswers(const std::string& device) {
    if (IsConsole(device)) return false;
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool answered = false;
    serial_struct serial{};
    // A standard serial port without a UART behind it answers nothing; skip the wait.
    const bool noUart = device.find("/ttyS") != std::string::npos && ::ioctl(fd, TIOCGSERIAL, &serial) == 0 &&
                        serial.type == PORT_UNKNOWN;
    termios tio{}, saved{};
    // If the settings cannot be read, nothing is written and the port counts as silent.
    if (!noUart && ::tcgetattr(fd, &saved) == 0) {
        tio = saved;
        cfmakeraw(&tio);
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        // CLOCAL makes the port ignore the modem control lines, so reads and writes do not wait
        // for carrier.
        tio.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(fd, TCSANOW, &tio);
        ::tcflush(fd, TCIOFLUSH);
        if (::write(fd, "AT\r", 3) == 3) {
            std::string reply;
            // One 300 ms deadline covers the whole exchange; each poll waits only for the time
            // still left, so a reply arriving in pieces cannot stretch the wait.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            while (!answered) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
                if (left <= 0) break;
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
                char buf[64];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) break;
                reply.append(buf, static_cast<size_t>(n));
                // A device that sends more than 256 bytes without "OK" ends the probe; the size
                // test comes first, so an "OK" in the chunk that crosses the limit is not seen.
                if (reply.size() > 256) break;
                answered = reply.find("OK") != std::string::npos;
            }
        }
        ::tcsetattr(fd, TCSANOW, &saved);
    }
    ::close(fd);
    return answered;
}

std::vector<LineDesc> SerialModems() {
    std::vector<LineDesc> out;
    // Line numbers follow this order, ttyS, then ttyUSB, then ttyACM, each in the order glob
    // returns; every call probes again, up to 300 ms per port.
    for (const char* pattern : {"/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*"}) {
        glob_t g{};
        if (::glob(pattern, 0, nullptr, &g) == 0) {
            for (size_t i = 0; i < g.gl_pathc; ++i) {
                const std::string device = g.gl_pathv[i];
                if (!ModemAnswers(device)) continue;
                LineDesc d;
                d.name = "Modem " + device;
                out.push_back(d);
            }
        }
        ::globfree(&g);
    }
    return out;
}

std::vector<LineDesc> ReadLines(int32_t& initResult) {
    std::vector<LineDesc> lines;
    const TIniFile ini(LinesFile());
    initResult = ini.ReadInteger("Tapi", "Initialize", 0);
    // Sections are read from Line0 up to the first missing number, so a gap hides every section
    // after it.
    for (int i = 0;; ++i) {
        const std::string section = "Line" + std::to_string(i);
        if (!ini.SectionExists(section)) break;
        LineDesc d;
        d.name = ini.ReadString(section, "Name", "");
        d.nameFormat = ReadHex(ini, section, "NameFormat", kStringFormatAscii);
        d.nameTerminated = ini.ReadBool(section, "NameTerminated", true);
        d.voice = ini.ReadBool(section, "Voice", true);
        d.makeCall = ini.ReadBool(section, "MakeCall", true);
        d.mediaModes = ReadHex(ini, section, "MediaModes", d.mediaModes);
        d.minVersion = ReadHex(ini, section, "MinVersion", d.minVersion);
        d.maxVersion = ReadHex(ini, section, "MaxVersion", d.maxVersion);
        d.devCapsResult = ini.ReadInteger(section, "GetDevCaps", 0);
        d.configResult = ini.ReadInteger(section, "Config", 0);
        lines.push_back(d);
    }
    if (ini.ReadBool("Tapi", "SerialModems", true)) {
        for (auto& m : SerialModems()) lines.push_back(std::move(m));
    }
    return lines;
}

const LineDesc* Line(HLINEAPP app, uint32_t device, int32_t& error) {
    auto it = Apps().find(app);
    if (it == Apps().end()) {
        error = kLineErrUninitialized;
        return nullptr;
    }
    // The device is an index into the list this handle got when opened, so indices stay stable
    // until shutdown even if lines.ini changes.
    if (device >= it->second.size()) {
        error = kLineErrBadDeviceId;
        return nullptr;
    }
    return &it->second[device];
}

}  // namespace

std::string LinesFile() { return PlatformRoot() + "/tapi/lines.ini"; }

int32_t lineInitialize(HLINEAPP* app, uintptr_t, LINECALLBACK, const char*, uint32_t* numDevs) {
    if (!app || !numDevs) return kLineErrOperationFailed;
    int32_t result = 0;
    std::vector<LineDesc> lines = ReadLines(result);
    // On failure no handle is taken and the list of the last opening is kept.
    if (result != 0) return result;
    *app = g_nextApp++;
    *numDevs = static_cast<uint32_t>(lines.size());
    g_lastLines = lines;
    Apps()[*app] = std::move(lines);
    return 0;
}

int32_t lineShutdown(HLINEAPP app) {
    // A handle that is unknown or already shut down gives kLineErrUninitialized; the list of the
    // last opening stays available to the dialog.
    return Apps().erase(app) ? 0 : kLineErrUninitialized;
}

int32_t lineNegotiateAPIVersion(HLINEAPP app, uint32_t device, uint32_t lowVersion, uint32_t highVersion,
                                uint32_t* apiVersion, uint32_t* extensionId) {
    int32_t error = 0;
    const LineDesc* line = Line(app, device, error);
    if (!line) return error;
    // For example, a request of 0x10004..0x30000 against a line of 0x10003..0x20002 agrees on
    // 0x20002, while 0x10000..0x10002 gives 0x10002, below the line's minimum, and fails.
    const uint32_t agreed = std::min(highVersion, line->maxVersion);
    if (agreed < lowVersion || agreed < line->minVersion) return kLineErrIncompatibleApiVersion;
    if (apiVersion) *apiVersion = agreed;
    // The caller must provide room for four 32-bit words.
    if (extensionId) std::memset(extensionId, 0, 4 * sizeof(uint32_t));
    return 0;
}

int32_t lineGetDevCaps(HLINEAPP app, uint32_t device, uint32_t apiVersion, uint32_t, LINEDEVCAPS* caps) {
    int32_t error = 0;
    const LineDesc* line = Line(app, device, error);
    if (!line) return error;
    // The size is checked before the version and the configured failure, so a too-small record
    // reports that error first.
    if (!caps || caps->dwTotalSize < kDevCapsFixedSize) return kLineErrStructureTooSmall;
    if (apiVersion < line->minVersion || apiVersion > line->maxVersion) return kLineErrIncompatibleApiVersion;
    if (line->devCapsResult != 0) return line->devCapsResult;
    // The size is saved because the memset below clears it.
    const uint32_t total = caps->dwTotalSize;
    std::string name = line->name;
    // A terminated name carries its zero byte, so "Modem /dev/ttyS0" takes 17 bytes and
    // dwNeededSize is the fixed size plus 17.
    if (line->nameTerminated) name.push_back('\0');
    std::memset(caps, 0, kDevCapsFixedSize);
    caps->dwTotalSize = total;
    caps->dwNeededSize = kDevCapsFixedSize + static_cast<uint32_t>(name.size());
    caps->dwUsedSize = kDevCapsFixedSize;
    caps->dwPermanentLineID = device;
    caps->dwStringFormat = line->nameFormat;
    caps->dwNumAddresses = 1;
    caps->dwBearerModes = line->voice ? kBearerModeVoice : 0x2;
    caps->dwMaxRate = 57600;
    caps->dwMediaModes = line->mediaModes;
    caps->dwLineFeatures = line->makeCall ? kLineFeatureMakeCall : 0;
    // The variable part goes in only when it fits whole.
    if (caps->dwNeededSize <= total && !name.empty()) {
        auto* bytes = reinterpret_cast<char*>(caps);
        std::memcpy(bytes + kDevCapsFixedSize, name.data(), name.size());
        caps->dwLineNameOffset = kDevCapsFixedSize;
        caps->dwLineNameSize = static_cast<uint32_t>(name.size());
        caps->dwUsedSize = caps->dwNeededSize;
    }
    return 0;
}

int32_t lineConfigDialog(uint32_t device, uintptr_t, const char* deviceClass) {
    // Until a lineInitialize has succeeded the list is empty, so every device is reported as a bad
    // device id.
    if (device >= g_lastLines.size()) return kLineErrBadDeviceId;
    const LineDesc& line = g_lastLines[device];
    PlatformEvent("TAPICONFIG", {line.name, deviceClass ? deviceClass : ""});
    return line.configResult;
}

}  // namespace zuv::tapi
