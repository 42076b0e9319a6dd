// Random edits driven by the input: its bytes as a LEV when they read whole,
// else a random level of the seed they give; 200 edits, then every step
// undone must give back the bytes read, and every step redone the edited ones.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "level/edit.hpp"
#include "level/model.hpp"
#include "tests/level/random_edits.hpp"

namespace {
level::Bytes span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t seed = 0;
    for (std::size_t i = 0; i < size; ++i) seed = seed * 131 + data[i];
    std::mt19937 r(seed);
    level_test::LevelFiles f = level_test::random_level(r);
    {
        const level::Model own = level::read_model(level::Bytes(data, size), nullptr, nullptr);
        if (own.whole && !own.lev.sectors.empty())
            f.lev.assign(reinterpret_cast<const char*>(data), size);
    }
    const level::Bytes o = span_of(f.o), inf = span_of(f.inf);
    level::Model m = level::read_model(span_of(f.lev), &o, &inf);
    if (!m.whole) return 0;
    level::Editor e(m);
    for (int i = 0; i < 200; ++i) level_test::random_edit(e, r);
    const std::string lev = level::write_lev(m), os = level::write_o(m), is = level::write_inf(m);
    while (e.undo()) {
    }
    if (level::write_lev(m) != f.lev || level::write_o(m) != f.o || level::write_inf(m) != f.inf)
        std::abort();
    while (e.redo()) {
    }
    if (level::write_lev(m) != lev || level::write_o(m) != os || level::write_inf(m) != is)
        std::abort();
    return 0;
}
