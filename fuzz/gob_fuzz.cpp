// Archives of any bytes: the directory walk and the extraction of every entry.
#include <cstdint>
#include <cstdio>

#include "dark/dark.hpp"
#include "fuzz/fuzz_file.hpp"
#include "platform/dos/dos.hpp"

// Takes one input through the archive code, first by path for the two kind checks, then through
// one descriptor for the index and directory. Entries are walked only when the directory could be
// read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& gob = fuzz::write_input(data, size, ".GOB");
    dark::is_gob(gob);
    dark::is_lev(gob);
    int f = dos::open(gob, dos::RDONLY | dos::BINARY);
    if (f < 0) return 0;
    dark::get_master_index(f);
    dark::get_master_entries(f);
    dark::Directory dir;
    if (dark::read_directory(f, dir)) {
        int sink = dos::open("NUL", dos::WRONLY);
        for (const auto& e : dir.entries) {
            dark::is_plain_name(e);
            dark::escape_name(dark::entry_name(e));
            dark::find_entry(dir, dark::entry_name(e));
            std::string error;
            // Offsets and lengths come from the input, so an entry is copied only if its data lies
            // within the file.
            if (dark::data_in_file(e, dir.file_size)) dark::copy_entry(f, e, sink, error);
        }
        if (sink >= 0) dos::close(sink);
    }
    dos::close(f);
    std::remove(gob.c_str());
    return 0;
}
