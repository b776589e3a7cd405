// The demo's pad files played once, headless, through the build tree's launcher started in a folder
// without the pictures, as scripts/demo.sh and docs/pads.md play them: what the report says.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "image_set.h"
#include "scenario_run.h"

namespace {

// The looping pattern as one pass that quits at its period, as scripts/demo.sh records it; false
// when the file can't be read or has no period.
bool PlayedOnce(const std::string& file, Scenario& run)
{
    std::string text;
    if (!ReadFile(std::string(DEMO_DIR) + "/" + file, text))
        return false;
    std::istringstream lines(text);
    std::string period;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("loop ", 0) == 0)
            period = line.substr(5);
        else
            run.padScript.push_back(line);
    }
    if (period.empty())
        return false;
    run.padScript.push_back("at " + period + " quit");
    return true;
}

// The run the demo makes: its pads, the launcher, a working folder it has to leave.
ScenarioOutcome PlayDemo(const std::string& file)
{
    Scenario run;
    run.name = file;
    if (!PlayedOnce(file, run)) {
        ScenarioOutcome none;
        none.failures.push_back("demo/" + file + " can't be read, or has no loop period");
        return none;
    }
    run.executable = LAUNCHER;
    for (int slot = 0; slot < IMAGE_COUNT; ++slot)
        run.leftOut.emplace_back(imageFiles[slot]);
    run.setEnv = {"VPAD_DELAY_MS=1", "SDL_AUDIODRIVER=dummy"};
    run.timeoutSeconds = 60;
    run.checkEnd = false;
    return RunScenario(run, ScenarioDriver::Dummy);
}

void ExpectCleanEnd(const ScenarioOutcome& outcome)
{
    EXPECT_TRUE(outcome.failures.empty()) << FailureText(outcome);
    EXPECT_FALSE(outcome.result.timedOut);
    EXPECT_EQ(outcome.result.signal, 0);
    EXPECT_EQ(outcome.result.exitStatus, 0) << outcome.result.err;
}

std::string Presses(int stick, int first, int last)
{
    std::string lines;
    for (int button = first; button <= last; ++button)
        lines += ButtonLine(stick, button, true) + ButtonLine(stick, button, false);
    return lines;
}

}  // namespace

// Pad A presses each of its six buttons, key 1 switches to pad B, which holds two, and key 0
// switches back: the whole report.
TEST(demo, pattern_through_launcher)
{
    const ScenarioOutcome outcome = PlayDemo("pattern.txt");
    ExpectCleanEnd(outcome);
    const std::string padA = OpenedLines(0, "Demo Pad A", 2, 6, 0);
    const std::string expected = CountLine(2) + padA + Presses(0, 0, 5) + OpenedLines(1, "Demo Pad B", 2, 6, 0) +
                                 ButtonLine(1, 1, true) + ButtonLine(1, 4, true) + ButtonLine(1, 1, false) +
                                 ButtonLine(1, 4, false) + padA;
    EXPECT_EQ(FirstDifference(expected, outcome.result.err), "") << outcome.result.err;
}

// The pad docs/pads.md has you try: one joystick, opened, whose face and shoulder buttons light
// bullseyes 0 to 5 in turn.
TEST(demo, try_pad)
{
    const ScenarioOutcome outcome = PlayDemo("pad.txt");
    ExpectCleanEnd(outcome);
    const std::vector<std::string> lines = Lines(outcome.result.err);
    ASSERT_GE(lines.size(), 2U) << outcome.result.err;
    EXPECT_EQ(lines[0] + "\n" + lines[1] + "\n", CountLine(1) + "Opened Joystick 0\n") << outcome.result.err;
    std::string presses;
    for (const std::string& line : lines)
        if (line.rfind("STICK", 0) == 0)
            presses += line + "\n";
    EXPECT_EQ(FirstDifference(Presses(0, 0, 5), presses), "") << outcome.result.err;
}
