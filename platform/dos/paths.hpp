// Internals shared by the resolver and the drive table of platform/dos. Not an
// interface for the rest of the suite: use platform/dos/dos.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/names.hpp"

namespace dos::detail {

inline bool is_sep(char c) {
    return c == '/' || c == '\\';
}

// The non-empty parts of a path between separators of either kind.
std::vector<std::string> split_components(std::string_view path);

// base + "/" + name, without doubling a separator ("" + name = name).
std::string join_host(const std::string& base, const std::string& name);

// The entry of host directory `dir` ("" = the current directory) that `name`
// names: the exact name when it exists, else the first entry in sorted order
// that equals it without regard to case. Nothing when there is none.
// `checked` (when given) is set when no exact entry is there and a kept
// listing of `dir`, found current by this very call, gave the answer.
std::optional<std::string> match_entry(const std::string& dir, const std::string& name,
                                       bool creating = false, bool* checked = nullptr);

// A directory's listing is kept once its time stamps are this much older
// than the reading (listing.cpp).
constexpr long kListingSettledNs = 200'000'000;

// The first entry of host directory `dir` ("" = the current directory), in
// sorted order, that equals `name` without regard to case (listing.cpp).
// `creating`: a name is about to be created there. `checked` as for
// match_entry: the listing that answered is kept and current.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& name,
                                              bool creating, bool* checked = nullptr);
// Around a change this process makes in the directory of host_path: before
// it, the kept listing is checked; after creating host_path, it is added.
void before_change(const std::string& host_path);
void after_created(const std::string& host_path);
// After this process created or removed host_path, a name no lookup asks
// for (a temporary file of the writer): a kept listing stays current.
void after_hidden_change(const std::string& host_path);
// After removing host_path: its directory is read again at the next lookup.
void forget_listing(const std::string& host_path);

// Within a ListingScope, whether `name` is in host directory `dir` exactly,
// as a listing read during the scope says (not checked against the directory
// again); nothing when there is no such listing or it cannot tell.
std::optional<bool> present_in_scope(const std::string& dir, const std::string& name);

// While one lives, every directory listed for a case-insensitive lookup is
// kept, however recently it changed, and such listings go when it ends: the
// lookups of one command (its program and its words) read a directory at
// most once, and no reading outlives the command, since a program it starts
// may change the directory within its time stamps' granularity.
class ListingScope {
  public:
    ListingScope();
    ~ListingScope();
    ListingScope(const ListingScope&) = delete;
    ListingScope& operator=(const ListingScope&) = delete;
};

// While one lives (around the lines an interpreter runs), a listing read
// for a command outlives it, so that the next commands, which change the
// directory only through this process and so keep it current, check it
// against the directory's time stamps instead of reading it again. Such
// listings go when a program is about to start (programs_may_change) and
// when the last KeptListings ends.
class KeptListings {
  public:
    KeptListings();
    ~KeptListings();
    KeptListings(const KeptListings&) = delete;
    KeptListings& operator=(const KeptListings&) = delete;
};

// A program is about to run: it may change any directory within its time
// stamps' granularity, so no listing kept only for the interpreter's lines
// stays.
void programs_may_change();

// The host's current directory, or "" when it cannot be known.
std::string host_cwd();

// A mapped drive: its host root (absolute, normalized) and its current
// directory as entry names below the root.
struct DriveDir {
    std::string root;
    std::vector<std::string> dir;
};

// The drive's root and current directory, brought up to date with the host's
// current directory when it is the current drive; valid until the drive
// table is next asked or changed. Nothing when not mapped.
const DriveDir* drive_dir(char letter);
// The current drive (upper case), or 0, brought up to date likewise.
char current_letter();

// What a path names once resolved.
struct Resolved {
    bool ready = true;             // false: the path names a drive that is not mapped
    bool null_device = false;      // the path names NUL
    char drive = 0;                // drive letter the path lies on, or 0 for host paths
    std::vector<std::string> dir;  // with a drive: entry names below its root
    std::string host;              // the host path ("" when not ready)
    // The last part was looked up in a kept listing of the directory that
    // `host` lies in, found current during this resolution: before a change
    // there it need not be checked again.
    bool listing_checked = false;
    // ... and neither the name nor the listing holds the last part.
    bool absent = false;
};

// The one resolver. `creating`: a new last part named through a DOS-form path
// is upper-cased.
Resolved resolve_full(std::string_view path, bool creating);

// Whether what a resolution names exists (dos::exists without resolving again).
bool exists(const Resolved& r);

}  // namespace dos::detail
