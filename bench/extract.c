/* The single-process extractor the full extraction is measured against:
 * reads a GOB archive's directory, then creates and writes each entry in
 * the output directory, copying inside the kernel where it can.
 *   bench_extract ARCHIVE OUTDIR */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Building the value byte by byte gives the same result on any host and needs no alignment: bytes
   15 00 00 00 read as 21. */
static uint32_t le32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Both loops pass the read position explicitly, so the archive's own file offset never moves; out
   is written at its current offset, 0 after opening. */
static int copy(int in, off_t at, int out, size_t left) {
    static char buf[1 << 16];
    while (left > 0) {
        ssize_t n = copy_file_range(in, &at, out, NULL, left, 0);
        if (n > 0) {
            left -= (size_t)n;
            continue;
        }
        /* Zero means the archive ended with bytes still owed, which fails the entry. */
        if (n == 0) return -1;
        /* An error leaves at and left as they stand, so the loop below resumes where the kernel
           copy stopped. */
        break;
    }
    while (left > 0) {
        size_t piece = left < sizeof buf ? left : sizeof buf;
        ssize_t got = pread(in, buf, piece, at);
        if (got <= 0 || write(out, buf, (size_t)got) != got) return -1;
        at += got;
        left -= (size_t)got;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) return 1;
    int in = open(argv[1], O_RDONLY);
    if (in < 0) return 2;
    unsigned char head[8], count[4];
    if (pread(in, head, 8, 0) != 8) return 2;
    off_t masterx = le32(head + 4);
    if (pread(in, count, 4, masterx) != 4) return 2;
    uint32_t n = le32(count);
    /* A record is 21 bytes: offset, size and a 13-byte name. */
    size_t bytes = (size_t)n * 21;
    /* malloc(0) may return NULL, which would look like a failure for an empty archive. */
    unsigned char* dir = malloc(bytes ? bytes : 1);
    if (!dir || pread(in, dir, bytes, masterx + 4) != (ssize_t)bytes) return 2;
    int outdir = open(argv[2], O_RDONLY | O_DIRECTORY);
    if (outdir < 0) return 3;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char* e = dir + (size_t)i * 21;
        char name[14];
        memcpy(name, e + 8, 13);
        /* The name field may fill its 13 bytes without a terminator. */
        name[13] = 0;
        int out = openat(outdir, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || copy(in, (off_t)le32(e), out, le32(e + 4)) != 0 || close(out) != 0) return 4;
    }
    return 0;
}
