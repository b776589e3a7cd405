// docs/pads.md's generated parts written from the runs of both libraries: what changes, what is
// kept, and the pages and runs refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pad_docs.h"

namespace {

// Goes into the input pages and the expected ones alike, so a whole-page comparison covers the
// header too. The tests' rows have four cells and don't fill its eight columns.
const std::string HEAD =
    "| pad | SDL 1.2 | name line | axes, buttons, balls | bullseyes 0 to 5 | arrows | d-pad | at rest |\n"
    "|---|---|---|---|---|---|---|---|\n";

// Each row passed in must end with its own newline: the one added here then makes the blank line
// before the end mark. With no rows, the header alone stands between the marks.
std::string Rows(const std::string& rows)
{
    return std::string(PAD_ROWS_BEGIN) + "\n\n" + HEAD + rows + "\n" + PAD_ROWS_END + "\n";
}

// The argument is whole table lines of two cells, not single cells; an odd number of pictures
// leaves the last cell empty.
std::string Gallery(const std::string& cells)
{
    return std::string(PAD_GALLERY_BEGIN) + "\n\n| | |\n|---|---|\n" + cells + "\n" + PAD_GALLERY_END + "\n";
}

// The prose around the two marked parts shows up any change outside them, and its bar checks that
// only lines between the marks are read as rows.
std::string Page(const std::string& rows, const std::string& gallery)
{
    return "# Pads\n\nProse | with a bar.\n\n" + Rows(rows) + "\nMore prose.\n\n" + Gallery(gallery) + "\nThe end.\n";
}

// An empty sdl2 goes with the classic library. A pad's cells are one string, bars included, that
// follows the library column in its row.
LibraryRun RunOf(const std::string& library, const std::string& sdl2, const std::vector<PadRun>& pads)
{
    return {library, sdl2, pads};
}

TEST(PadDocs, WritesTheMarkedPartsOnly)
{
    // The SDL2 2.32 row has no run below, so its cells must stay while its title follows the
    // profile.
    const std::string doc = Page("| Pad B (`b`) | sdl12-compat | `\"B\"` | 1 |\n"
                                 "| Pad B (`b`) | sdl12-compat, SDL2 2.32 | `\"B two\"` | 1 |\n"
                                 "| Pad B (`b`) | classic SDL 1.2 | `\"B\"` | 1 |\n"
                                 "| Gone (`gone`) | sdl12-compat | `\"G\"` | 9 |\n"
                                 "| Pad A (`a`) | sdl12-compat | `\"A\"` | 2 |\n",
                                 "| ![Gone](pads/gone.png) | |\n");
    // b's title changed, its classic row too; a's classic row is new; c is a new pad; gone has no
    // profile any more.
    const std::vector<LibraryRun> runs = {
        RunOf("sdl12-compat", "2.26",
              {{"a", "Pad A", "`\"A\"` | 2", {}},
               {"b", "Pad Bee", "`\"B\"` | 1", {}},
               {"c", "Pad C", "`\"C\\|D\"` | 3", {}}}),
        RunOf("classic SDL 1.2", "",
              {{"a", "Pad A", "`\"A \"` | 2", {}},
               {"b", "Pad Bee", "`\"B\"` | 2", {}},
               {"c", "Pad C", "`\"C\"` | 3", {}}}),
    };
    std::string written;
    std::string error;
    ASSERT_TRUE(RewritePadDocs(doc, runs, written, error)) << error;
    // Pads keep the page's order, b before a, and the new pad c comes last; the gallery instead
    // shows a, b, c. The bar in c's name stays escaped, or it would split the cell.
    EXPECT_EQ(written, Page("| Pad Bee (`b`) | sdl12-compat | `\"B\"` | 1 |\n"
                            "| Pad Bee (`b`) | sdl12-compat, SDL2 2.32 | `\"B two\"` | 1 |\n"
                            "| Pad Bee (`b`) | classic SDL 1.2 | `\"B\"` | 2 |\n"
                            "| Pad A (`a`) | sdl12-compat | `\"A\"` | 2 |\n"
                            "| Pad A (`a`) | classic SDL 1.2 | `\"A \"` | 2 |\n"
                            "| Pad C (`c`) | sdl12-compat | `\"C\\|D\"` | 3 |\n"
                            "| Pad C (`c`) | classic SDL 1.2 | `\"C\"` | 3 |\n",
                            "| ![Pad A](pads/a.png) | ![Pad Bee](pads/b.png) |\n| ![Pad C](pads/c.png) | |\n"));

    // Writing the same runs into the result must change nothing, so neither the row order nor the
    // gallery may drift from one rewrite to the next.
    std::string rewritten;
    ASSERT_TRUE(RewritePadDocs(written, runs, rewritten, error)) << error;
    EXPECT_EQ(rewritten, written);
}

// A run on an SDL2 whose rows are not the plain ones writes a row of its own only where it differs.
TEST(PadDocs, RowsOfAnotherSdl2)
{
    struct Case {
        const char* what;
        std::string rows;
        std::string expected;
    };
    // The plain row names no SDL2 version; the run below is on 2.32, so its cells are compared
    // with this row's: P2 against P differs and needs a row of its own.
    const std::string plain = "| Pad (`p`) | sdl12-compat | `\"P\"` | 1 |\n";
    const std::string classic = "| Pad (`p`) | classic SDL 1.2 | `\"P\"` | 1 |\n";
    const std::string own = "| Pad (`p`) | sdl12-compat, SDL2 2.32 | `\"P2\"` | 1 |\n";
    const std::string stale = "| Pad (`p`) | sdl12-compat, SDL2 2.32 | `\"P1\"` | 1 |\n";
    const Case cases[] = {
        {"differs: its row after the plain one", plain + classic, plain + own + classic},
        {"differs from its old row: replaced", plain + stale + classic, plain + own + classic},
        {"no plain row: its own alone, the classic row kept", classic, classic + own},
    };
    // The only run passed in, so the classic rows must survive without a classic run.
    const LibraryRun run = RunOf("sdl12-compat", "2.32", {{"p", "Pad", "`\"P2\"` | 1", {}}});
    for (const Case& c : cases) {
        std::string page;
        std::string error;
        ASSERT_TRUE(RewritePadDocs(Page(c.rows, ""), {run}, page, error)) << c.what << ": " << error;
        EXPECT_EQ(page, Page(c.expected, "| ![Pad](pads/p.png) | |\n")) << c.what;
    }
    // The same as the plain row: its own row goes.
    std::string page;
    std::string error;
    // The cells now equal the plain row's, so the old 2.32 row with P1 is dropped, not updated.
    const LibraryRun same = RunOf("sdl12-compat", "2.32", {{"p", "Pad", "`\"P\"` | 1", {}}});
    ASSERT_TRUE(RewritePadDocs(Page(plain + stale + classic, ""), {same}, page, error)) << error;
    EXPECT_EQ(page, Page(plain + classic, "| ![Pad](pads/p.png) | |\n"));
}

TEST(PadDocs, RefusesWhatItCannotWrite)
{
    const LibraryRun compat = RunOf("sdl12-compat", "2.26", {{"p", "Pad", "`\"P\"` | 1", {}}});
    const LibraryRun otherPads = RunOf("classic SDL 1.2", "", {{"q", "Q", "`\"Q\"` | 1", {}}});
    const std::string rows = Rows("");
    const std::string gallery = Gallery("");
    // The error is a fragment to be found in the message; for the mark cases it is the mark
    // itself.
    struct Case {
        const char* what;
        std::string doc;
        std::vector<LibraryRun> runs;
        const char* error;
    };
    // Each case breaks one thing and leaves the rest valid, so the message can be tied to it. With
    // the marks swapped both are present, yet the end mark is the one reported; a mark counts only
    // on a line of its own.
    const Case cases[] = {
        {"no rows' begin mark", "text\n" + gallery, {compat}, PAD_ROWS_BEGIN},
        {"rows' end mark before the begin",
         std::string(PAD_ROWS_END) + "\n" + PAD_ROWS_BEGIN + "\n" + gallery,
         {compat},
         PAD_ROWS_END},
        {"a mark inside a line",
         "see " + std::string(PAD_ROWS_BEGIN) + "\n" + PAD_ROWS_END + "\n" + gallery,
         {compat},
         PAD_ROWS_BEGIN},
        {"no gallery", rows, {compat}, PAD_GALLERY_BEGIN},
        {"a row that isn't one", Page("| Pad (`p`) | sdl12-compat\n", ""), {compat}, "reads as no pad"},
        {"runs of other pads", Page("", ""), {compat, otherPads}, "other pads"},
        {"no run", Page("", ""), {}, "no run"},
    };
    for (const Case& c : cases) {
        std::string page;
        std::string error;
        EXPECT_FALSE(RewritePadDocs(c.doc, c.runs, page, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(PadDocs, ARunReadsBackAsWritten)
{
    // The comma in the title, the escaped bar and the commas in the cells must not be taken for
    // separators when the text is read back.
    LibraryRun run = RunOf("sdl12-compat", "2.26", {{"p", "Pad, wired", "`\"P\\|Q\"` | 1, 2, 0", {}}});
    // Two boxes are filled and those between left empty, so a marker read back into the wrong box
    // fails the comparison.
    run.pads[0].markers.box[0] = "left stick";
    run.pads[0].markers.box[9] = "R1 / R2";
    LibraryRun read;
    std::string error;
    ASSERT_TRUE(ParseLibraryRun(LibraryRunText(run), read, error)) << error;
    EXPECT_EQ(LibraryRunText(read), LibraryRunText(run));
    // Compared apart from the text: a marker that the writer dropped would be missing from both
    // texts, and they would still match.
    EXPECT_EQ(read.pads.at(0).markers, run.pads[0].markers);

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"pad p\ntitle P\ncells c\n", "no library line"},
        {"library sdl12-compat\ntitle P\n", "line 2"},
        {"library sdl12-compat\npad p\ntitle P\ncells c\nmarker bullseye 7: X\n", "line 5"},
        {"library sdl12-compat\npad p\ncells c\n", "pad p has no title"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(ParseLibraryRun(b.text, read, error)) << b.text;
        EXPECT_NE(error.find(b.error), std::string::npos) << b.text << ": " << error;
    }
}

}  // namespace
