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

#include "platform/dos/folded_table.hpp"

namespace dos::detail {

// The entries of one directory, their bytes one after another, and the
// table from a name without regard to case to the first entry, in sorted
// order, that equals it: no allocation per entry, so that reading a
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
        table_.reset(starts_.size());
        for (std::size_t i = 0; i < starts_.size(); ++i) insert(static_cast<std::uint32_t>(i));
    }
    // An entry kept and indexed at once.
    void add(std::string_view entry) {
        append(entry);
        insert(static_cast<std::uint32_t>(starts_.size() - 1));
    }
    std::optional<std::string> find(std::string_view name) const {
        auto found = table_.find(name, EntryOf{this});
        if (!found) return std::nullopt;
        return std::string(entry(*found));
    }

  private:
    struct EntryOf {
        const FoldedNames* names;
        std::string_view operator()(std::uint32_t i) const { return names->entry(i); }
    };
    std::string_view entry(std::uint32_t i) const {
        std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
        return std::string_view(bytes_).substr(starts_[i], end - starts_[i]);
    }
    // The smallest of the entries equal without regard to case wins.
    void insert(std::uint32_t i) {
        const EntryOf of{this};
        std::string_view name = entry(i);
        std::uint32_t first = table_.add(name, i, of);
        if (first != i && name < entry(first)) table_.replace(name, i, of);
    }
    std::string bytes_;
    std::vector<std::size_t> starts_;  // where each entry begins in bytes_
    FoldedTable table_;
};

}  // namespace dos::detail
