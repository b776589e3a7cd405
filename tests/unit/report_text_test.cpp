// How the report, and the launcher, write text that comes from a device or the command line.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report_text.h"
#include "read_to_end.h"

namespace {

std::string Escaped(const std::string& text, std::size_t size = 256)
{
    std::string out(size, '?');
    EscapeReportText(text.c_str(), out.data(), size);
    // The text ends at the NUL EscapeReportText writes.
    const std::size_t end = out.find('\0');
    if (end != std::string::npos)
        out.resize(end);
    return out;
}

struct EscapeCase {
    std::string what;
    std::string text;
    std::string shown;
};

// The fixture's notation: \xHH is the byte HH, \\ a backslash.
std::string Decoded(const std::string& field)
{
    std::string bytes;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
            bytes += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return bytes;
}

std::vector<EscapeCase> EscapeCases()
{
    std::vector<EscapeCase> cases;
    std::ifstream file(ESCAPE_CASES);
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        EscapeCase c;
        std::string text;
        std::string shown;
        std::getline(fields, c.what, '\t');
        std::getline(fields, text, '\t');
        std::getline(fields, shown, '\t');
        c.text = Decoded(text);
        c.shown = Decoded(shown);
        cases.push_back(c);
    }
    return cases;
}

// The launcher's shown() as the launcher holds it, run by sh on `text`.
std::string LauncherShown(const std::string& text)
{
    std::ifstream launcher(LAUNCHER_SOURCE);
    std::string function;
    bool inside = false;
    for (std::string line; std::getline(launcher, line);) {
        inside = inside || line == "shown() {";
        if (inside)
            function += line + "\n";
        if (inside && line == "}")
            break;
    }
    if (function.empty())
        return "(no shown() in the launcher)";
    const std::string script = function + "shown \"$1\"\n";
    int out[2];
    if (pipe(out) != 0)
        return "(no pipe)";
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl("/bin/sh", "sh", "-c", script.c_str(), "sh", text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string shown = ReadToEnd(out[0]);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(sh failed)";
    return shown;
}

TEST(ReportText, DeviceTextCantDriveATerminal)
{
    const std::vector<EscapeCase> cases = EscapeCases();
    ASSERT_FALSE(cases.empty()) << ESCAPE_CASES;
    for (const EscapeCase& c : cases)
        EXPECT_EQ(Escaped(c.text), c.shown) << c.what;
}

// One rule: the launcher, which must work where the program can't run, keeps its own in awk.
TEST(ReportText, TheLauncherShowsTextAsTheProgramDoes)
{
    const std::vector<EscapeCase> cases = EscapeCases();
    ASSERT_FALSE(cases.empty()) << ESCAPE_CASES;
    for (const EscapeCase& c : cases)
        EXPECT_EQ(LauncherShown(c.text), c.shown) << c.what;
}

TEST(ReportText, ShortBufferStopsBeforeAnEscapeThatWouldNotFit)
{
    EXPECT_EQ(Escaped("ab\x1b"
                      "cd",
                      5),
              "ab");  // "\x1b" needs four bytes, three are left
    EXPECT_EQ(Escaped("ab\x1b"
                      "cd",
                      7),
              "ab\\x1b");
    EXPECT_EQ(Escaped("\xc3\xa9\xc3\xa9", 4), "\xc3\xa9");  // a character is never split
    EXPECT_EQ(Escaped("anything", 1), "");
}

}  // namespace
