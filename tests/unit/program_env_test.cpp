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

// The tests' and scripts' one list of the settings the program fills in (program_env.sh) against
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

}  // namespace
