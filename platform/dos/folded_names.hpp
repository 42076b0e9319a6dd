// The names of one directory, looked up without regard to case: shared by
// the kept listings of the resolver and the directories of many outputs.
// Internal to platform/dos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/names.hpp"

namespace dos::detail {

// The entries of one directory, their bytes one after another, and an open
// addressing table from a name folded to lower case to the first entry, in
// sorted order, that folds to it: no allocation per entry, so that reading a
// directory of 100000 names costs little more than the system calls.
class FoldedNames {
  public:
    // An entry kept, to be indexed by index().
    void append(std::string_view entry) {
        // Most directories are small: room for them at once.
        if (starts_.empty()) {
            starts_.reserve(32);
            bytes_.reserve(512);
        }
        starts_.push_back(bytes_.size());
        bytes_.append(entry);
    }
    // Indexes every entry appended, in a table sized for them at once.
    void index() {
        std::size_t size = 16;  // most directories are small
        while (size < starts_.size() * 2) size *= 2;
        slots_.assign(size, Slot{});
        used_ = 0;
        for (std::size_t i = 0; i < starts_.size(); ++i) insert(static_cast<std::uint32_t>(i));
    }
    // An entry kept and indexed at once.
    void add(std::string_view entry) {
        append(entry);
        if ((used_ + 1) * 2 > slots_.size()) {
            index();
        } else {
            insert(static_cast<std::uint32_t>(starts_.size() - 1));
        }
    }
    std::optional<std::string> find(std::string_view name) const {
        if (slots_.empty()) return std::nullopt;
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t h = hash(name);
        for (std::size_t p = h & mask; slots_[p].entry != 0; p = (p + 1) & mask) {
            if (slots_[p].tag != tag(h)) continue;
            std::string_view e = entry(slots_[p].entry - 1);
            if (iequal(e, name)) return std::string(e);
        }
        return std::nullopt;
    }

  private:
    struct Slot {
        std::uint32_t entry = 0;  // entry index + 1; 0 is free
        std::uint32_t tag = 0;    // the hash's high bits, compared before the names
    };
    static std::uint64_t hash(std::string_view s) {  // FNV-1a of the folded bytes
        std::uint64_t h = 14695981039346656037ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(fold(c))) * 1099511628211ull;
        return h ^ (h >> 29);
    }
    static std::uint32_t tag(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32); }
    std::string_view entry(std::uint32_t i) const {
        std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
        return std::string_view(bytes_).substr(starts_[i], end - starts_[i]);
    }
    void insert(std::uint32_t i) {
        const std::size_t mask = slots_.size() - 1;
        std::string_view name = entry(i);
        const std::uint64_t h = hash(name);
        for (std::size_t p = h & mask;; p = (p + 1) & mask) {
            Slot& slot = slots_[p];
            if (slot.entry == 0) {
                slot = Slot{i + 1, tag(h)};
                ++used_;
                return;
            }
            if (slot.tag != tag(h)) continue;
            std::string_view there = entry(slot.entry - 1);
            if (iequal(there, name)) {
                if (name < there) slot.entry = i + 1;
                return;
            }
        }
    }
    std::string bytes_;
    std::vector<std::size_t> starts_;  // where each entry begins in bytes_
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace dos::detail
