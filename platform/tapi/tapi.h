#pragma once
// Telephony stand-in: the five line functions the program uses, over modem lines described in
// "<platform root>/tapi/lines.ini" and the serial modems present on this machine.
//
// lines.ini:
//   [Tapi]
//   Initialize=<result>        a non-zero result makes lineInitialize fail with it
//   SerialModems=0             leaves the serial devices out (default 1: probed)
//   [Line0], [Line1], …        one section per line, in order, numbered from 0 without gaps:
//   Name=<text>                the line's name
//   NameFormat=<n>             string format of the name (default 1, ASCII)
//   NameTerminated=0           the name fills its field without a terminating zero
//   Voice=0|1                  bearer mode voice (default 1)
//   MakeCall=0|1               line feature "make call" (default 1)
//   MediaModes=<n>             media modes (default 0x14: interactive voice and data modem)
//   MinVersion=, MaxVersion=   interface versions the line agrees to (default 0x10003..0x20002)
//   GetDevCaps=<result>        a non-zero result makes lineGetDevCaps fail with it
//   Config=<result>            the result of the line's configuration dialog (default 0)
//
// A serial modem is a /dev/ttyS*, /dev/ttyUSB* or /dev/ttyACM* device that opens and answers
// "AT" with "OK" within a short wait; it is listed after the configured lines, named
// "Modem <device>".
#include <cstdint>
#include <string>
#include <vector>

namespace zuv::tapi {

// Results.
constexpr int32_t kLineErrOperationFailed = static_cast<int32_t>(0x80000048);
constexpr int32_t kLineErrBadDeviceId = static_cast<int32_t>(0x80000002);
constexpr int32_t kLineErrIncompatibleApiVersion = static_cast<int32_t>(0x8000000C);
constexpr int32_t kLineErrStructureTooSmall = static_cast<int32_t>(0x8000004D);
constexpr int32_t kLineErrUninitialized = static_cast<int32_t>(0x80000049);

constexpr uint32_t kStringFormatAscii = 1;
constexpr uint32_t kBearerModeVoice = 0x1;
constexpr uint32_t kLineFeatureMakeCall = 0x8;
constexpr uint32_t kMediaModeInteractiveVoice = 0x4;
constexpr uint32_t kMediaModeDataModem = 0x10;

// A line-capabilities record: this fixed part, then the variable part (the line's name) at the
// offsets it gives, all within dwTotalSize. dwUsedSize tells how much the call filled in;
// dwNeededSize how much the whole record would take.
struct LINEDEVCAPS {
    uint32_t dwTotalSize;
    uint32_t dwNeededSize;
    uint32_t dwUsedSize;
    uint32_t dwProviderInfoSize;
    uint32_t dwProviderInfoOffset;
    uint32_t dwSwitchInfoSize;
    uint32_t dwSwitchInfoOffset;
    uint32_t dwPermanentLineID;
    uint32_t dwLineNameSize;
    uint32_t dwLineNameOffset;
    uint32_t dwStringFormat;
    uint32_t dwAddressModes;
    uint32_t dwNumAddresses;
    uint32_t dwBearerModes;
    uint32_t dwMaxRate;
    uint32_t dwMediaModes;
    uint32_t dwLineFeatures;
};
constexpr uint32_t kDevCapsFixedSize = sizeof(LINEDEVCAPS);

using HLINEAPP = uint32_t;
// The line callback: device, message, instance and three parameters.
using LINECALLBACK = void (*)(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t param1,
                              uintptr_t param2, uintptr_t param3);

// Messages of the line callback.
constexpr uint32_t kLineCallState = 2;
constexpr uint32_t kLineClose = 3;
constexpr uint32_t kLineReply = 12;
constexpr uint32_t kLineCreate = 19;

int32_t lineInitialize(HLINEAPP* app, uintptr_t instance, LINECALLBACK callback, const char* appName,
                       uint32_t* numDevs);
int32_t lineShutdown(HLINEAPP app);
int32_t lineNegotiateAPIVersion(HLINEAPP app, uint32_t device, uint32_t lowVersion, uint32_t highVersion,
                                uint32_t* apiVersion, uint32_t* extensionId);
// Fills the record at caps, whose dwTotalSize says how large it is (at least the fixed part).
int32_t lineGetDevCaps(HLINEAPP app, uint32_t device, uint32_t apiVersion, uint32_t extVersion,
                       LINEDEVCAPS* caps);
// The line's configuration: there is no dialog of a modem driver here; the request is
// journalled (TAPICONFIG<TAB>line<TAB>device class) and the configured result returned.
int32_t lineConfigDialog(uint32_t device, uintptr_t owner, const char* deviceClass);

// The configuration file (for tests and tools).
std::string LinesFile();

}  // namespace zuv::tapi
