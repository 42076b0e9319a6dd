// Case-insensitive lookups in host directories, with the listings kept while
// a directory is unchanged. Reading the whole directory for every name made
// creating n files in one directory (a whole archive extracted) cost n²
// entries read.
//
// A listing is kept when the directory's time stamps show no change for a
// while before it was read, since a change made within the file system's
// time granularity (a few milliseconds) would not move them; or when this
// process is about to create a name there, and then the changes it makes
// through platform/dos keep the listing up to date. A change by another
// process within that same moment could go unseen until the directory
// changes again, and only for names that differ from an existing one in
// case alone. Within a ListingScope every reading is kept until the scope
// ends.
#include <dirent.h>
#include <sys/stat.h>

#include <ctime>
#include <unordered_map>

#include "platform/dos/paths.hpp"

namespace dos::detail {
namespace {

constexpr long kSettledNs = kListingSettledNs;
constexpr std::size_t kMaxListings = 64;

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{}, ctime{};
};

bool same(const Stamp& a, const Stamp& b) {
    return a.dev == b.dev && a.ino == b.ino && a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec && a.ctime.tv_sec == b.ctime.tv_sec &&
           a.ctime.tv_nsec == b.ctime.tv_nsec;
}

struct Listing {
    Stamp stamp;
    bool scoped = false;  // kept only for the ListingScope alive when it was read
    // Lower-case name to the first entry, in sorted order, that folds to it.
    std::unordered_map<std::string, std::string> first;
};

std::unordered_map<std::string, Listing>& listings() {
    static std::unordered_map<std::string, Listing> l;
    return l;
}

int g_scopes = 0;  // ListingScopes alive

void drop_scoped() {
    std::erase_if(listings(), [](const auto& entry) { return entry.second.scoped; });
}

std::string fold(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

const char* host_dir(const std::string& dir) {
    return dir.empty() ? "." : dir.c_str();
}

std::optional<Stamp> stamp_of(const std::string& dir) {
    struct stat st;
    if (::stat(host_dir(dir), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

void add(Listing& l, std::string_view entry) {
    auto [pos, inserted] = l.first.emplace(fold(entry), std::string(entry));
    if (!inserted && entry < pos->second) pos->second = std::string(entry);
}

std::optional<std::string> first_folding(const Listing& l, const std::string& name) {
    auto found = l.first.find(fold(name));
    if (found == l.first.end()) return std::nullopt;
    return found->second;
}

bool settled(const Stamp& s) {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto age = [&](const timespec& t) {
        return (now.tv_sec - t.tv_sec) * 1'000'000'000L + (now.tv_nsec - t.tv_nsec);
    };
    return age(s.mtime) > kSettledNs && age(s.ctime) > kSettledNs;
}

// The directory part of a host path ("" for a bare name) and its last part.
std::pair<std::string, std::string> split_last(const std::string& host) {
    auto slash = host.find_last_of('/');
    if (slash == std::string::npos) return {"", host};
    return {slash == 0 ? "/" : host.substr(0, slash), host.substr(slash + 1)};
}

}  // namespace

std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& name,
                                              bool creating, bool* checked) {
    if (checked) *checked = false;
    auto stamp = stamp_of(dir);
    if (!stamp) return std::nullopt;
    auto& cache = listings();
    auto it = cache.find(dir);
    if (it != cache.end() && same(it->second.stamp, *stamp)) {
        if (checked) *checked = true;
        return first_folding(it->second, name);
    }
    if (it != cache.end()) cache.erase(it);
    const bool lasting = creating || settled(*stamp);
    const bool keep = lasting || g_scopes > 0;
    DIR* d = ::opendir(host_dir(dir));
    if (!d) return std::nullopt;
    Listing fresh;
    fresh.stamp = *stamp;
    fresh.scoped = !lasting;
    // A reading that is not kept answers this one name: no table is built.
    const std::string folded = fold(name);
    std::optional<std::string> first;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (keep)
            add(fresh, entry);
        else if (entry.size() == folded.size() && fold(entry) == folded &&
                 (!first || entry < *first))
            first = std::string(entry);
    }
    ::closedir(d);
    if (!keep) return first;
    if (cache.size() >= kMaxListings) cache.clear();
    const Listing& l = cache.emplace(dir, std::move(fresh)).first->second;
    if (checked) *checked = true;
    return first_folding(l, name);
}

void before_change(const std::string& host_path) {
    auto& cache = listings();
    auto it = cache.find(split_last(host_path).first);
    if (it == cache.end()) return;
    auto stamp = stamp_of(it->first);
    if (!stamp || !same(*stamp, it->second.stamp)) cache.erase(it);
}

void after_created(const std::string& host_path) {
    auto [dir, name] = split_last(host_path);
    auto& cache = listings();
    auto it = cache.find(dir);
    if (it == cache.end()) return;
    auto stamp = stamp_of(dir);
    if (!stamp) {
        cache.erase(it);
        return;
    }
    add(it->second, name);
    it->second.stamp = *stamp;
}

void after_hidden_change(const std::string& host_path) {
    auto& cache = listings();
    auto it = cache.find(split_last(host_path).first);
    if (it == cache.end()) return;
    auto stamp = stamp_of(it->first);
    if (!stamp)
        cache.erase(it);
    else
        it->second.stamp = *stamp;
}

void forget_listing(const std::string& host_path) {
    listings().erase(split_last(host_path).first);
}

ListingScope::ListingScope() {
    if (g_scopes++ == 0) drop_scoped();
}

ListingScope::~ListingScope() {
    if (--g_scopes == 0) drop_scoped();
}

}  // namespace dos::detail
