// ISA-L's inflater loaded at run time, on the first call that needs it, so
// that a program that reads no true-colour PNG (TEXIN on a BMP, its usage
// line) starts without it. The suite calls the two functions as
// igzip_lib.h declares them; each is defined here and forwards to the
// library's. Without the library nothing is inflated: isal_inflate reports
// an invalid state, and the caller reads the picture another way.
#include <dlfcn.h>
#include <isa-l/igzip_lib.h>

#include <mutex>

namespace {

constexpr const char* kLibrary = "libisal.so.2";

struct Table {
    decltype(&::isal_inflate_init) inflate_init = nullptr;
    decltype(&::isal_inflate) inflate = nullptr;
};

const Table& table() {
    static Table t;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        auto init =
            reinterpret_cast<decltype(&::isal_inflate_init)>(::dlsym(library, "isal_inflate_init"));
        auto inflate =
            reinterpret_cast<decltype(&::isal_inflate)>(::dlsym(library, "isal_inflate"));
        // Both or neither.
        if (init != nullptr && inflate != nullptr) t = {init, inflate};
    });
    return t;
}

}  // namespace

extern "C" {

void isal_inflate_init(struct inflate_state* state) {
    if (const auto f = table().inflate_init) f(state);
}

int isal_inflate(struct inflate_state* state) {
    if (const auto f = table().inflate) return f(state);
    return ISAL_INVALID_STATE;
}

}  // extern "C"
