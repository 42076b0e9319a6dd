/* bench_rw IN [SRC DST]...: reads IN whole, then copies each SRC to DST with
 * one read and one write: the bytes an exporter reads and writes, moved with
 * nothing done to them. */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static char* slurp(const char* name, long* size) {
    int fd = open(name, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return NULL;
    char* b = malloc((size_t)st.st_size + 1);
    long got = 0;
    while (b && got < st.st_size) {
        ssize_t n = read(fd, b + got, (size_t)(st.st_size - got));
        if (n <= 0) return NULL;
        got += n;
    }
    close(fd);
    *size = got;
    return b;
}

int main(int argc, char** argv) {
    long size = 0;
    if (argc < 2 || (argc - 2) % 2 != 0 || !slurp(argv[1], &size)) return 1;
    for (int i = 2; i + 1 < argc; i += 2) {
        char* b = slurp(argv[i], &size);
        int fd = open(argv[i + 1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (!b || fd < 0 || write(fd, b, (size_t)size) != size || close(fd) != 0) return 1;
        free(b);
    }
    return 0;
}
