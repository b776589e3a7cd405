// The executable's dynamic symbol table: the two image-set functions under their
// plain names, and nothing else of the program's own.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testkit.h"

namespace {

// Start-up and layout symbols that the toolchain and the C library put there.
const std::set<std::string> TOOLCHAIN_SYMBOLS = {
    "_IO_stdin_used", "__bss_start", "__data_start", "data_start", "_edata", "_end",
    "_start", "_init", "_fini", "__dso_handle", "__libc_csu_init", "__libc_csu_fini",
};

// Hooks and flags of the sanitizer runtimes, present in sanitizer builds.
bool IsSanitizerName(const std::string& name)
{
    for (const char* prefix : {"__asan_", "__lsan_", "__ubsan_", "__sanitizer_"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(Exports, OnlyTheImageSetFunctionsUndecorated)
{
    const std::string command = "nm -D --defined-only '" + PadwatchExecutable() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        listing.append(chunk, got);
    ASSERT_EQ(pclose(pipe), 0) << command;

    std::set<std::string> functions;
    std::set<std::string> others;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string address, type, name;
        words >> address >> type >> name;
        if (name.empty() || name.find('@') != std::string::npos || TOOLCHAIN_SYMBOLS.count(name) != 0 ||
            IsSanitizerName(name))
            continue;   // versioned names belong to the libraries (copy relocations)
        (type == "T" ? functions : others).insert(name);
    }
    EXPECT_EQ(functions, (std::set<std::string>{"FreeImageSet", "LoadImageSet"})) << listing;
    EXPECT_TRUE(others.empty()) << listing;
}

}  // namespace
