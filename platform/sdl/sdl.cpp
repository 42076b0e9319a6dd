// SDL2 loaded at run time, on the first call that needs it, so that a
// program that never opens a window or a sound device starts without SDL and
// the fifty libraries it brings. The rest of the suite calls SDL as usual:
// each function it calls is defined here with SDL.h's own signature and
// forwards to the library's, or gives SDL's own failure value when the
// library cannot be loaded (SDL_GetError then tells why).
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

struct Table {
#define BRELK_SDL_LOAD(type, name, params, args, without) decltype(&::name) name = nullptr;
#define BRELK_SDL_QUERY BRELK_SDL_LOAD
#include "platform/sdl/functions.inc"
#undef BRELK_SDL_LOAD
#undef BRELK_SDL_QUERY
};

Table g_table;
std::atomic<bool> g_loaded{false};
std::once_flag g_once;
char g_error[512] = "";

void load() {
    std::call_once(g_once, [] {
        void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = ::dlerror();
            std::snprintf(g_error, sizeof g_error, "cannot load SDL2: %s", why ? why : kLibrary);
            return;
        }
#define BRELK_SDL_LOAD(type, name, params, args, without) \
    g_table.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));
#define BRELK_SDL_QUERY BRELK_SDL_LOAD
#include "platform/sdl/functions.inc"
#undef BRELK_SDL_LOAD
#undef BRELK_SDL_QUERY
        g_loaded.store(true, std::memory_order_release);
    });
}

const char* brelk_sdl_load_error() {
    return g_error;
}

}  // namespace

extern "C" {

#define BRELK_SDL_LOAD(type, name, params, args, without) \
    type name params {                                    \
        load();                                           \
        if (g_table.name) return g_table.name args;       \
        return without;                                   \
    }
#define BRELK_SDL_QUERY(type, name, params, args, without)                                      \
    type name params {                                                                          \
        if (g_loaded.load(std::memory_order_acquire) && g_table.name) return g_table.name args; \
        return without;                                                                         \
    }
#include "platform/sdl/functions.inc"
#undef BRELK_SDL_LOAD
#undef BRELK_SDL_QUERY

}  // extern "C"
