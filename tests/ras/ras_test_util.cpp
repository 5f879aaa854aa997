/*
 * Helpers that drive the remote-access service in-process and the rasctl tool as a child process.
 * RasFixture points the service's store at a per-test temporary folder, then undoes that setting
 * and clears any dialog hooks. The entry and connection helpers stamp dwSize, call the A-suffixed
 * API and report a nonzero result through gtest instead of throwing. RunRasctl puts --root first
 * in the arguments and collects the exit code, stdout and stderr.
 */
#include "tests/ras/ras_test_util.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ras/store.h"

// Passed to posix_spawn so the tool runs with the test's own environment.
extern char** environ;

namespace rastest {

RasFixture::RasFixture() { RasSetStoreDir(storeDir()); }

// Undoes both settings the tests change, so no store folder or dialog hook carries into the next
// test.
RasFixture::~RasFixture() {
    RasSetStoreDir("");
    RasSetDialogHooks({}, {});
}

void AddEntry(const std::string& name, const std::string& phone) {
    RASENTRYA e{};
    e.dwSize = sizeof e;
    std::strncpy(e.szLocalPhoneNumber, phone.c_str(), RAS_MaxPhoneNumber);
    std::strcpy(e.szDeviceType, "modem");
    std::strcpy(e.szDeviceName, "Standard Modem");
    // ASSERT_EQ in a void helper returns from AddEntry only; the calling test carries on unless it
    // checks for a fatal failure.
    ASSERT_EQ(RasSetEntryPropertiesA(nullptr, name.c_str(), &e, sizeof e, nullptr, 0), 0u) << name;
}

RASDIALPARAMSA DialParams(const std::string& entry, const std::string& user, const std::string& password) {
    RASDIALPARAMSA p{};
    p.dwSize = sizeof p;
    std::strncpy(p.szEntryName, entry.c_str(), RAS_MaxEntryName);
    std::strncpy(p.szUserName, user.c_str(), UNLEN);
    std::strncpy(p.szPassword, password.c_str(), PWLEN);
    return p;
}

RASENTRYA ReadEntry(const std::string& name) {
    RASENTRYA e{};
    e.dwSize = sizeof e;
    DWORD size = sizeof e;
    const DWORD rc = RasGetEntryPropertiesA(nullptr, name.c_str(), &e, &size, nullptr, nullptr);
    EXPECT_EQ(rc, 0u) << name;
    // A failed read gives an all-zero record, so field checks fail on plain empty values instead
    // of partial data.
    if (rc != 0) e = RASENTRYA{};
    return e;
}

std::vector<std::string> EntryNames() {
    std::vector<RASENTRYNAMEA> buf(1);
    buf[0].dwSize = sizeof(RASENTRYNAMEA);
    DWORD cb = sizeof(RASENTRYNAMEA), count = 0;
    DWORD rc = RasEnumEntriesA(nullptr, nullptr, buf.data(), &cb, &count);
    // The phonebook may grow again between the two calls while another process adds entries:
    // ask again with the room it names (a few times at most).
    for (int tries = 0; rc == ERROR_BUFFER_TOO_SMALL && tries < 5; ++tries) {
        // On ERROR_BUFFER_TOO_SMALL the call leaves the needed byte count in cb. Dividing by the
        // record size gives the record count, and only the first record needs its dwSize stamped.
        buf.assign(cb / sizeof(RASENTRYNAMEA), RASENTRYNAMEA{});
        buf[0].dwSize = sizeof(RASENTRYNAMEA);
        rc = RasEnumEntriesA(nullptr, nullptr, buf.data(), &cb, &count);
    }
    EXPECT_EQ(rc, 0u);
    std::vector<std::string> names;
    for (DWORD i = 0; rc == 0 && i < count; ++i) names.emplace_back(buf[i].szEntryName);
    return names;
}

std::vector<RASCONNA> Connections() {
    std::vector<RASCONNA> buf(100);
    buf[0].dwSize = sizeof(RASCONNA);
    // Only the first record carries dwSize. cb gives room for all 100, and resize trims the vector
    // to the reported count.
    DWORD cb = sizeof(RASCONNA) * 100, count = 0;
    EXPECT_EQ(RasEnumConnectionsA(buf.data(), &cb, &count), 0u);
    buf.resize(count);
    return buf;
}

long long StatusOf(HRASCONN h) {
    RASCONNSTATUSA st{};
    st.dwSize = sizeof st;
    const DWORD rc = RasGetConnectStatusA(h, &st);
    // States are non-negative, so errors share the same return: an error code 5 comes back as -5.
    return rc ? -static_cast<long long>(rc) : static_cast<long long>(st.rasconnstate);
}

namespace {
std::string Drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
}
}  // namespace

RunResult RunRasctl(const std::string& root, const std::vector<std::string>& args) {
    std::vector<std::string> all{RASCTL_PATH, "--root", root};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Output goes to temporary files, so a full pipe can never stall the child.
    char outName[] = "/tmp/rasctl-out-XXXXXX", errName[] = "/tmp/rasctl-err-XXXXXX";
    const int outFd = mkstemp(outName), errFd = mkstemp(errName);
    // Unlinked at once, so only the descriptors keep the files alive and nothing stays in /tmp
    // once they close.
    unlink(outName);
    unlink(errName);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    RunResult r;
    pid_t pid = 0;
    if (posix_spawn(&pid, RASCTL_PATH, &fa, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal, like a spawn that failed, leaves exitCode at -1.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    // The child wrote through duplicates that share these descriptors' offsets, so both are
    // rewound before reading.
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    r.out = Drain(outFd);
    r.err = Drain(errFd);
    return r;
}

}  // namespace rastest
