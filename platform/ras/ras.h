#pragma once
// The remote-access service as a 32-bit Windows program sees it: records with their size
// stamps, connection states, error codes and the service functions under their own names.
// Handles are 32-bit values and every record has the size the old 32-bit service gave it.
//
// The service keeps its phonebook and active connections in a store folder (store.h); there
// is no daemon: a dialled connection's state follows from its dial time and a state plan.
// All functions return 0 on success or an error code (RasGetErrorStringA gives its text).
// A phonebook argument of nullptr (or "") names the default phonebook, the only one there is.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

using DWORD = uint32_t;
using HRASCONN = uint32_t;

// ---- Sizes of the text fields (room including the terminating zero) --------------------
constexpr size_t RAS_MaxEntryName = 256;
constexpr size_t RAS_MaxDeviceType = 16;
constexpr size_t RAS_MaxDeviceName = 128;
constexpr size_t RAS_MaxPhoneNumber = 128;
constexpr size_t RAS_MaxCallbackNumber = 128;
constexpr size_t RAS_MaxAreaCode = 10;
constexpr size_t RAS_MaxPadType = 32;
constexpr size_t RAS_MaxX25Address = 200;
constexpr size_t RAS_MaxFacilities = 200;
constexpr size_t RAS_MaxUserData = 200;
constexpr size_t RAS_MaxPath = 260;  // script and autodial fields hold 259 characters
constexpr size_t UNLEN = 256;
constexpr size_t PWLEN = 256;
constexpr size_t DNLEN = 15;

// ---- Error codes ---------------------------------------------------------------------
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_BUFFER_TOO_SMALL = 603;
constexpr DWORD ERROR_CANNOT_OPEN_PHONEBOOK = 621;
constexpr DWORD ERROR_CANNOT_LOAD_PHONEBOOK = 622;
constexpr DWORD ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
constexpr DWORD ERROR_CANNOT_WRITE_PHONEBOOK = 624;
constexpr DWORD ERROR_CORRUPT_PHONEBOOK = 625;
constexpr DWORD ERROR_INVALID_SIZE = 632;
constexpr DWORD ERROR_LINE_BUSY = 676;
constexpr DWORD ERROR_NO_ANSWER = 678;
constexpr DWORD ERROR_NO_CARRIER = 679;
constexpr DWORD ERROR_NO_DIALTONE = 680;
constexpr DWORD ERROR_AUTHENTICATION_FAILURE = 691;
// Returned by the edit and new-entry dialogs when no dialog is installed (headless runs).
constexpr DWORD ERROR_INTERACTIVE_MODE = 703;

// ---- Connection states -------------------------------------------------------------
constexpr DWORD RASCS_PAUSED = 0x1000;
constexpr DWORD RASCS_DONE = 0x2000;
enum RASCONNSTATE : DWORD {
    RASCS_OpenPort = 0,
    RASCS_PortOpened,
    RASCS_ConnectDevice,
    RASCS_DeviceConnected,
    RASCS_AllDevicesConnected,
    RASCS_Authenticate,
    RASCS_AuthNotify,
    RASCS_AuthRetry,
    RASCS_AuthCallback,
    RASCS_AuthChangePassword,
    RASCS_AuthProject,
    RASCS_AuthLinkSpeed,
    RASCS_AuthAck,
    RASCS_ReAuthenticate,
    RASCS_Authenticated,
    RASCS_PrepareForCallback,
    RASCS_WaitForModemReset,
    RASCS_WaitForCallback,
    RASCS_Projected,
    RASCS_StartAuthentication,
    RASCS_CallbackComplete,
    RASCS_LogonNetwork,  // 21
    RASCS_Interactive = RASCS_PAUSED,
    RASCS_RetryAuthentication,
    RASCS_CallbackSetByCaller,
    RASCS_PasswordExpired,  // 4099
    RASCS_Connected = RASCS_DONE,
    RASCS_Disconnected,  // 8193
};

// ---- Entry option bits, protocols, framing -------------------------------------------
constexpr DWORD RASEO_UseCountryAndAreaCodes = 0x00000001;
constexpr DWORD RASEO_SpecificIpAddr = 0x00000002;
constexpr DWORD RASEO_SpecificNameServers = 0x00000004;
constexpr DWORD RASEO_IpHeaderCompression = 0x00000008;
constexpr DWORD RASEO_RemoteDefaultGateway = 0x00000010;
constexpr DWORD RASEO_DisableLcpExtensions = 0x00000020;
constexpr DWORD RASEO_TerminalBeforeDial = 0x00000040;
constexpr DWORD RASEO_TerminalAfterDial = 0x00000080;
constexpr DWORD RASEO_ModemLights = 0x00000100;
constexpr DWORD RASEO_SwCompression = 0x00000200;
constexpr DWORD RASEO_RequireEncryptedPw = 0x00000400;
constexpr DWORD RASEO_RequireMsEncryptedPw = 0x00000800;
constexpr DWORD RASEO_RequireDataEncryption = 0x00001000;
constexpr DWORD RASEO_NetworkLogon = 0x00002000;
constexpr DWORD RASEO_UseLogonCredentials = 0x00004000;
constexpr DWORD RASEO_PromoteAlternates = 0x00008000;

constexpr DWORD RASNP_NetBEUI = 0x00000001;
constexpr DWORD RASNP_Ipx = 0x00000002;
constexpr DWORD RASNP_Ip = 0x00000004;

constexpr DWORD RASFP_Ppp = 0x00000001;
constexpr DWORD RASFP_Slip = 0x00000002;
constexpr DWORD RASFP_Ras = 0x00000004;

constexpr const char* RASDT_Modem = "modem";

// Window message a type-0 dial notifier receives.
constexpr uint32_t WM_RASDIALEVENT = 0xCCCD;

// ---- Records ---------------------------------------------------------------------------
struct RASENTRYNAMEA {
    DWORD dwSize;
    char szEntryName[RAS_MaxEntryName + 1];
};

struct RASCONNA {
    DWORD dwSize;
    HRASCONN hrasconn;
    char szEntryName[RAS_MaxEntryName + 1];
    char szDeviceType[RAS_MaxDeviceType + 1];
    char szDeviceName[RAS_MaxDeviceName + 1];
};

struct RASCONNSTATUSA {
    DWORD dwSize;
    DWORD rasconnstate;  // a RASCONNSTATE value
    DWORD dwError;
    char szDeviceType[RAS_MaxDeviceType + 1];
    char szDeviceName[RAS_MaxDeviceName + 1];
};

struct RASIPADDR {
    unsigned char a, b, c, d;
};

struct RASENTRYA {
    DWORD dwSize;
    DWORD dwfOptions;
    DWORD dwCountryID;
    DWORD dwCountryCode;
    char szAreaCode[RAS_MaxAreaCode + 1];
    char szLocalPhoneNumber[RAS_MaxPhoneNumber + 1];
    DWORD dwAlternateOffset;
    RASIPADDR ipaddr;
    RASIPADDR ipaddrDns;
    RASIPADDR ipaddrDnsAlt;
    RASIPADDR ipaddrWins;
    RASIPADDR ipaddrWinsAlt;
    DWORD dwFrameSize;
    DWORD dwfNetProtocols;
    DWORD dwFramingProtocol;
    char szScript[RAS_MaxPath];
    char szAutodialDll[RAS_MaxPath];
    char szAutodialFunc[RAS_MaxPath];
    char szDeviceType[RAS_MaxDeviceType + 1];
    char szDeviceName[RAS_MaxDeviceName + 1];
    char szX25PadType[RAS_MaxPadType + 1];
    char szX25Address[RAS_MaxX25Address + 1];
    char szX25Facilities[RAS_MaxFacilities + 1];
    char szX25UserData[RAS_MaxUserData + 1];
    DWORD dwChannels;
    DWORD dwReserved1;
    DWORD dwReserved2;
};

struct RASDIALPARAMSA {
    DWORD dwSize;
    char szEntryName[RAS_MaxEntryName + 1];
    char szPhoneNumber[RAS_MaxPhoneNumber + 1];
    char szCallbackNumber[RAS_MaxCallbackNumber + 1];
    char szUserName[UNLEN + 1];
    char szPassword[PWLEN + 1];
    char szDomain[DNLEN + 1];
};

struct RASDEVINFOA {
    DWORD dwSize;
    char szDeviceType[RAS_MaxDeviceType + 1];
    char szDeviceName[RAS_MaxDeviceName + 1];
};

// Dial extensions are not supported; callers pass nullptr.
struct RASDIALEXTENSIONS;

static_assert(sizeof(RASENTRYNAMEA) == 264);
static_assert(sizeof(RASCONNA) == 412);
static_assert(sizeof(RASCONNSTATUSA) == 160);
static_assert(sizeof(RASIPADDR) == 4);
static_assert(sizeof(RASENTRYA) == 1768);
static_assert(offsetof(RASENTRYA, dwAlternateOffset) == 156);
static_assert(offsetof(RASENTRYA, szScript) == 192);
static_assert(offsetof(RASENTRYA, dwChannels) == 1756);
static_assert(sizeof(RASDIALPARAMSA) == 1052);
static_assert(sizeof(RASDEVINFOA) == 152);

// Type-0 dial notifier (the service's first notifier kind).
using RASDIALFUNC = void (*)(uint32_t unMsg, int rasconnstate, uint32_t dwError);

// ---- Service functions ------------------------------------------------------------------
// Enumerations fill an array whose first record carries the stamp; *lpcb is the buffer size
// in bytes. Too little room gives 603 with *lpcb set to the size needed and the count set.
DWORD RasEnumEntriesA(const char* reserved, const char* lpszPhonebook,
                      RASENTRYNAMEA* lprasentryname, DWORD* lpcb, DWORD* lpcEntries);
DWORD RasEnumConnectionsA(RASCONNA* lprasconn, DWORD* lpcb, DWORD* lpcConnections);
DWORD RasGetConnectStatusA(HRASCONN hrasconn, RASCONNSTATUSA* lprasconnstatus);
// Starts a dial of lpRasDialParams->szEntryName and returns at once with the new handle in
// *lphRasConn (or the handle of the entry's connection when it is already up). A type-0
// notifier is called once with the first state; other notifier kinds are not supported (87).
DWORD RasDialA(RASDIALEXTENSIONS* lpRasDialExtensions, const char* lpszPhonebook,
               RASDIALPARAMSA* lpRasDialParams, DWORD dwNotifierType, void* lpvNotifier,
               HRASCONN* lphRasConn);
DWORD RasHangUpA(HRASCONN hrasconn);
// *lpfPassword receives 1 when a password is stored for the entry.
DWORD RasGetEntryDialParamsA(const char* lpszPhonebook, RASDIALPARAMSA* lprasdialparams,
                             int32_t* lpfPassword);
// Stores user name, password, phone and callback numbers and domain for the entry;
// fRemovePassword non-zero forgets the password instead of storing it.
DWORD RasSetEntryDialParamsA(const char* lpszPhonebook, RASDIALPARAMSA* lprasdialparams,
                             int32_t fRemovePassword);
// The edit and new-entry dialogs run the hooks the program installed (RasSetDialogHooks);
// without a hook they return ERROR_INTERACTIVE_MODE.
DWORD RasEditPhonebookEntryA(void* hwnd, const char* lpszPhonebook, const char* lpszEntryName);
DWORD RasCreatePhonebookEntryA(void* hwnd, const char* lpszPhonebook);
// English text of an error code; 87 for a code without text, 122 when the buffer is short.
DWORD RasGetErrorStringA(uint32_t uErrorValue, char* lpszErrorString, DWORD cBufSize);
DWORD RasRenameEntryA(const char* lpszPhonebook, const char* lpszOldEntry, const char* lpszNewEntry);
DWORD RasDeleteEntryA(const char* lpszPhonebook, const char* lpszEntry);
// A null record or too small a size gives 603 and the size needed (1768) in
// *lpdwEntryInfoSize; no device-specific data exists (*lpdwDeviceInfoSize becomes 0).
DWORD RasGetEntryPropertiesA(const char* lpszPhonebook, const char* lpszEntry,
                             RASENTRYA* lpRasEntry, DWORD* lpdwEntryInfoSize,
                             unsigned char* lpbDeviceInfo, DWORD* lpdwDeviceInfoSize);
// Writes the record into the entry, creating the entry (at the end) when it does not exist.
DWORD RasSetEntryPropertiesA(const char* lpszPhonebook, const char* lpszEntry,
                             RASENTRYA* lpRasEntry, DWORD dwEntryInfoSize,
                             unsigned char* lpbDeviceInfo, DWORD dwDeviceInfoSize);
DWORD RasEnumDevicesA(RASDEVINFOA* lpRasDevInfo, DWORD* lpcb, DWORD* lpcDevices);

// Function types, for callers that bind by name (raslib.h).
using PFN_RasEnumEntriesA = decltype(&RasEnumEntriesA);
using PFN_RasEnumConnectionsA = decltype(&RasEnumConnectionsA);
using PFN_RasGetConnectStatusA = decltype(&RasGetConnectStatusA);
using PFN_RasDialA = decltype(&RasDialA);
using PFN_RasHangUpA = decltype(&RasHangUpA);
using PFN_RasGetEntryDialParamsA = decltype(&RasGetEntryDialParamsA);
using PFN_RasSetEntryDialParamsA = decltype(&RasSetEntryDialParamsA);
using PFN_RasEditPhonebookEntryA = decltype(&RasEditPhonebookEntryA);
using PFN_RasCreatePhonebookEntryA = decltype(&RasCreatePhonebookEntryA);
using PFN_RasGetErrorStringA = decltype(&RasGetErrorStringA);
using PFN_RasRenameEntry = decltype(&RasRenameEntryA);
using PFN_RasDeleteEntry = decltype(&RasDeleteEntryA);
using PFN_RasGetEntryProperties = decltype(&RasGetEntryPropertiesA);
using PFN_RasSetEntryProperties = decltype(&RasSetEntryPropertiesA);
using PFN_RasEnumDevices = decltype(&RasEnumDevicesA);

// ---- Our own controls of the service (not part of the Windows interface) ----------------
// The store folder; an empty text restores the default <PlatformRoot()>/ras.
void RasSetStoreDir(const std::string& dir);
std::string RasStoreDir();

// Service calls made while an instance lives on this thread read the service's state as one
// snapshot: the store is looked at by the first call, the later ones answer from what it found
// (and from changes made by this process). For calls that belong together, such as one poll.
class RasReadBatch {
public:
    RasReadBatch();
    ~RasReadBatch();
    RasReadBatch(const RasReadBatch&) = delete;
    RasReadBatch& operator=(const RasReadBatch&) = delete;
};

// Dialog hooks for RasEditPhonebookEntryA (given the entry name) and RasCreatePhonebookEntryA;
// each returns the dialog's result code. An empty function removes that hook.
void RasSetDialogHooks(std::function<DWORD(const std::string& entryName)> edit,
                       std::function<DWORD()> create);

// Injected failures. `function` is a service function's name ("RasDialA"; the name without
// the final A is the same function), "LoadLibrary:<dll>" or "GetProcAddress:<name>".
// count > 0: the next count calls fail with code; count < 0: every call fails; 0 removes it.
// The functions throw zuv::ras::StoreError when the store cannot be written.
void RasSetFailure(const std::string& function, DWORD code, int count = -1);
void RasClearFailures();
