#pragma once

// The next definition of an interposed SDL 1.2 function (the library's own).
#include <unistd.h>

#include <cstdio>

#include "next_symbol.h"

constexpr int VPAD_FAILURE_STATUS = 99;

template <typename Function> Function VpadNext(const char* name)
{
    const auto symbol = NextSymbol<Function>(name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "vpad: no next %s: %s\n", name, dlerror());
        _exit(VPAD_FAILURE_STATUS);
    }
    return symbol;
}

// name is a function's identifier, pasted as is.
#define VPAD_REAL(name) static const auto real = VpadNext<decltype(&name)>(#name)  // NOLINT(bugprone-macro-parentheses)
