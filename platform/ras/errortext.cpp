// English texts of the service's error codes.
#include "platform/ras/errortext.h"

namespace {

// One code with its English text, looked up by ErrorText.
struct CodeText {
    uint32_t code;
    const char* text;
};

// Each code appears once, so the linear search cannot hit a second text for the same code. Every
// non-zero error code declared in ras.h, plus 8 for running out of memory, has an entry. Two codes
// (638 and 718) share a text. Code 0 has no entry.
constexpr CodeText kTexts[] = {
    {6, "The handle is not valid."},
    {8, "There is not enough memory for this operation."},
    {87, "A parameter is not valid."},
    {122, "The buffer given for the text is too small."},
    {123, "The entry name is not valid."},
    {183, "An entry with this name already exists."},
    {600, "An operation is pending."},
    {601, "The port handle is not valid."},
    {602, "The port is already open."},
    {603, "The caller's buffer is too small."},
    {604, "Wrong information was given."},
    {608, "The device does not exist."},
    {609, "The device type does not exist."},
    {610, "The buffer is not valid."},
    {615, "The port was not found."},
    {617, "The connection is already being disconnected."},
    {618, "The port is not open."},
    {619, "The port is disconnected."},
    {621, "The phonebook cannot be opened."},
    {622, "The phonebook cannot be loaded."},
    {623, "The phonebook entry cannot be found."},
    {624, "The phonebook cannot be written."},
    {625, "The phonebook holds damaged information."},
    {628, "The connection was closed."},
    {629, "The connection was closed by the remote computer."},
    {630, "The modem was disconnected because of a hardware failure."},
    {631, "The user disconnected the modem."},
    {632, "The structure size is wrong."},
    {633, "The modem is already in use or not configured for dialling out."},
    {635, "An unknown error occurred."},
    {638, "The remote computer did not respond in time."},
    {645, "An internal authentication error occurred."},
    {649, "The account has no permission to dial in."},
    {650, "The remote access server is not responding."},
    {651, "The modem reported an error."},
    {668, "The connection was lost."},
    {676, "The line is busy."},
    {677, "A person answered instead of a modem."},
    {678, "There was no answer."},
    {679, "No carrier was detected."},
    {680, "There was no dial tone."},
    {691, "Access was denied: the user name or password is not valid."},
    {703, "The connection needs information from the user, but no dialog is available."},
    {718, "The remote computer did not respond in time."},
};

}  // namespace

namespace zuv::ras {

// Scans the table front to back and returns a pointer to a string literal, which stays valid for
// the whole run. Callers must not free it.
const char* ErrorText(uint32_t code) {
    for (const CodeText& t : kTexts)
        if (t.code == code) return t.text;
    // Unknown codes, 0 among them, end here, and RasGetErrorStringA then answers 87.
    return nullptr;
}

}  // namespace zuv::ras
