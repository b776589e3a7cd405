// The executable's dynamic symbol table: the two image-set functions under their
// plain names, and nothing else of the program's own.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit.h"
#include "vpad_words.h"

namespace {

std::string CommandOutput(const std::vector<std::string>& argv)
{
    const ToolResult result = RunTool(argv, EnvironmentWith({}), 60);
    EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.err;
    return result.out;
}

// The third column of nm's lines: the symbol names.
std::set<std::string> SymbolNames(const std::string& listing)
{
    std::set<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string address;
        std::string type;
        std::string name;
        if (words >> address >> type >> name)
            names.insert(name);
    }
    return names;
}

// Sanitizer and C library runtimes export names of their own; only the names the
// program's own objects define are checked.
TEST(Exports, OnlyTheImageSetFunctionsUndecorated)
{
    const std::string exportedListing = CommandOutput({"nm", "-D", "--defined-only", PadwatchExecutable()});
    const std::set<std::string> exported = SymbolNames(exportedListing);
    std::vector<std::string> listOwn = {"nm", "--defined-only", "--extern-only"};
    // Blank-separated, as the build hands them over.
    for (const std::string& object : VpadWords(PADWATCH_OWN_OBJECTS))
        listOwn.push_back(object);
    const std::set<std::string> own = SymbolNames(CommandOutput(listOwn));
    ASSERT_TRUE(own.count("LoadImageSet") != 0 && own.count("main") != 0) << "no object listing";

    std::set<std::string> ownExported;
    for (const std::string& name : exported)
        if (own.count(name) != 0)
            ownExported.insert(name);
    EXPECT_EQ(ownExported, (std::set<std::string>{"FreeImageSet", "LoadImageSet"})) << exportedListing;
}

}  // namespace
