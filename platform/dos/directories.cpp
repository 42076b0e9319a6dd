// Making a directory for the converters' outputs, through the resolver.
#include <sys/stat.h>

#include "platform/dos/dos.hpp"
#include "platform/dos/paths.hpp"

namespace dos {

bool make_directory(std::string_view path) {
    if (is_directory(path)) return true;
    const std::string host = resolve_new(path);
    if (host.empty()) return false;
    detail::before_change(host);
    if (::mkdir(host.c_str(), 0777) != 0) return false;
    detail::after_created(host);
    return true;
}

}  // namespace dos
