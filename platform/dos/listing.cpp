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
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <unordered_map>

#include "platform/dos/dir_entries.hpp"
#include "platform/dos/folded_names.hpp"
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
    bool scoped = false;   // kept only for the ListingScope alive when it was read
    unsigned read_in = 0;  // the scope it was read in, 0 for none
    // The scope in which it was last found current (read or checked against
    // the directory): the case-insensitive lookups of that scope ask it alone.
    unsigned current_in = 0;
    FoldedNames names;
};

std::unordered_map<std::string, Listing>& listings() {
    static std::unordered_map<std::string, Listing> l;
    return l;
}

int g_scopes = 0;         // ListingScopes alive
unsigned g_scope_id = 0;  // the outermost one's number
int g_kept = 0;           // KeptListings alive

void drop_scoped() {
    std::erase_if(listings(), [](const auto& entry) { return entry.second.scoped; });
}

const char* host_dir(const std::string& dir) {
    return dir.empty() ? "." : dir.c_str();
}

std::optional<Stamp> stamp_of(const std::string& dir) {
    struct stat st;
    if (::stat(host_dir(dir), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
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
    auto& cache = listings();
    auto it = cache.find(dir);
    // Read during this command's lookups: its snapshot answers them all, as
    // in present_in_scope, without asking the directory again.
    if (g_scopes > 0 && it != cache.end() && it->second.current_in == g_scope_id) {
        if (checked) *checked = true;
        return it->second.names.find(name);
    }
    auto stamp = stamp_of(dir);
    if (!stamp) return std::nullopt;
    if (it != cache.end() && same(it->second.stamp, *stamp)) {
        if (checked) *checked = true;
        if (g_scopes > 0) it->second.current_in = g_scope_id;
        return it->second.names.find(name);
    }
    if (it != cache.end()) cache.erase(it);
    const bool lasting = creating || settled(*stamp);
    const bool keep = lasting || g_scopes > 0 || g_kept > 0;
    Listing fresh;
    fresh.stamp = *stamp;
    fresh.scoped = !lasting;
    fresh.read_in = g_scopes > 0 ? g_scope_id : 0;
    fresh.current_in = fresh.read_in;
    // A reading that is not kept answers this one name: no table is built.
    std::optional<std::string> first;
    const bool read = for_each_entry(host_dir(dir), [&](std::string_view entry, unsigned char) {
        if (keep)
            fresh.names.append(entry);
        else if (iequal(entry, name) && (!first || entry < *first))
            first = std::string(entry);
    });
    if (!read) return std::nullopt;
    if (!keep) return first;
    fresh.names.index();
    if (cache.size() >= kMaxListings) cache.clear();
    const Listing& l = cache.emplace(dir, std::move(fresh)).first->second;
    if (checked) *checked = true;
    return l.names.find(name);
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
    it->second.names.add(name);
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

std::optional<bool> present_in_scope(const std::string& dir, const std::string& name) {
    if (g_scopes == 0) return std::nullopt;
    auto& cache = listings();
    auto it = cache.find(dir);
    // Read during this command's lookups, before any program of it runs: a
    // snapshot for them, not checked again for each name.
    if (it == cache.end() || it->second.read_in != g_scope_id) return std::nullopt;
    auto first = it->second.names.find(name);
    if (!first) return false;
    if (*first == name) return true;
    return std::nullopt;  // another case comes first; the name itself may be there too
}

ListingScope::ListingScope() {
    if (g_scopes++ == 0) {
        if (g_kept == 0) drop_scoped();
        ++g_scope_id;
    }
}

ListingScope::~ListingScope() {
    if (--g_scopes == 0 && g_kept == 0) drop_scoped();
}

KeptListings::KeptListings() {
    ++g_kept;
}

KeptListings::~KeptListings() {
    if (--g_kept == 0 && g_scopes == 0) drop_scoped();
}

void programs_may_change() {
    drop_scoped();
}

}  // namespace dos::detail
