// mksetup: writes setup data from a text description.
//   mksetup DESCRIPTION OUTDIR
#include <cstdio>
#include <exception>
#include <optional>
#include <sys/stat.h>

#include "setup/winsys/hostfs.h"
#include "tools/mksetup/setupwriter.h"

// Only the case of exactly two arguments (description, output directory) goes on. Any other count
// prints the usage and returns 2, which keeps it apart from status 1 for failed reads, parses or
// writes.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: mksetup DESCRIPTION OUTDIR\n"
                     "Writes SETUP.0 and the part files SETUP.n into OUTDIR (DISKn/SETUP.n beside it\n"
                     "with DiskFolders = yes).\n");
        return 2;
    }
    try {
        std::string text;
        if (!zuv::winsys::ReadHostFile(argv[1], text)) {
            std::fprintf(stderr, "mksetup: cannot read %s\n", argv[1]);
            return 1;
        }
        // The description's modification time is passed on only when stat succeeds. If it fails,
        // the optional stays empty and parsing gets no time.
        struct stat st {};
        std::optional<time_t> written;
        if (::stat(argv[1], &st) == 0) written = st.st_mtime;
        auto description = zuv::mksetup::ParseDescription(text, zuv::winsys::HostDirOf(argv[1]), written);
        // WriteSetup answers every host path it wrote, and each is printed on its own line.
        for (const auto& path : zuv::mksetup::WriteSetup(description, argv[2])) std::printf("%s\n", path.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mksetup: %s\n", e.what());
        return 1;
    }
}
