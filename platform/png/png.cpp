// libpng loaded at run time, on the first call that needs it, so that a
// program that reads and writes no PNG (TEXIN on a BMP, a viewer without
// screenshots) starts without it and zlib. The rest of the suite calls libpng
// as usual: each function it calls is defined here with png.h's own
// signature and forwards to the library's; without the library the
// functions that make a structure give nullptr, which callers treat as a
// failure, and nothing else can be reached.
#include <dlfcn.h>
#include <png.h>

#include <cstdlib>
#include <mutex>

namespace {

constexpr const char* kLibrary = "libpng16.so.16";

struct Table {
#define BRELK_PNG(type, name, params, args, without) decltype(&::name) name = nullptr;
#include "platform/png/functions.inc"
#undef BRELK_PNG
    decltype(&::png_error) png_error = nullptr;
    decltype(&::png_longjmp) png_longjmp = nullptr;
};

Table g_table;
std::once_flag g_once;

const Table& table() {
    std::call_once(g_once, [] {
        void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
#define BRELK_PNG(type, name, params, args, without) \
    g_table.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));
#include "platform/png/functions.inc"
#undef BRELK_PNG
        g_table.png_error = reinterpret_cast<decltype(&::png_error)>(::dlsym(library, "png_error"));
        g_table.png_longjmp =
            reinterpret_cast<decltype(&::png_longjmp)>(::dlsym(library, "png_longjmp"));
    });
    return g_table;
}

}  // namespace

extern "C" {

#define BRELK_PNG(type, name, params, args, without)    \
    type name params {                                  \
        if (const auto f = table().name) return f args; \
        return without;                                 \
    }
#include "platform/png/functions.inc"
#undef BRELK_PNG

// They never return; they are reached only through a structure the library made.
void png_error(png_const_structrp png_ptr, png_const_charp error_message) {
    if (const auto f = table().png_error) f(png_ptr, error_message);
    std::abort();
}
void png_longjmp(png_const_structrp png_ptr, int val) {
    if (const auto f = table().png_longjmp) f(png_ptr, val);
    std::abort();
}

}  // extern "C"
