/*
 * Lays out GOB archives in memory and parses them back, with integers in little-endian order.
 * gob_bytes works out each entry's offset, lets gob_layout write the header and directory, then
 * copies the data into the gap between them. gob_layout takes its values as given, while read_gob
 * checks each offset and length against the archive's size before copying.
 */
#include "tests/support/gobfile.hpp"

#include <algorithm>

#include "tests/support/support.hpp"

namespace test {

// Keeps only the low 32 bits, so -1 and 4294967295 are both stored as FF FF FF FF.
void put32(Bytes& b, std::size_t at, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t get32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    // at() throws std::out_of_range when the field runs past the end.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b.at(at + i)) << (8 * i);
    return static_cast<std::int32_t>(v);
}

Bytes pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    // A xorshift state of zero stays zero; the constant gives seed 0 a usable start.
    std::uint32_t x = 2463534242u ^ (seed * 2654435761u);
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<std::uint8_t>(x);
    }
    return b;
}

Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes gob_layout(std::int64_t masterx, std::int64_t count, const std::vector<GobSlot>& slots,
                 std::size_t size) {
    Bytes b = {'G', 'O', 'B', 0x0a};
    put32(b, 4, masterx);
    auto at = static_cast<std::size_t>(masterx);
    put32(b, at, count);
    at += 4;
    for (const GobSlot& e : slots) {
        put32(b, at, e.ix);
        put32(b, at + 4, e.len);
        // put32 has grown the bytes only to at + 8, and the 13 name bytes end at at + 21.
        if (b.size() < at + 21) b.resize(at + 21);
        for (std::size_t i = 0; i < 13; ++i)
            b[at + 8 + i] = i < e.name.size() ? static_cast<std::uint8_t>(e.name[i]) : 0;
        at += 21;
    }
    if (b.size() < size) b.resize(size);
    return b;
}

void place(Bytes& b, std::size_t at, const std::string& data) {
    if (b.size() < at + data.size()) b.resize(at + data.size());
    std::copy(data.begin(), data.end(), b.begin() + static_cast<long>(at));
}

Bytes gob_bytes(const GobEntries& entries) {
    // The data right behind the 8-byte header, the directory behind the data.
    std::vector<GobSlot> slots;
    // Entries of 5 and 3 bytes get offsets 8 and 13, and the directory starts at 16.
    std::size_t at = 8;
    for (const auto& [name, data] : entries) {
        slots.push_back({static_cast<std::int64_t>(at), static_cast<std::int64_t>(data.size()),
                         name.substr(0, 12)});
        at += data.size();
    }
    Bytes out =
        gob_layout(static_cast<std::int64_t>(at), static_cast<std::int64_t>(entries.size()), slots);
    for (std::size_t i = 0; i < entries.size(); ++i)
        std::copy(entries[i].data.begin(), entries[i].data.end(),
                  out.begin() + static_cast<long>(slots[i].ix));
    return out;
}

void write_gob(const std::filesystem::path& path, const GobEntries& entries) {
    write_bytes(path, gob_bytes(entries));
}

GobEntries read_gob(const Bytes& in) {
    GobEntries entries;
    if (in.size() < 8 || in[0] != 'G' || in[1] != 'O' || in[2] != 'B' || in[3] != 0x0A)
        return entries;
    // Read as unsigned, a negative offset becomes a huge one and fails the bounds check.
    const auto index = static_cast<std::uint32_t>(get32(in, 4));
    if (std::size_t{index} + 4 > in.size()) return entries;
    const auto count = static_cast<std::uint32_t>(get32(in, index));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = index + 4 + 21 * i;
        // The count itself is not checked; one that is too large ends here, at the first slot past
        // the end.
        if (e + 21 > in.size()) return {};
        const std::size_t at = static_cast<std::uint32_t>(get32(in, e));
        const std::size_t len = static_cast<std::uint32_t>(get32(in, e + 4));
        std::string name(reinterpret_cast<const char*>(&in[e + 8]), 13);
        name.resize(name.find('\0') == std::string::npos ? 13 : name.find('\0'));
        // Subtracting avoids a sum that could wrap. An empty entry right at the end passes.
        if (at > in.size() || len > in.size() - at) return {};
        entries.push_back({name, Bytes(in.begin() + static_cast<long>(at),
                                       in.begin() + static_cast<long>(at + len))});
    }
    return entries;
}

GobEntries read_gob(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return {};
    return read_gob(read_bytes(path));
}

}  // namespace test
