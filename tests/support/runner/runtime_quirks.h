#pragma once

#include <string>

#include "testkit.h"

// Every outcome that depends on which SDL 1.2 the program runs on, one row each in
// runtime_quirk_rows.h: each quirk, which library shows it, and why. Tests and scenarios ask for a
// quirk by what it is, never for a library by name. A quirk that came with a later sdl12-compat
// release is keyed on the version this process loaded, one of SDL3's on the chain it loaded.

enum class Quirk {
#define QUIRK(id, name, shownBy, x11Only, compatFrom, what) id,
#include "runtime_quirk_rows.h"
#undef QUIRK
};

bool HasQuirk(Quirk quirk, SdlRuntime runtime, bool onX11);
// On the library this process, and so the program it starts, runs on, under the dummy driver.
bool HasQuirk(Quirk quirk);
// The quirk of that name; false when there is none.
bool FindQuirk(const std::string& name, Quirk& quirk);
