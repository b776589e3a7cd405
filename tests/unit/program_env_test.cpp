#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "process_start.h"
#include "program_env.h"
#include "testkit.h"

// POSIX has the program declare it; unistd.h does only under _GNU_SOURCE.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace {

std::set<std::string> EnvironmentNames()
{
    std::set<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        names.insert(text.substr(0, text.find('=')));
    }
    return names;
}

// The tests' and scripts' one list of the settings the program fills in (tests/support/checks.sh) against
// the program itself: started with nothing set, on an X11 desktop that asks for a scale, it sets
// exactly those.
TEST(ProgramEnv, TheListNamesEverySettingTheProgramFillsIn)
{
    if (OnClassicSdl())
        GTEST_SKIP() << "classic SDL 1.2 can't scale, so the program sets no scale there";
    for (const char* name : PROGRAM_FILLS)
        unsetenv(name);
    for (const char* name : PROGRAM_READS)
        unsetenv(name);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":0", 1);
    setenv("GDK_SCALE", "2", 1);
    ASSERT_EQ(EnvironmentNames().count("GDK_SCALE"), 1U);
    EXPECT_NE(std::set<std::string>(std::begin(PROGRAM_READS), std::end(PROGRAM_READS)).count("GDK_SCALE"), 0U);
    // So that the session bus address, not an SDL setting, is left as it is.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    const std::set<std::string> before = EnvironmentNames();
    SetSdlDefaults();
    std::set<std::string> added;
    for (const std::string& name : EnvironmentNames())
        if (before.count(name) == 0)
            added.insert(name);
    EXPECT_EQ(added, std::set<std::string>(std::begin(PROGRAM_FILLS), std::end(PROGRAM_FILLS)));
}

// The GL library kept out only while the user chose no renderer but software: one who asks for
// another renderer (or SDL's own, by an empty value) or for acceleration gets GL, and their own
// library wins.
TEST(ProgramEnv, GlLibraryIsLeftToAUserWhoChoseARenderer)
{
    struct Case {
        const char* name;
        const char* value;
        bool glKeptOut;
    };
    const Case cases[] = {
        {nullptr, nullptr, true},
        {"SDL_RENDER_DRIVER", "software", true},
        {"SDL_FRAMEBUFFER_ACCELERATION", "0", true},
        {"SDL_RENDER_DRIVER", "opengl", false},
        {"SDL_RENDER_DRIVER", "", false},
        {"SDL_FRAMEBUFFER_ACCELERATION", "1", false},
        {"SDL_OPENGL_LIBRARY", "/opt/gl/libGL.so.1", false},
    };
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    for (const Case& c : cases) {
        for (const char* name : PROGRAM_FILLS)
            unsetenv(name);
        if (c.name != nullptr)
            setenv(c.name, c.value, 1);
        SetSdlDefaults();
        const char* library = std::getenv("SDL_OPENGL_LIBRARY");
        const std::string label = c.name == nullptr ? "nothing set" : std::string(c.name) + "=" + c.value;
        if (c.glKeptOut) {
            ASSERT_NE(library, nullptr) << label;
            EXPECT_NE(access(library, F_OK), 0) << label << ": " << library << " exists";
        } else if (c.name != nullptr && std::string(c.name) == "SDL_OPENGL_LIBRARY") {
            EXPECT_STREQ(library, c.value) << label;
        } else {
            EXPECT_EQ(library, nullptr) << label;
        }
    }
}

}  // namespace
