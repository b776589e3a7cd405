/*
 * Prints a test's outcome as one parsable line and turns case names into test names.
 */
#include "observed.h"

#include <cctype>
#include <cstdio>

namespace {

// Replaces one character by one blank, so "a|b" becomes "a b" and can't add a column.
std::string Clean(std::string text)
{
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r' || c == '|')
            c = ' ';
    }
    return text;
}

}  // namespace

void PrintObserved(const std::string& area, const std::string& caseName, const std::string& observed)
{
    const std::string line = "observed: " + Clean(area) + " | " + Clean(caseName) + " | " + Clean(observed) + "\n";
    // One write, so the test's other output can't split the line.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// "RGB, 16-bit!" becomes "RGB_16_bit"; a name without letters or digits becomes empty.
std::string CaseTestName(const std::string& caseName)
{
    std::string name;
    for (const char c : caseName) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}
