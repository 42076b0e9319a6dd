// The one writer of platform/dos, and the opening of inputs. Internal to
// platform/dos: the rest of the suite reaches it through dos::fopen, dos::open,
// dos::close, std::fclose and dos::discard.
//
// A file that is created or replaced is written to a temporary file of its
// own beside the target, `.NAME.brelk-tmp` or, while other writers hold that,
// `.NAME.brelk-tmp.1` up to `.63`: made without a name (O_TMPFILE) or under a
// private one, locked (flock) and only then given that name, and renamed over
// the target when its handle is closed, the lock held until then. A file of
// such a name that no process holds locked is a leftover of a killed run and
// goes; one a live writer holds is never touched. A link at the target is
// replaced, never followed; a kill or a full disk leaves the old file whole.
// Before the rename, a regular file at the target whose bytes differ is kept
// in the backup (backup.hpp); when it cannot be kept, the commit fails and
// the old file stays. Appends and changes in place follow no link and take
// regular files only; inputs are opened without blocking and taken only when
// they are regular files. The files of a dos::OutputDirectory are made
// without a name (O_TMPFILE) where the file system allows that and linked to
// a new name at the commit, or renamed over an existing one from a temporary
// name as above; a kill leaves nothing of them.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace dos::detail {

// True for a name the writer gives its temporary files (`.NAME.brelk-tmp`,
// with `.N` or a private `.pPID-N` after it): not one of the user's files, so
// listings of the interpreter leave it out.
bool is_temporary_name(std::string_view name);
// The host path of NUL is the null device for the functions below: opened as
// it is, never replaced.

// A new file for `target`, renamed over it at commit; readable whatever
// `read_too` says (the commit compares it with the file it replaces).
// `exclusive`: the commit fails when the target exists.
// Returns the handle of the temporary file, or -1 (errno set).
int open_replacement(const std::string& target, bool read_too, bool exclusive, mode_t mode);
// An existing regular file (or a new one) opened to append, no link followed.
int open_append(const std::string& target, bool read_too, mode_t mode);
// An existing regular file opened in place: `access` is O_RDONLY, O_WRONLY or
// O_RDWR; writing follows no link. `create`: made when missing (exclusively
// when `exclusive`). -1 (errno set) for anything but a regular file.
int open_in_place(const std::string& host, int access, bool create, bool exclusive, mode_t mode);

// True for a handle of open_replacement that has not been committed yet.
bool is_pending(int fd);
// Marks a pending handle whose data are not whole (a failed write): its commit
// drops it instead.
void mark_failed(int fd);
// Closes a handle. A pending one is renamed over its target: 0 when the target
// was replaced, else -1 and the temporary file is gone.
int commit(int fd);
// Closes a handle; a pending one is dropped, leaving the target as it was.
void drop(int fd);

// A stream over a pending handle whose std::fclose commits it. Null (and the
// handle dropped) when no stream can be made.
std::FILE* replacement_stream(int fd, const char* mode);
// Drops a stream of replacement_stream at its close; false for other streams.
bool drop_at_close(std::FILE* f);

}  // namespace dos::detail
