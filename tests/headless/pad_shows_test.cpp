// Each profile's pad through SDL's own Linux driver, on the SDL 1.2 this runs on: which control
// lights which bullseye, which stick moves the arrows, what the d-pad does, what shows at rest.
// The row observed must be the one docs/pads.md states for this runtime, and the pad's picture
// there must label each marker with the control that lit it. scripts/refresh-pads.sh writes both.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evdev_codes.h"
#include "pad_docs.h"
#include "pad_gallery.h"
#include "pad_observe.h"
#include "testkit.h"

namespace {

// What makes the docs match a run.
std::string RefreshCommand()
{
    return std::string("scripts/refresh-pads.sh ") + BUILD_DIR;
}

void ObserveProfile(const std::string& stem, ObservedProfile& pad)
{
    std::string error;
    ASSERT_TRUE(ObserveProfile(PADS_DIR, stem, pad, error)) << error;
}

class PadShows : public ::testing::TestWithParam<std::string> {};

TEST_P(PadShows, AsTheDocsSay)
{
    const std::string stem = GetParam();
    ObservedProfile run;
    ObserveProfile(stem, run);
    if (HasFatalFailure())
        return;
    const PadProfile& profile = run.profile;
    const PadLabels& labels = run.labels;
    const Observation& seen = run.seen;
    const std::string pad = labels.title + " (`" + stem + "`)";

    // Both drivers number buttons by code from BTN_JOYSTICK up, then the codes below it; axes by
    // code with the hats left out.
    for (const auto& [code, button] : seen.buttonOfKey)
        EXPECT_EQ(PadButtonCode(profile, button), code) << EvdevCodeName(EV_KEY, code) << " became button " << button;
    for (int n = 0; PadAxisCode(profile, n) >= 0; ++n) {
        const int code = PadAxisCode(profile, n);
        const std::string expectMax = n == 0 ? "right arrow" : n == 1 ? "down arrow" : "no arrow";
        const std::string expectMin = n == 0 ? "left arrow" : n == 1 ? "up arrow" : "no arrow";
        EXPECT_EQ(seen.arrowsAtMax.at(code), expectMax) << EvdevCodeName(EV_ABS, code) << " at its maximum";
        EXPECT_EQ(seen.arrowsAtMin.at(code), expectMin) << EvdevCodeName(EV_ABS, code) << " at its minimum";
    }

    std::string doc;
    ASSERT_TRUE(ReadFile(std::string(SOURCE_DIR) + "/docs/pads.md", doc));
    std::vector<PadRow> rows;
    std::string error;
    ASSERT_TRUE(PadTableRows(doc, rows, error)) << "docs/pads.md: " << error;
    const std::string cells = Describe(seen.row);
    const std::string observed = "| " + pad + " | " + RuntimeColumn() + " | " + cells + " |";
    const PadRow* stated = nullptr;
    for (const std::string& column : RuntimeColumns()) {
        for (const PadRow& row : rows)
            if (stated == nullptr && row.pad == pad && row.column == column)
                stated = &row;
    }
    if (stated == nullptr)
        ADD_FAILURE() << "docs/pads.md has no row for " << stem << " on " << RuntimeColumn() << "; observed:\n"
                      << observed << "\nwrite the rows: " << RefreshCommand();
    else
        EXPECT_EQ(stated->cells, cells) << "docs/pads.md states: " << stated->cells
                                        << "\nobserved:            " << observed
                                        << "\nwrite the rows: " << RefreshCommand();
}

// ---- The pictures ----

// The lines of `a` that `b` lacks.
std::string LinesNotIn(const std::string& a, const std::string& b)
{
    const std::vector<std::string> theirs = Lines(b);
    const std::set<std::string> other(theirs.begin(), theirs.end());
    std::string missing;
    for (const std::string& line : Lines(a))
        if (other.count(line) == 0)
            missing += "  " + line + "\n";
    return missing.empty() ? "  (nothing else)\n" : missing;
}

// docs/pads/<stem>.png against the picture drawn here from the run, in the build tree: the same
// labels in its note and the same size (its pixels follow the installed fonts, so they are not
// compared). The other library's labels are taken from the committed note, which that library's
// own runs check.
class PadPicture : public ::testing::TestWithParam<std::string> {};

TEST_P(PadPicture, AsTheDocsShow)
{
    const std::string stem = GetParam();
    ObservedProfile run;
    ObserveProfile(stem, run);
    if (HasFatalFailure())
        return;
    const PadLabels& labels = run.labels;
    const Observation& seen = run.seen;
    std::string error;

    const std::string committedPath = "docs/pads/" + stem + ".png";
    GalleryFile committed;
    std::string committedError;
    const bool haveCommitted = ReadGalleryFile(std::string(SOURCE_DIR) + "/" + committedPath, committed,
                                               committedError);
    GalleryNote note;
    if (!haveCommitted || !ParseGalleryNote(committed.note, note, committedError))
        note = {};
    note.stem = stem;
    note.title = labels.title;
    note.runtimes[RuntimeColumn()] = LitBy(seen, labels);

    RgbaPicture window;
    ASSERT_TRUE(ComposeExpectedView(EveryMarkOn(), window)) << "no expected picture from " << PictureDataDir();
    const std::filesystem::path folder = std::filesystem::path(BUILD_DIR) / "pad-pictures";
    std::filesystem::create_directories(folder);
    const std::string built = (folder / (stem + ".png")).string();
    ASSERT_TRUE(WriteGalleryPicture(built, window, note, error)) << error;
    GalleryFile drawn;
    ASSERT_TRUE(ReadGalleryFile(built, drawn, error)) << error;

    if (haveCommitted && committed.note == drawn.note && committed.width == drawn.width &&
        committed.height == drawn.height)
        return;
    std::ostringstream why;
    if (!haveCommitted)
        why << committedError << "\n";
    else if (committed.width != drawn.width || committed.height != drawn.height)
        why << committedPath << " is " << committed.width << " x " << committed.height << ", drawn here " << drawn.width
            << " x " << drawn.height << "\n";
    else
        why << committedPath << " says\n"
            << LinesNotIn(committed.note, drawn.note) << "where the run shows\n"
            << LinesNotIn(drawn.note, committed.note);
    ADD_FAILURE() << why.str() << "the picture drawn from this run: " << built
                  << "\ndraw the pictures: " << RefreshCommand();
}

// docs/pads.md shows every pad's picture.
TEST_P(PadPicture, InTheGallery)
{
    std::string doc;
    ASSERT_TRUE(ReadFile(std::string(SOURCE_DIR) + "/docs/pads.md", doc));
    EXPECT_NE(doc.find("](pads/" + GetParam() + ".png)"), std::string::npos)
        << "docs/pads.md does not show pads/" << GetParam() << ".png; write its gallery: " << RefreshCommand();
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Profiles, PadShows, ::testing::ValuesIn(ProfileStems(PADS_DIR)), TestName);
INSTANTIATE_TEST_SUITE_P(Profiles, PadPicture, ::testing::ValuesIn(ProfileStems(PADS_DIR)), TestName);

}  // namespace
