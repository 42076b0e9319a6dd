// Case-insensitive lookups stay right while directory listings are kept:
// after this process's own creates and removes, and after changes made
// behind platform/dos's back.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "platform/dos/dos.hpp"
#include "platform/dos/paths.hpp"
#include "tests/support/support.hpp"
#include "tests/support/xdisplay.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Listing, OwnCreatesAndRemovesAreSeenWithoutRereading) {
    test::TempDir dir;
    const std::string d = dir.path().string() + "\\";  // DOS form: new names upper-cased
    for (int i = 0; i < 300; ++i) {
        int h = dos::open(d + "f" + std::to_string(i) + ".dat", dos::WRONLY | dos::CREAT);
        ASSERT_GE(h, 0);
        dos::close(h);
    }
    for (int i : {0, 150, 299}) {
        std::string upper = (dir.path() / ("F" + std::to_string(i) + ".DAT")).string();
        EXPECT_TRUE(fs::exists(upper)) << i;
        // A later lookup in lower case finds each of them.
        EXPECT_EQ(dos::resolve(d + "f" + std::to_string(i) + ".dat"), upper) << i;
    }
    ASSERT_EQ(dos::remove(d + "f150.dat"), 0);
    EXPECT_FALSE(dos::exists(d + "f150.dat"));
    int h = dos::open(d + "f150.dat", dos::WRONLY | dos::CREAT);
    ASSERT_GE(h, 0);
    dos::close(h);
    EXPECT_TRUE(fs::exists(dir / "F150.DAT"));
    EXPECT_EQ(dos::rename(d + "f1.dat", d + "moved.dat"), 0);
    EXPECT_FALSE(dos::exists(d + "f1.dat"));
    EXPECT_EQ(dos::resolve(d + "moved.dat"), (dir / "MOVED.DAT").string());
}

TEST(Listing, ChangesBehindItsBackAreSeenOnceTheDirectoryChanged) {
    test::TempDir dir;
    test::write_file(dir / "Old.txt", "1");
    // Once the directory's time stamps are old enough its listing is kept.
    ASSERT_TRUE(test::poll_until([&] {
        struct stat st;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        auto age = [&](const timespec& t) {
            return (now.tv_sec - t.tv_sec) * 1'000'000'000L + (now.tv_nsec - t.tv_nsec);
        };
        return stat(dir.path().c_str(), &st) == 0 &&
               age(st.st_mtim) > dos::detail::kListingSettledNs &&
               age(st.st_ctim) > dos::detail::kListingSettledNs;
    }));
    const std::string d = dir.path().string() + "/";
    EXPECT_EQ(dos::resolve(d + "OLD.TXT"), d + "Old.txt");
    EXPECT_EQ(dos::resolve(d + "NEW.TXT"), d + "NEW.TXT");
    // Another program adds and removes names.
    test::write_file(dir / "New.txt", "2");
    fs::remove(dir / "Old.txt");
    EXPECT_EQ(dos::resolve(d + "NEW.TXT"), d + "New.txt");
    EXPECT_EQ(dos::resolve(d + "OLD.TXT"), d + "OLD.TXT");
    // The first in sorted order wins when two names differ in case alone.
    test::write_file(dir / "new.TXT", "3");
    EXPECT_EQ(dos::resolve(d + "NEW.txt"), d + "New.txt");
}

TEST(Listing, NamesMadeByHostCallsRightAfterOwnCreatesExistAtOnce) {
    // A kept listing answers for names that differ in case; a name that is
    // there exactly is found whatever the listing holds, also when it came
    // within the directory's time stamp granularity.
    test::TempDir dir;
    const std::string d = dir.path().string() + "/";
    for (int i = 0; i < 20; ++i) {
        const std::string own = d + "own" + std::to_string(i);
        int h = dos::open(own, dos::WRONLY | dos::CREAT);
        ASSERT_GE(h, 0);
        dos::close(h);
        const std::string host = "host" + std::to_string(i);
        test::write_file(dir / host, "x");
        EXPECT_TRUE(dos::exists(d + host)) << i;
        h = dos::open(d + host, dos::WRONLY | dos::CREAT | dos::TRUNC);
        ASSERT_GE(h, 0);
        dos::close(h);
        EXPECT_TRUE(fs::exists(dir / host));
        EXPECT_EQ(test::read_file(dir / host), "") << i;
        EXPECT_FALSE(dos::exists(d + "none" + std::to_string(i))) << i;
    }
}

TEST(Listing, TheFirstNameInSortedOrderWinsKeptOrNot) {
    // Names that differ in case alone, among many others, so that the order
    // in which the directory gives them out varies.
    test::TempDir dir;
    for (const char* name :
         {"ABc", "AbC", "Abc", "aBC", "aBc", "abC", "abc", "x.txt", "x.TXT", "X.txt"})
        test::write_file(dir / name, name);
    for (int i = 0; i < 500; ++i) test::write_file(dir / ("other" + std::to_string(i)), "");
    const std::string d = dir.path().string() + "/";
    const std::pair<const char*, const char*> cases[] = {
        {"ABC", "ABc"}, {"X.TXT", "X.txt"}, {"OTHER7", "other7"}, {"abcd", "abcd"}};
    // Read for one name only; then kept for the lookups of one command.
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "read for one name");
        std::optional<dos::detail::ListingScope> scope;
        if (kept) scope.emplace();
        for (const auto& [query, expected] : cases)
            EXPECT_EQ(dos::resolve(d + query), d + expected) << query;
    }
}

}  // namespace
