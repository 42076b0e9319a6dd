#include "tests/support/gobfile.hpp"

#include <algorithm>

#include "tests/support/support.hpp"

namespace test {
namespace {

void put32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const Bytes& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return v;
}

}  // namespace

Bytes pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    std::uint32_t x = 2463534242u ^ (seed * 2654435761u);
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<std::uint8_t>(x);
    }
    return b;
}

void write_gob(const std::filesystem::path& path, const GobEntries& entries) {
    Bytes out(8);
    out[0] = 'G', out[1] = 'O', out[2] = 'B', out[3] = 0x0A;
    std::vector<std::uint32_t> offsets;
    for (const auto& [name, data] : entries) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    put32(out, 4, static_cast<std::uint32_t>(out.size()));
    std::size_t index = out.size();
    out.resize(index + 4 + 21 * entries.size());
    put32(out, index, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t e = index + 4 + 21 * i;
        put32(out, e, offsets[i]);
        put32(out, e + 4, static_cast<std::uint32_t>(entries[i].second.size()));
        const std::string& name = entries[i].first;
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 12), out.begin() + e + 8);
    }
    write_bytes(path, out);
}

GobEntries read_gob(const std::filesystem::path& path) {
    GobEntries entries;
    if (!std::filesystem::exists(path)) return entries;
    Bytes in = read_bytes(path);
    if (in.size() < 8 || in[0] != 'G' || in[1] != 'O' || in[2] != 'B' || in[3] != 0x0A)
        return entries;
    std::size_t index = get32(in, 4);
    if (index + 4 > in.size()) return entries;
    std::size_t count = get32(in, index);
    for (std::size_t i = 0; i < count && index + 4 + 21 * (i + 1) <= in.size(); ++i) {
        std::size_t e = index + 4 + 21 * i;
        std::size_t at = get32(in, e), len = get32(in, e + 4);
        std::string name(reinterpret_cast<const char*>(&in[e + 8]), 13);
        name.resize(name.find('\0') == std::string::npos ? 13 : name.find('\0'));
        if (at > in.size() || len > in.size() - at) return {};
        entries.emplace_back(name, Bytes(in.begin() + static_cast<long>(at),
                                         in.begin() + static_cast<long>(at + len)));
    }
    return entries;
}

}  // namespace test
