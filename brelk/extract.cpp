// Copying entries of the game's GOB archives into BRELK's working
// directories (dark, textures, sprites, sounds).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "brelk/extract.hpp"
#include "brelk/frame.hpp"
#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "toolkit/toolkit.hpp"

namespace {

// BRELK's extraction moves an entry in blocks of 32768 bytes, one read and
// one write a block, through one zero-filled buffer allocated for each
// extraction and freed at its end: fixed behaviour, so no kernel copy here
// (pullfile's copy_entry lets the kernel copy where it can).
constexpr std::int32_t kBlock = 32768;

}  // namespace

const char* gob_path_of(const char* gob) {
    if (std::strcmp(gob, "DARK") == 0) return dark_gob;
    if (std::strcmp(gob, "TEXTURES") == 0) return textures_gob;
    if (std::strcmp(gob, "SPRITES") == 0) return sprites_gob;
    if (std::strcmp(gob, "SOUNDS") == 0) return sounds_gob;
    return nullptr;
}

int extract_a_file(const char* gob, const char* name) {
    char message[GOB_PATH_SIZE + 200];
    const char* archive = gob_path_of(gob);
    if (!archive) {
        std::snprintf(message, sizeof message, "%.20s is not an archive name !\n", gob);
        report_and_wait(message);
        return -1;
    }
    // The name comes from the archive's directory; one that names a path
    // would write outside the working directory, and NUL would write
    // nowhere while saying it was extracted.
    if (!dark::is_plain_name(name) || dos::iequal(name, "NUL")) {
        std::snprintf(message, sizeof message, "[%s]\\%.60s is not a plain file name !\n", archive,
                      dark::escape_name(name).c_str());
        report_and_wait(message);
        return -1;
    }

    // The directory walk is bounded by the file's size (a damaged entry
    // count cannot make it run on); the first entry of the name wins.
    int in = dos::open(archive, dos::RDONLY | dos::BINARY);
    dark::Directory dir;
    int at = in >= 0 && dark::read_directory(in, dir) ? dark::find_entry(dir, name) : -1;
    if (at < 0) {
        std::snprintf(message, sizeof message, "[%s]\\%s not found !\n", archive, name);
        report_and_wait(message);
        if (in >= 0) dos::close(in);
        return -1;
    }
    const dark::GOB_INDEX_ENTRY& entry = dir.entries[static_cast<std::size_t>(at)];

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBlock]());
    if (!buffer) {
        report_and_wait("Cannot allocate memory for extraction !\n");
        dos::close(in);
        return -1;
    }

    char out_name[32];
    std::snprintf(out_name, sizeof out_name, "%s\\%s", gob, name);
    // An entry whose data lie outside the archive is refused before the
    // user's file of that name is touched; the new file replaces the old one
    // only when it was written whole.
    using dark::PieceCopy;
    PieceCopy result = PieceCopy::short_archive;
    if (dark::data_in_file(entry, dir.file_size)) {
        result = PieceCopy::short_output;
        int out = dos::open(out_name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY, 0666);
        if (out >= 0) {
            result = dark::copy_pieces(in, entry.IX, entry.LEN, out, buffer.get(), kBlock);
            if (result != PieceCopy::done)
                dos::discard(out);
            else if (dos::close(out) != 0)
                result = PieceCopy::short_output;
        }
    }
    buffer.reset();
    dos::close(in);

    if (result == PieceCopy::done) return 0;
    if (result == PieceCopy::short_output)
        std::snprintf(message, sizeof message, "Cannot write %s !\n", out_name);
    else
        std::snprintf(message, sizeof message, "[%s]\\%s lies outside the archive !\n", archive,
                      name);
    report_and_wait(message);
    return -1;
}

int extract_a_level(const char* name) {
    static const char* const kExtensions[] = {".LEV", ".O", ".INF", ".GOL", ".PAL", ".CMP"};
    for (const char* ext : kExtensions) {
        char entry[20];
        std::snprintf(entry, sizeof entry, "%.8s%s", name, ext);
        extract_a_file("DARK", entry);
    }
    return 0;
}
