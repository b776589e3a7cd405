#pragma once

// The image-set functions are part of the executable's dynamic interface, under
// their plain C names; everything else stays hidden (see -fvisibility=hidden).
#if defined(_WIN32) || defined(__CYGWIN__)
#define PADWATCH_EXPORT extern "C" __declspec(dllexport)
#else
#define PADWATCH_EXPORT extern "C" __attribute__((visibility("default")))
#endif
