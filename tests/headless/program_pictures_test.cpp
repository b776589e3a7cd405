// The real program over broken and unusual pictures in its working folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include "observed.h"
#include "png_variants.h"
#include "program_helpers.h"
#include "scenario_run.h"

namespace {

constexpr const char* PAD_NAME = "Picture Test Pad";
const std::string ONE_PAD = std::string("pad 2 6 0 0 ") + PAD_NAME + "\n";

// ---- pictures that can't be read: the line, status 1, nothing else ----

struct BrokenCase {
    const char* name;
    int picture;  // index into imageFiles
    Breakage breakage;
};

constexpr BrokenCase BROKEN_CASES[] = {
    {"pad picture an empty file", 0, Breakage::Empty},
    {"bullseye a truncated PNG", 2, Breakage::Truncated},
    {"arrow sheet random bytes", 1, Breakage::RandomBytes},
    {"pad picture a directory", 0, Breakage::Directory},
    // Nothing writes into the FIFO: opening it for reading must not wait for a writer.
    {"pad picture a FIFO", 0, Breakage::Fifo},
    // A valid PNG whose rows SDL_image 1.2 would address past 2 GiB (a crash under sdl12-compat).
    {"pad picture a 16383 x 43692 PNG (2.1 MB)", 0, Breakage::HugeStatedSize},
    {"arrow sheet a 4097 x 1 PNG, one past the size bound", 1, Breakage::WideStatedSize},
    // Only PNG is read: SDL_image's other decoders have no size bound (this GIF crashed the program).
    {"pad picture a 16384 x 1 GIF (35 bytes)", 0, Breakage::WideGif},
    {"bullseye a 1 x 1 BMP", 2, Breakage::Bmp},
};

// Writes at `path` what stands in the picture's place.
bool Break(const std::string& picture, const std::string& path, Breakage breakage)
{
    const std::string bytes = ReadFile(PictureDataDir() + "/" + picture);
    return !bytes.empty() && WriteBroken(path, bytes, breakage);
}

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadablePicture : public testing::TestWithParam<BrokenCase> {};

TEST_P(UnreadablePicture, EndsWithTheLineAndStatusOne)
{
    const BrokenCase& c = GetParam();
    ScratchDir scratch;
    const std::string broken = scratch.path + "/broken";
    ASSERT_TRUE(Break(imageFiles[c.picture], broken, c.breakage));

    Scenario scenario;
    scenario.name = "unreadable-picture";
    scenario.padScript = {std::string("pad 2 6 0 0 ") + PAD_NAME, "at 1 quit"};
    scenario.replaced = {{imageFiles[c.picture], broken}};
    // libpng's own lines vary with the breakage; the end is checked below.
    scenario.checkEnd = false;
    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    const RunResult& result = outcome.result;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    // The pictures before the bad one are freed, then SDL shuts down.
    std::vector<std::string> freed;
    for (int i = 0; i < c.picture; ++i)
        freed.push_back("free " + std::to_string(i));
    freed.emplace_back("quit");
    EXPECT_EQ(ResourceCalls(result.trace), freed);
    // In the sanitizer build a leak at exit would change the status.
    EXPECT_EQ(result.exitStatus, 1) << Summary(result) << "\n" << result.err;
    // libpng writes its own reason first for a corrupt file; every other line is the program's.
    const std::vector<std::string> lines = Lines(result.err);
    std::string library;
    std::vector<std::string> own;
    for (const std::string& line : lines) {
        if (line.rfind("libpng ", 0) == 0)
            library += (library.empty() ? "" : "; ") + line;
        else
            own.push_back(line);
    }
    EXPECT_EQ(own, std::vector<std::string>{"Can't load image set!"}) << result.err;
    EXPECT_FALSE(result.err.empty() || result.err.back() != '\n');
    EXPECT_EQ(result.out, "");
    PrintObserved("pictures (whole program)", c.name,
                  Summary(result) + ", \"Can't load image set!\"" +
                      (library.empty() ? " only" : " after libpng's own \"" + library + "\""));
}

INSTANTIATE_TEST_SUITE_P(ProgramPictures, UnreadablePicture, testing::ValuesIn(BROKEN_CASES),
                         CaseParamName<BrokenCase>);

// ---- pictures that can be read: the run goes on, marks clipped ----

struct Picture {
    int width;
    int height;
    PngKind kind;
};

struct ReadableCase {
    const char* name;
    Picture pad, arrows, bullseye;
};

constexpr Picture PAD = {293, 196, PngKind::Rgb8};
constexpr Picture ARROWS = {48, 48, PngKind::Rgb8};
constexpr Picture BULLSEYE = {24, 24, PngKind::Rgb8};

constexpr ReadableCase READABLE_CASES[] = {
    {"1 x 1 pad picture", {1, 1, PngKind::Rgb8}, ARROWS, BULLSEYE},
    {"4000 x 4000 bullseye", PAD, ARROWS, {4000, 4000, PngKind::Rgb8}},
    {"palette PNGs", {293, 196, PngKind::Palette8}, {48, 48, PngKind::Palette8}, {24, 24, PngKind::Palette8}},
    {"grey PNGs", {293, 196, PngKind::Grey8}, {48, 48, PngKind::Grey8}, {24, 24, PngKind::Grey8}},
    {"16-bit PNGs", {293, 196, PngKind::Rgb16}, {48, 48, PngKind::Grey16}, {24, 24, PngKind::Rgba16}},
    {"alpha PNGs", {293, 196, PngKind::Rgba8}, {48, 48, PngKind::GreyAlpha8}, {24, 24, PngKind::Rgba8}},
    {"tiny arrow sheet and bullseye (1 x 1)", PAD, {1, 1, PngKind::Rgb8}, {1, 1, PngKind::Rgb8}},
};

constexpr Rgb PAD_FILL = {30, 60, 120};
constexpr Rgb MARK_FILL = {240, 200, 0};

bool IsGrey(PngKind kind)
{
    return kind == PngKind::Grey8 || kind == PngKind::Grey16 || kind == PngKind::GreyAlpha8;
}

// The colour a picture of this kind shows in its body (away from its keyed corner).
Rgb BodyColour(const Picture& picture, Rgb fill)
{
    return IsGrey(picture.kind) ? Rgb{fill.g, fill.g, fill.g} : fill;
}

std::string CheckPixel(const RgbaPicture& image, int x, int y, Rgb want, const char* what)
{
    if (x >= image.width || y >= image.height)
        return std::string(what) + ": outside the snap; ";
    const Rgb got = ColourAt(image, x, y);
    if (got == want)
        return "";
    return std::string(what) + " at (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(got.r) +
           "," + std::to_string(got.g) + "," + std::to_string(got.b) + "; ";
}

void PrintTo(const ReadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadablePictures : public testing::TestWithParam<ReadableCase> {};

TEST_P(ReadablePictures, OfAnyKindAndSizeRunToTheEnd)
{
    const ReadableCase& c = GetParam();
    ScratchDir scratch;
    Scenario run;
    run.name = "readable-pictures";
    const Picture pictures[IMAGE_COUNT] = {c.pad, c.arrows, c.bullseye};
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        const Picture& p = pictures[i];
        const std::string file = scratch.path + "/" + imageFiles[i];
        ASSERT_TRUE(WriteFile(file, EncodeKindPng(p.kind, p.width, p.height, i == 0 ? PAD_FILL : MARK_FILL)));
        run.replaced.emplace_back(imageFiles[i], file);
    }

    // Every mark on at once, taken at frame 3, then all off again.
    std::string scenario = ONE_PAD;
    std::string expected = CountLine(1) + OpenedLines(0, PAD_NAME, 2, 6, 0);
    for (int b = 0; b < 6; ++b) {
        scenario += "at 2 button 0 " + std::to_string(b) + " 1\n";
        expected += ButtonLine(0, b, true);
    }
    scenario += "at 2 axis 0 0 -32768\nat 2 axis 0 1 32767\n";
    for (int b = 0; b < 6; ++b) {
        scenario += "at 5 button 0 " + std::to_string(b) + " 0\n";
        expected += ButtonLine(0, b, false);
    }
    scenario += "at 5 axis 0 0 0\nat 5 axis 0 1 0\nat 7 quit\n";
    run.padScript = Lines(scenario);
    run.transcript = Lines(expected);
    run.timeoutSeconds = 60;
    // The pictures are this case's own, so the shot is judged here, not against data/'s.
    run.timedLooks = {{3, "", false}};
    const ScenarioOutcome outcome = RunScenario(run, ScenarioDriver::Dummy);
    EXPECT_EQ(FailureText(outcome), "");
    const RunResult& result = outcome.result;
    ASSERT_EQ(outcome.timedLooks.size(), 1U);
    const RgbaPicture& snap = outcome.timedLooks[0];
    EXPECT_EQ(snap.width, 293);
    EXPECT_EQ(snap.height, 196);
    // Box centres: the down arrow at (69, 57), button 0's bullseye at (223, 63). A mark smaller than
    // its box draws nothing there (a 1 x 1 mark is only its keyed corner), so the pad shows.
    const bool padFull = c.pad.width >= 293 && c.pad.height >= 196;
    std::string wrong;
    std::string seen;
    const struct {
        Picture mark;
        int x, y;
        const char* what;
    } centres[] = {{c.arrows, 69, 57, "down arrow"}, {c.bullseye, 223, 63, "bullseye"}};
    for (const auto& centre : centres) {
        if (centre.mark.width >= 24 && centre.mark.height >= 24) {
            wrong += CheckPixel(snap, centre.x, centre.y, BodyColour(centre.mark, MARK_FILL), centre.what);
            seen += std::string(", ") + centre.what + " drawn";
        } else if (padFull) {
            wrong += CheckPixel(snap, centre.x, centre.y, BodyColour(c.pad, PAD_FILL), centre.what);
            seen += std::string(", ") + centre.what + " smaller than its box: pad shows at its centre";
        }
    }
    EXPECT_EQ(wrong, "");
    PrintObserved("pictures (whole program)", c.name,
                  Summary(result) + ", every report line as expected, window " + std::to_string(snap.width) + " x " +
                      std::to_string(snap.height) + seen);
}

INSTANTIATE_TEST_SUITE_P(ProgramPictures, ReadablePictures, testing::ValuesIn(READABLE_CASES),
                         CaseParamName<ReadableCase>);

}  // namespace
