// A hostile archive through the menus that extract and rebuild: [F] [X] (the
// whole archive through the batch), [F] [M] (the rebuild from its list) and
// [G] [X] (one entry picked from the listing). No command but BRELK's runs,
// nothing is written outside the directories these write, and every
// harmless entry is extracted.
#include <gtest/gtest.h>

#include <map>

#include "tests/brelk/install.hpp"
#include "tests/support/hostile.hpp"

namespace brelk_test {
namespace {

bool starts_with(const std::string& s, const std::string& head) {
    return s.rfind(head, 0) == 0;
}

TEST(HostileArchive, RunsNoCommandOfItsOwnAndWritesOnlyWhereTheMenusWrite) {
    for (std::size_t ordinary : {std::size_t{40}, std::size_t{6000}}) {
        SCOPED_TRACE(ordinary);
        Install in;
        test::HostileArchive hostile = test::hostile_archive(ordinary);
        write_gob(in.game() / "dark.gob", hostile.entries);
        auto before = test::snapshot(in.root());

        // [F] [X] of DARK, [F] [M] of its list (arcbuild misses the entries
        // left out and fails: a key after its report), then [G] [X]: DARK and
        // the first name of the sorted listing.
        auto r = in.run(
            "f x {Enter} {Esc} m {Enter} {Space} {Esc} {Esc} g x {Enter} {Enter} {Esc} {Esc}");
        ASSERT_EQ(r.exit_code, 0) << r.err;

        EXPECT_EQ(test::payload_traces(in.root()), std::vector<fs::path>{});
        for (const std::string& line : in.commands())
            EXPECT_EQ(line.find("PWNED"), std::string::npos) << line;

        std::map<std::string, std::string> extracted, picked, changed;
        for (const auto& [rel, data] : test::snapshot(in.root())) {
            if (starts_with(rel, "brelk/gobdata/DARK.GOX/"))
                extracted[rel.substr(23)] = data;
            else if (starts_with(rel, "brelk/dark/"))
                picked[rel.substr(11)] = data;
            else if (!starts_with(rel, "brelk/gobdata/") && rel != "brelk/arcbuild.log" &&
                     rel != "record.txt" && rel != "commands.log" && !starts_with(rel, "shots/") &&
                     (!before.count(rel) || before.at(rel) != data))
                changed[rel] = data.substr(0, 40);
        }
        EXPECT_EQ(changed, (std::map<std::string, std::string>{}));
        for (const auto& [rel, data] : before) {
            if (!starts_with(rel, "brelk/gobdata/") && !starts_with(rel, "shots/")) {
                EXPECT_TRUE(fs::exists(in.root() / rel) || fs::is_symlink(in.root() / rel)) << rel;
            }
        }
        EXPECT_EQ(extracted.size(), hostile.harmless.size());
        EXPECT_TRUE(extracted == hostile.harmless);
        ASSERT_EQ(picked.size(), 1u);
        EXPECT_EQ(hostile.harmless.count(picked.begin()->first), 1u) << picked.begin()->first;
    }
}

}  // namespace
}  // namespace brelk_test
