// A table of names looked up without regard to case (ASCII letters, as DOS
// compares names), for the many names of a large archive: its slots hold the
// numbers of the caller's names, read through name_of, so that no name is
// copied and nothing is allocated per name. The slots come from a hash
// keyed anew in each process: the names of an archive cannot be chosen to
// crowd into a few slots and make each lookup walk all the others.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "platform/dos/names.hpp"

namespace dark {

// NameOf: std::string_view(std::uint32_t number), the caller's name of that
// number, unchanged while the table lives.
template <class NameOf>
class FoldedTable {
  public:
    // A table for up to `names` names.
    FoldedTable(std::size_t names, NameOf name_of) : name_of_(name_of) {
        std::size_t size = 64;
        while (size < names * 2) size *= 2;
        slots_.assign(size, kFree);
    }

    // The number of the first name added that equals `name` without regard
    // to case; `number` itself when there was none, which is added then.
    std::uint32_t add(std::string_view name, std::uint32_t number) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        std::uint32_t& slot = probe(name);
        if (slot == kFree) {
            slot = number;
            ++used_;
        }
        return slot;
    }

    // The number of the first name added that equals `name` without regard
    // to case, if any.
    std::optional<std::uint32_t> find(std::string_view name) const {
        std::uint32_t slot = const_cast<FoldedTable*>(this)->probe(name);
        if (slot == kFree) return std::nullopt;
        return slot;
    }

  private:
    static constexpr std::uint32_t kFree = 0xffffffffu;

    // The slot of the name equal to `name`, or the free one where it goes.
    std::uint32_t& probe(std::string_view name) {
        // FNV-1a of the folded bytes from a keyed start, mixed with the key
        // (splitmix64's finish) so that every bit of it moves the slot.
        const std::uint64_t k = key();
        std::uint64_t h = 14695981039346656037ull ^ k;
        for (char c : name) h = (h ^ static_cast<unsigned char>(dos::fold(c))) * 1099511628211ull;
        h += k * 0x9e3779b97f4a7c15ull;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
        h ^= h >> 31;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t p = h & mask;; p = (p + 1) & mask) {
            std::uint32_t& slot = slots_[p];
            if (slot == kFree || dos::iequal(name_of_(slot), name)) return slot;
        }
    }

    static std::uint64_t key() {
        static const std::uint64_t k = []() -> std::uint64_t {
            try {
                std::random_device random;
                return (static_cast<std::uint64_t>(random()) << 32) ^ random();
            } catch (...) {  // no source of randomness: the clock
                return static_cast<std::uint64_t>(
                    std::chrono::steady_clock::now().time_since_epoch().count());
            }
        }();
        return k;
    }

    // Twice the slots, the names placed again: a table never fills up.
    void grow() {
        std::vector<std::uint32_t> old(slots_.size() * 2, kFree);
        old.swap(slots_);
        for (std::uint32_t number : old)
            if (number != kFree) probe(name_of_(number)) = number;
    }

    NameOf name_of_;
    std::vector<std::uint32_t> slots_;
    std::size_t used_ = 0;
};

}  // namespace dark
