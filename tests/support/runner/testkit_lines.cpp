/*
 * Builds the exact text expected on standard error and compares it with what a run wrote. The
 * builders return whole lines with their line breaks, so results can be joined as they are;
 * FirstDifference uses Lines to turn a mismatch into one message.
 */
#include "testkit.h"

#include <sstream>

std::string CountLine(int count)
{
    return "Joysticks:  " + std::to_string(count) + "\n";
}

std::string OpenedLines(int index, const std::string& name, int axes, int buttons, int balls)
{
    return "Opened Joystick " + std::to_string(index) + "\nName: " + name +
           "\nNumber of Axes: " + std::to_string(axes) + "\nNumber of Buttons: " + std::to_string(buttons) +
           "\nNumber of Balls: " + std::to_string(balls) + "\n";
}

std::string FailureLine(int index)
{
    return "Couldn't open joystick " + std::to_string(index) + "\n";
}

std::string ButtonLine(int stick, int button, bool down)
{
    return "STICK" + std::to_string(stick) + "] Joy Button " + std::to_string(button) + (down ? " down\n" : " up\n");
}

// A line break ends a line rather than starting another: "a\n" gives one line, "\n" one empty line
// and "" none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    // Whole texts are compared first because Lines drops the final line break, so "a" and "a\n"
    // still count as different.
    if (expected == actual)
        return "";
    const std::vector<std::string> want = Lines(expected);
    const std::vector<std::string> got = Lines(actual);
    std::size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i])
        ++i;
    std::ostringstream out;
    out << "expected " << want.size() << " lines, got " << got.size() << "; first difference at line " << i + 1
        << ": expected '" << (i < want.size() ? want[i] : "<end>") << "', got '" << (i < got.size() ? got[i] : "<end>")
        << "'";
    return out.str();
}
