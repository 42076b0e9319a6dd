/* The extractors the full extraction is measured against: read a GOB
 * archive's directory, then create and write each entry in the output
 * directory, copying inside the kernel where it can.
 *   bench_extract [-u] [-j THREADS] [-p] [-R] ARCHIVE OUTDIR
 * Plain, one thread creates each file in place (O_TRUNC). With -u each file
 * is made without a name (O_TMPFILE) and linked in when written, as the
 * suite's writer does, and -j THREADS threads take the next entry in turn.
 * -p copies by pread and write alone, in pieces of 256 KiB, never inside the
 * kernel. -R first removes OUTDIR and what it holds, as rm -rf does, and makes it
 * anew: a re-extraction. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <ftw.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Building the value byte by byte gives the same result on any host and needs no alignment: bytes
   15 00 00 00 read as 21. */
static uint32_t le32(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int g_plain_copy;

static int copy(int in, off_t at, int out, size_t left) {
    static _Thread_local char buf[1 << 18];
    while (!g_plain_copy && left > 0) {
        ssize_t n = copy_file_range(in, &at, out, NULL, left, 0);
        if (n > 0) {
            left -= (size_t)n;
            continue;
        }
        if (n == 0) return -1;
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

static int g_in, g_outdir, g_unnamed;
static const unsigned char* g_dir;
static uint32_t g_count;
static atomic_uint g_next;
static atomic_int g_failed;

static int link_unnamed(int fd, const char* name) {
    if (linkat(fd, "", g_outdir, name, AT_EMPTY_PATH) == 0) return 0;
    char proc[48];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, proc, g_outdir, name, AT_SYMLINK_FOLLOW);
}

static int extract_one(uint32_t i) {
    const unsigned char* e = g_dir + (size_t)i * 21;
    char name[14];
    memcpy(name, e + 8, 13);
    name[13] = 0;
    int out = g_unnamed ? openat(g_outdir, ".", O_TMPFILE | O_WRONLY, 0644)
                        : openat(g_outdir, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return -1;
    int bad = copy(g_in, (off_t)le32(e), out, le32(e + 4)) != 0;
    if (!bad && g_unnamed) bad = link_unnamed(out, name) != 0;
    return close(out) != 0 || bad ? -1 : 0;
}

static void* worker(void* unused) {
    (void)unused;
    for (;;) {
        uint32_t i = atomic_fetch_add(&g_next, 1);
        if (i >= g_count) return NULL;
        if (extract_one(i) != 0) atomic_store(&g_failed, 1);
    }
}

static int remove_one(const char* path, const struct stat* st, int type, struct FTW* ftw) {
    (void)st, (void)ftw;
    return type == FTW_DP ? rmdir(path) : unlink(path);
}

int main(int argc, char** argv) {
    int threads = 1, again = 0, opt;
    while ((opt = getopt(argc, argv, "uj:Rp")) != -1) {
        if (opt == 'u')
            g_unnamed = 1;
        else if (opt == 'p')
            g_plain_copy = 1;
        else if (opt == 'j')
            threads = atoi(optarg);
        else if (opt == 'R')
            again = 1;
        else
            return 1;
    }
    if (argc - optind != 2 || threads < 1 || threads > 64) return 1;
    if (again) {
        if (nftw(argv[optind + 1], remove_one, 64, FTW_DEPTH | FTW_PHYS) != 0) return 3;
        if (mkdir(argv[optind + 1], 0755) != 0) return 3;
    }
    g_in = open(argv[optind], O_RDONLY);
    if (g_in < 0) return 2;
    unsigned char head[8], count[4];
    if (pread(g_in, head, 8, 0) != 8) return 2;
    off_t masterx = le32(head + 4);
    if (pread(g_in, count, 4, masterx) != 4) return 2;
    g_count = le32(count);
    size_t bytes = (size_t)g_count * 21;
    unsigned char* dir = malloc(bytes ? bytes : 1);
    if (!dir || pread(g_in, dir, bytes, masterx + 4) != (ssize_t)bytes) return 2;
    g_dir = dir;
    g_outdir = open(argv[optind + 1], O_RDONLY | O_DIRECTORY);
    if (g_outdir < 0) return 3;
    pthread_t others[64];
    int started = 0;
    while (started < threads - 1 && pthread_create(&others[started], NULL, worker, NULL) == 0)
        ++started;
    worker(NULL);
    for (int t = 0; t < started; ++t) pthread_join(others[t], NULL);
    return atomic_load(&g_failed) ? 4 : 0;
}
