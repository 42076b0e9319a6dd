// The one table of names looked up without regard to case (ASCII letters,
// as DOS compares names), for the many names of a large archive or a large
// directory: its slots hold the numbers of the caller's names, read through
// name_of, so that no name is copied and nothing is allocated per name.
// The slots come from a hash keyed anew in each process: the names of an
// archive or a directory cannot be chosen to crowd into a few slots and make
// each lookup walk all the others.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "platform/dos/names.hpp"

namespace dos {

// name_of: std::string_view(std::uint32_t number), the caller's name of that
// number, unchanged while it is in the table. It is given to each call, so
// that the table may move with its owner.
class FoldedTable {
  public:
    // A table with room for `names` names before it grows.
    explicit FoldedTable(std::size_t names = 0) { reset(names); }

    // Empties the table, with room for `names` names.
    void reset(std::size_t names) {
        std::size_t size = kSmallest;
        while (size < names * 2) size *= 2;
        slots_.assign(names == 0 ? 0 : size, Slot{});
        used_ = 0;
    }

    // The number of the first name added that equals `name` without regard
    // to case; `number` itself when there was none, which is added then.
    template <class NameOf>
    std::uint32_t add(std::string_view name, std::uint32_t number, const NameOf& name_of) {
        if ((used_ + 1) * 2 > slots_.size()) grow(name_of);
        const std::uint64_t h = hash(name);
        Slot& slot = probe(name, h, name_of);
        if (slot.number == kFree) {
            slot = Slot{number, tag(h)};
            ++used_;
        }
        return slot.number;
    }

    // The number of the first name added that equals `name` without regard
    // to case, if any.
    template <class NameOf>
    std::optional<std::uint32_t> find(std::string_view name, const NameOf& name_of) const {
        if (slots_.empty()) return std::nullopt;
        const Slot& slot = const_cast<FoldedTable*>(this)->probe(name, hash(name), name_of);
        if (slot.number == kFree) return std::nullopt;
        return slot.number;
    }

    // Makes `number` the one that a name equal to `name` without regard to
    // case stands for, in place of the one added first.
    template <class NameOf>
    void replace(std::string_view name, std::uint32_t number, const NameOf& name_of) {
        Slot& slot = probe(name, hash(name), name_of);
        if (slot.number != kFree) slot.number = number;
    }

  private:
    static constexpr std::uint32_t kFree = 0xffffffffu;
    static constexpr std::size_t kSmallest = 16;  // most directories are small
    struct Slot {
        std::uint32_t number = kFree;
        std::uint32_t tag = 0;  // the hash's high bits, compared before the names
    };

    // FNV-1a of the folded bytes from a keyed start, mixed with the key
    // (splitmix64's finish) so that every bit of it moves the slot.
    static std::uint64_t hash(std::string_view s) {
        const std::uint64_t k = key();
        std::uint64_t h = 14695981039346656037ull ^ k;
        for (char c : s) h = (h ^ static_cast<unsigned char>(fold(c))) * 1099511628211ull;
        h += k * 0x9e3779b97f4a7c15ull;
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
        return h ^ (h >> 31);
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
    static std::uint32_t tag(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32); }

    // The slot of the name equal to `name`, or the free one where it goes.
    template <class NameOf>
    Slot& probe(std::string_view name, std::uint64_t h, const NameOf& name_of) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t p = h & mask;; p = (p + 1) & mask) {
            Slot& slot = slots_[p];
            if (slot.number == kFree) return slot;
            if (slot.tag == tag(h) && iequal(name_of(slot.number), name)) return slot;
        }
    }

    // Twice the slots, the names placed again: a table never fills up.
    template <class NameOf>
    void grow(const NameOf& name_of) {
        std::vector<Slot> old(slots_.empty() ? kSmallest : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old) {
            if (s.number == kFree) continue;
            const std::size_t mask = slots_.size() - 1;
            std::size_t p = hash(name_of(s.number)) & mask;
            while (slots_[p].number != kFree) p = (p + 1) & mask;
            slots_[p] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace dos
