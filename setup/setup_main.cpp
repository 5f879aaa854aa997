// The installer program. Installing is not available yet; it says so and ends.
#include <cstdio>

int main() {
    std::fprintf(stderr, "setup: instalace zatím není k dispozici (installing is not built yet).\n");
    return 2;
}
