// GOB archives laid out and read byte by byte, independently of dark: the
// tests' own writer and reader of the format.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace gobtest {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& b, std::size_t at, std::int64_t value) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::int32_t get32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b.at(at + i)) << (8 * i);
    return static_cast<std::int32_t>(v);
}

struct Entry {
    std::int64_t ix, len;
    std::string name;  // up to 13 bytes are stored; shorter ones get zeros
};

// Header, then the directory at masterx with `count` as MASTERN and the
// given entries; the file is at least `size` bytes long.
inline Bytes layout(std::int64_t masterx, std::int64_t count, const std::vector<Entry>& entries,
                    std::size_t size = 0) {
    Bytes b = {'G', 'O', 'B', 0x0a};
    put32(b, 4, masterx);
    std::size_t at = static_cast<std::size_t>(masterx);
    put32(b, at, count);
    at += 4;
    for (const Entry& e : entries) {
        put32(b, at, e.ix);
        put32(b, at + 4, e.len);
        if (b.size() < at + 21) b.resize(at + 21);
        for (std::size_t i = 0; i < 13; ++i)
            b[at + 8 + i] = i < e.name.size() ? static_cast<std::uint8_t>(e.name[i]) : 0;
        at += 21;
    }
    if (b.size() < size) b.resize(size);
    return b;
}

inline void place(Bytes& b, std::size_t at, const std::string& data) {
    if (b.size() < at + data.size()) b.resize(at + data.size());
    for (std::size_t i = 0; i < data.size(); ++i) b[at + i] = static_cast<std::uint8_t>(data[i]);
}

struct Read {
    std::string name;
    Bytes data;
};

// Every entry of a well-formed archive, in directory order.
inline std::vector<Read> read_all(const Bytes& b) {
    std::vector<Read> out;
    std::int32_t masterx = get32(b, 4);
    std::int32_t n = get32(b, static_cast<std::size_t>(masterx));
    for (std::int32_t i = 0; i < n; ++i) {
        std::size_t at = static_cast<std::size_t>(masterx) + 4 + 21 * static_cast<std::size_t>(i);
        std::int32_t ix = get32(b, at), len = get32(b, at + 4);
        std::string name;
        for (std::size_t k = 0; k < 13 && b.at(at + 8 + k); ++k)
            name += static_cast<char>(b[at + 8 + k]);
        out.push_back({name, Bytes(b.begin() + ix, b.begin() + ix + len)});
    }
    return out;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

inline std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline test::RunResult tool(const std::string& name, std::vector<std::string> args,
                            const test::fs::path& cwd) {
    args.insert(args.begin(), test::program(name).string());
    return test::run(args, {.cwd = cwd});
}

}  // namespace gobtest
