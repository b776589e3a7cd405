// The executable's dynamic symbol table: the two image-set functions under their
// plain names, and nothing else of the program's own.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testkit.h"

namespace {

std::string CommandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, got);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

// The third column of nm's lines: the symbol names.
std::set<std::string> SymbolNames(const std::string& listing)
{
    std::set<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string address, type, name;
        if (words >> address >> type >> name)
            names.insert(name);
    }
    return names;
}

// Sanitizer and C library runtimes export names of their own; only the names the
// program's own objects define are checked.
TEST(Exports, OnlyTheImageSetFunctionsUndecorated)
{
    const std::string exportedListing = CommandOutput("nm -D --defined-only '" + PadwatchExecutable() + "'");
    const std::set<std::string> exported = SymbolNames(exportedListing);
    const std::set<std::string> own =
        SymbolNames(CommandOutput("nm --defined-only --extern-only " PADWATCH_OWN_OBJECTS " 2>/dev/null"));
    ASSERT_TRUE(own.count("LoadImageSet") != 0 && own.count("main") != 0) << "no object listing";

    std::set<std::string> ownExported;
    for (const std::string& name : exported)
        if (own.count(name) != 0)
            ownExported.insert(name);
    EXPECT_EQ(ownExported, (std::set<std::string>{"FreeImageSet", "LoadImageSet"})) << exportedListing;
}

}  // namespace
