#include "runtime_quirks.h"

#include <cstddef>
#include <iterator>

namespace {

// Which stacks show a quirk: the rows' "shown by".
enum class Shown { Compat, Sdl3, Classic };

struct QuirkEntry {
    Shown shownBy;
    bool x11Only;
    int compatFrom;
    const char* name;
    const char* what;
};

// In the enum's order, from the same rows, so a quirk's row is QUIRKS[quirk].
constexpr QuirkEntry QUIRKS[] = {
#define QUIRK(id, name, shownBy, x11Only, compatFrom, what) {Shown::shownBy, x11Only, compatFrom, name, what},
#include "runtime_quirk_rows.h"
#undef QUIRK
};

constexpr bool SameName(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A scenario's "if <name>:" must pick one quirk, and a version floor only means something for
// sdl12-compat.
constexpr bool RowsAreSound()
{
    for (std::size_t i = 0; i < std::size(QUIRKS); ++i) {
        if (QUIRKS[i].name[0] == '\0' || (QUIRKS[i].compatFrom != 0 && QUIRKS[i].shownBy == Shown::Classic))
            return false;
        for (std::size_t j = i + 1; j < std::size(QUIRKS); ++j)
            if (SameName(QUIRKS[i].name, QUIRKS[j].name))
                return false;
    }
    return true;
}
static_assert(RowsAreSound(), "runtime_quirk_rows.h: a quirk without a name, with a name taken, or with a "
                              "version floor on classic SDL 1.2");

const QuirkEntry& EntryOf(Quirk quirk)
{
    return QUIRKS[static_cast<std::size_t>(quirk)];
}

}  // namespace

bool HasQuirk(Quirk quirk, SdlRuntime runtime, bool onX11)
{
    const QuirkEntry& entry = EntryOf(quirk);
    if (!onX11 && entry.x11Only)
        return false;
    if (entry.shownBy == Shown::Classic)
        return runtime == SdlRuntime::Classic;
    if (runtime != SdlRuntime::Compat || (entry.shownBy == Shown::Sdl3 && !OnSdl3()))
        return false;
    return LoadedSdlPatch() >= entry.compatFrom;
}

bool HasQuirk(Quirk quirk)
{
    return HasQuirk(quirk, CurrentSdlRuntime(), false);
}

bool FindQuirk(const std::string& name, Quirk& quirk)
{
    for (std::size_t i = 0; i < std::size(QUIRKS); ++i) {
        if (name == QUIRKS[i].name) {
            quirk = static_cast<Quirk>(i);
            return true;
        }
    }
    return false;
}
