// The demo's tour of a pad names what each control lights. Held against docs/pads.md's table,
// whose rows the PadShows tests observe in the running program: each bullseye's control and the
// stick of the arrows, on sdl12-compat (the demo's library).
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/input.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "testkit_files.h"
#include "vpad_profile.h"
#include "vpad_tour.h"

namespace {

const char* const PLACES[6] = {"bottom", "right", "left", "top", "left shoulder", "right shoulder"};

// The cells of the pad's sdl12-compat row in "Common pads": title, library, name line, counts,
// bullseyes, arrows, d-pad, at rest.
std::vector<std::string> DocCells(const std::string& doc, const std::string& pad)
{
    std::istringstream in(doc);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| " + pad + " | sdl12-compat |", 0) != 0)
            continue;
        std::vector<std::string> cells;
        std::size_t at = 2;
        for (std::size_t bar; (bar = line.find(" | ", at)) != std::string::npos; at = bar + 3)
            cells.push_back(line.substr(at, bar - at));
        cells.push_back(line.substr(at, line.size() - at - 2));
        return cells;
    }
    return {};
}

// The control a step names, before ": " and any " (ABS_..)" or " at its ...".
std::string ControlOf(const std::string& said)
{
    std::string control = said.substr(0, said.find(": "));
    for (const char* tail : {" at its", " ("})
        if (const std::size_t at = control.find(tail); at != std::string::npos)
            control.resize(at);
    return control;
}

TEST(PadTour, NamesWhatTheTableSaysEachControlLights)
{
    const std::string doc = ReadFile(std::string(SOURCE_DIR) + "/docs/pads.md");
    ASSERT_FALSE(doc.empty());
    DIR* dir = opendir(PADS_DIR);
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> stems;
    while (const dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".ini") == 0)
            stems.push_back(file.substr(0, file.size() - 4));
    }
    closedir(dir);
    int toured = 0;
    for (const std::string& stem : stems) {
        PadProfile profile;
        PadLabels labels;
        std::string error;
        ASSERT_TRUE(LoadPadProfile(PADS_DIR, stem, profile, error)) << error;
        ASSERT_TRUE(ParsePadLabels(ReadFile(std::string(PADS_DIR) + "/" + stem + ".ini"), labels, error)) << error;
        if (labels.title.empty())
            continue;
        const std::vector<std::string> cells = DocCells(doc, labels.title + " (`" + stem + "`)");
        ASSERT_EQ(cells.size(), 8U) << stem << ": no sdl12-compat row in docs/pads.md";
        ++toured;
        const std::vector<TourStep> steps = PadTour(profile, labels, true);
        std::vector<std::string> said;
        for (const TourStep& step : steps)
            said.push_back(step.said);
        std::istringstream bullseyes(cells[4]);
        int n = 0;
        for (std::string label; std::getline(bullseyes >> std::ws, label, ','); ++n) {
            const std::string expected = label + ": bullseye " + std::to_string(n) + ", " + PLACES[n];
            EXPECT_NE(std::find(said.begin(), said.end(), expected), said.end()) << stem << ": " << expected;
        }
        EXPECT_EQ(n, 6) << stem;
        std::string across;
        std::string upDown;
        for (const std::string& line : said) {
            if (line.size() > 11 && line.compare(line.size() - 11, 11, "right arrow") == 0)
                across = ControlOf(line);
            if (line.size() > 10 && line.compare(line.size() - 10, 10, "down arrow") == 0)
                upDown = ControlOf(line);
        }
        EXPECT_EQ(across == upDown ? across : "across " + across + ", up and down " + upDown, cells[5]) << stem;
    }
    EXPECT_GE(toured, 16);
}

TEST(PadTour, TellsAControlThatLightsNothing)
{
    PadProfile profile;
    std::string error;
    ASSERT_TRUE(LoadPadProfile(PADS_DIR, "xbox-series", profile, error)) << error;
    // The Share key, KEY_RECORD, lies below BTN_MISC: numbered last, and only by sdl12-compat.
    EXPECT_EQ(KeyShows(profile, KEY_RECORD), "button 11, lights nothing (on classic SDL 1.2 no button: nothing)");
    EXPECT_EQ(KeyShows(profile, BTN_THUMBR), "button 10, lights nothing");
    EXPECT_EQ(AxisShows(profile, ABS_RX, true), "lights nothing");
    EXPECT_EQ(AxisShows(profile, ABS_HAT0X, false), "lights nothing (a hat)");

    // Played once, each step named as it begins, then a quit; looped, no quit.
    PadLabels labels;
    const std::string once = TourScenario("xbox-series", PadTour(profile, labels, true), false);
    EXPECT_EQ(once.rfind("profile xbox-series\nat 30 sync BTN_SOUTH: bullseye 0, bottom\nat 30 evkey 0 304 1\n", 0), 0U)
        << once;
    EXPECT_NE(once.find(" quit\n"), std::string::npos);
    const std::string looped = TourScenario("xbox-series", PadTour(profile, labels, true), true);
    EXPECT_EQ(looped.find(" quit\n"), std::string::npos);
    EXPECT_NE(looped.find("\nloop "), std::string::npos);
}

}  // namespace
