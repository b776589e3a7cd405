#pragma once

// The definition an interposer hides: the next one in the load order.
#include <dlfcn.h>

template <typename Function> Function NextSymbol(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A function of a library loaded before this one (another preload's), by the global lookup.
template <typename Function> Function LoadedSymbol(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// NextSymbol, else `library`'s own: sdl12-compat loads SDL2, and with it Xlib, outside the global
// scope, where RTLD_NEXT does not look; and a library nothing references may be left out of the
// link (RTLD_NOW without RTLD_NOLOAD loads it).
template <typename Function>
Function NextSymbolIn(const char* name, const char* library, int openFlags = RTLD_NOW | RTLD_NOLOAD)
{
    if (const auto next = NextSymbol<Function>(name))
        return next;
    void* handle = dlopen(library, openFlags);
    return handle != nullptr ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}
