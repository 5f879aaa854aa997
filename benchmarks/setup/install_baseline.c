/* The baseline of bench_install.py: zlib alone inflating every file stream of one part file
 * ("SETUP.1": a 12-byte header, then each file's data mark "zlb\x1a" and its zlib stream,
 * back to back) and writing the files f000.bin, f001.bin, ... into a folder, in 64 KB steps.
 * zlib checks each stream's Adler-32 itself.
 *   bench_install_baseline PARTFILE OUTDIR  -> prints the number of files written */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

enum { Chunk = 65536 };

static unsigned char in[Chunk], out[Chunk];

static int write_all(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return -1;
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bench_install_baseline PARTFILE OUTDIR\n");
        return 2;
    }
    int src = open(argv[1], O_RDONLY);
    if (src < 0 || lseek(src, 12, SEEK_SET) != 12) return 1;
    size_t have = 0, at = 0; /* bytes in `in`, and the next unused one */
    int files = 0;
    for (;;) {
        /* The data mark of the next file, or the end of the part file. */
        if (have - at < 4) {
            memmove(in, in + at, have - at);
            have -= at;
            at = 0;
            ssize_t n = read(src, in + have, Chunk - have);
            if (n < 0) return 1;
            have += (size_t)n;
            if (have == 0) break;
            if (have < 4) return 1;
        }
        if (memcmp(in + at, "zlb\x1a", 4) != 0) return 1;
        at += 4;

        char name[4096];
        snprintf(name, sizeof name, "%s/f%03d.bin", argv[2], files);
        int dst = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (dst < 0) return 1;
        z_stream z;
        memset(&z, 0, sizeof z);
        if (inflateInit(&z) != Z_OK) return 1;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            if (at == have) {
                ssize_t n = read(src, in, Chunk);
                if (n <= 0) return 1;
                have = (size_t)n;
                at = 0;
            }
            z.next_in = in + at;
            z.avail_in = (uInt)(have - at);
            z.next_out = out;
            z.avail_out = Chunk;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) return 1;
            at = have - z.avail_in;
            if (write_all(dst, out, Chunk - z.avail_out) != 0) return 1;
        }
        inflateEnd(&z);
        close(dst);
        ++files;
    }
    close(src);
    printf("%d\n", files);
    return 0;
}
