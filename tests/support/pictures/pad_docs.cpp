/*
 * Turns measured pad runs into text and back, and rewrites the table and gallery of a
 * documentation page from them. LibraryRunText and ParseLibraryRun are the two ends of a
 * line-based format in which a pad line opens a record and the lines after it fill that record.
 * RewritePadDocs finds both marked parts, reads the old table through PadTableRows, merges the
 * runs into it by pad stem and column, and puts the new text between the marks. Failures are
 * reported by a false return with the reason in the error string.
 */
#include "pad_docs.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace {

constexpr char TABLE_HEAD[] =
    "| pad | SDL 1.2 | name line | axes, buttons, balls | bullseyes 0 to 5 | arrows | d-pad | at rest |\n"
    "|---|---|---|---|---|---|---|---|\n";
constexpr char GALLERY_HEAD[] = "| | |\n|---|---|\n";

// Where the line that is exactly `line` starts, from `from` on; npos when there is none.
std::size_t FindLine(const std::string& doc, const std::string& line, std::size_t from = 0)
{
    // A match inside a longer line is passed over: it must start the text or follow a newline, and
    // end at a newline or the end of the text.
    for (std::size_t at = doc.find(line, from); at != std::string::npos; at = doc.find(line, at + 1)) {
        const std::size_t after = at + line.size();
        if ((at == 0 || doc[at - 1] == '\n') && (after == doc.size() || doc[after] == '\n'))
            return at;
    }
    return std::string::npos;
}

// The text between the begin mark's line and the end mark's: [from, to).
bool FindPart(const std::string& doc, const char* begin, const char* end, std::size_t& from, std::size_t& to,
              std::string& error)
{
    const std::size_t open = FindLine(doc, begin);
    // The end mark is looked for from the begin mark on, so an end mark standing earlier on the
    // page counts as missing.
    const std::size_t close = open == std::string::npos ? open : FindLine(doc, end, open);
    if (open == std::string::npos || close == std::string::npos) {
        error = std::string("the page lacks the line ") + (open == std::string::npos ? begin : end) +
                (open == std::string::npos ? "" : " after " + std::string(begin));
        return false;
    }
    // The extra 1 steps over the newline after the begin mark. The part therefore starts on the
    // next line and keeps the newline before the end mark.
    from = open + std::string(begin).size() + 1;
    to = close;
    return true;
}

// The stem of "<title> (`<stem>`)"; empty when the pad isn't written so.
std::string StemOf(const std::string& pad)
{
    // The last opening is taken, so a title may hold parentheses of its own. For "Pad (`abc`)" the
    // opening is at 3 and the size is 11, so the stem starts at 6 and is 11 - 3 - 5 = 3 long. The
    // size check keeps the closing two characters from overlapping the opening three.
    const std::size_t open = pad.rfind(" (`");
    if (open == std::string::npos || pad.size() < open + 5 || pad.compare(pad.size() - 2, 2, "`)") != 0)
        return "";
    return pad.substr(open + 3, pad.size() - open - 5);
}

using Columns = std::vector<std::pair<std::string, std::string>>;  // column -> cells, in the page's order

Columns::iterator FindColumn(Columns& columns, const std::string& column)
{
    return std::find_if(columns.begin(), columns.end(), [&](const auto& entry) { return entry.first == column; });
}

// A new column goes after the last of its library's (its plain row and rows for an SDL2), else last.
void SetColumn(Columns& columns, const std::string& library, const std::string& column, const std::string& cells)
{
    const auto found = FindColumn(columns, column);
    if (found != columns.end()) {
        found->second = cells;
        return;
    }
    // The library name is matched as a prefix, so "sdl12-compat" also finds "sdl12-compat, SDL2
    // 2.32", and the last match decides the place.
    auto at = columns.end();
    for (auto entry = columns.begin(); entry != columns.end(); ++entry)
        if (entry->first.rfind(library, 0) == 0)
            at = entry + 1;
    columns.insert(at, {column, cells});
}

bool WritesPlainRows(const LibraryRun& run)
{
    return run.sdl2.empty() || run.sdl2 == PLAIN_ROWS_SDL2;
}

}  // namespace

std::string LibraryRunText(const LibraryRun& run)
{
    // The order matters to ParseLibraryRun: title, cells and marker lines belong to the latest pad
    // line before them. An unlit marker is written as "-".
    std::string text = "library " + run.library + "\n";
    if (!run.sdl2.empty())
        text += "sdl2 " + run.sdl2 + "\n";
    for (const PadRun& pad : run.pads) {
        text += "pad " + pad.stem + "\ntitle " + pad.title + "\ncells " + pad.cells + "\n";
        for (int box = 0; box < MARKER_BOXES; ++box)
            text += "marker " + MarkerName(box) + ": " + (pad.markers.box[box].empty() ? "-" : pad.markers.box[box]) +
                    "\n";
    }
    return text;
}

bool ParseLibraryRun(const std::string& text, LibraryRun& run, std::string& error)
{
    run = {};
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        // Taken afresh for each line, because adding a pad can move the vector's elements.
        PadRun* pad = run.pads.empty() ? nullptr : &run.pads.back();
        // A key with no value is refused, and so is a blank line. Without a space, substr takes
        // the whole line as the key.
        bool read = !value.empty();
        if (key == "library") {
            run.library = value;
        } else if (key == "sdl2") {
            run.sdl2 = value;
        } else if (key == "pad") {
            run.pads.push_back({value, "", "", {}});
        } else if (pad != nullptr && key == "title") {
            pad->title = value;
        } else if (pad != nullptr && key == "cells") {
            pad->cells = value;
        } else if (pad != nullptr && key == "marker") {
            // A marker line counts as read just when the text before the first ": " is a known
            // marker name; the label after it may contain further colons.
            const std::size_t colon = value.find(": ");
            read = false;
            for (int box = 0; box < MARKER_BOXES && colon != std::string::npos; ++box) {
                if (value.compare(0, colon, MarkerName(box)) == 0) {
                    const std::string label = value.substr(colon + 2);
                    pad->markers.box[box] = label == "-" ? "" : label;
                    read = true;
                }
            }
        } else {
            read = false;
        }
        if (!read) {
            error = "line " + std::to_string(number) + " reads as nothing a run says: " + line;
            return false;
        }
    }
    if (run.library.empty()) {
        error = "no library line";
        return false;
    }
    // Checked after the last line, since a pad's title and cells arrive on lines of their own. On
    // failure the run keeps what was read so far.
    for (const PadRun& pad : run.pads) {
        if (pad.title.empty() || pad.cells.empty()) {
            error = "pad " + pad.stem + " has no " + (pad.title.empty() ? "title" : "cells");
            return false;
        }
    }
    return true;
}

std::string PadRowName(const std::string& title, const std::string& stem)
{
    return title + " (`" + stem + "`)";
}

bool PadTableRows(const std::string& doc, std::vector<PadRow>& rows, std::string& error)
{
    rows.clear();
    std::size_t from = 0;
    std::size_t to = 0;
    if (!FindPart(doc, PAD_ROWS_BEGIN, PAD_ROWS_END, from, to, error))
        return false;
    std::istringstream in(doc.substr(from, to - from));
    // The column heading looks like a row, so it is skipped by comparison; the "|---" line and
    // blank lines fail the "| " test.
    const std::string head = std::string(TABLE_HEAD).substr(0, std::string(TABLE_HEAD).find('\n'));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| ", 0) != 0 || line == head)
            continue;
        // Just the first two separators split the line, so the cells keep their inner bars: "| P |
        // lib | x | y |" gives "P", "lib" and "x | y". The length check leaves room for a
        // 3-character separator and the 2-character ending without overlap.
        const std::size_t first = line.find(" | ", 2);
        const std::size_t second = first == std::string::npos ? first : line.find(" | ", first + 3);
        if (second == std::string::npos || line.size() < second + 5 || line.compare(line.size() - 2, 2, " |") != 0) {
            error = "the pad rows' line \"" + line + "\" reads as no pad, column and cells";
            return false;
        }
        rows.push_back({line.substr(2, first - 2), line.substr(first + 3, second - first - 3),
                        line.substr(second + 3, line.size() - second - 5)});
    }
    return true;
}

bool RewritePadDocs(const std::string& doc, const std::vector<LibraryRun>& runs, std::string& page, std::string& error)
{
    std::size_t rowsFrom = 0;
    std::size_t rowsTo = 0;
    std::size_t galleryFrom = 0;
    std::size_t galleryTo = 0;
    std::vector<PadRow> old;
    if (!FindPart(doc, PAD_ROWS_BEGIN, PAD_ROWS_END, rowsFrom, rowsTo, error) ||
        !FindPart(doc, PAD_GALLERY_BEGIN, PAD_GALLERY_END, galleryFrom, galleryTo, error) ||
        !PadTableRows(doc, old, error))
        return false;
    // Two half-open ranges overlap when each starts before the other ends. Replacing one would
    // then spoil the offsets of the other.
    if (rowsFrom < galleryTo && galleryFrom < rowsTo) {
        error = "the pad rows and the gallery overlap";
        return false;
    }
    if (runs.empty()) {
        error = "no run to write from";
        return false;
    }
    // The first run supplies the titles for the whole page; the check below compares stems alone.
    std::map<std::string, std::string> titles;  // stem -> title, in stem order
    for (const PadRun& pad : runs.front().pads)
        titles[pad.stem] = pad.title;
    for (const LibraryRun& run : runs) {
        std::set<std::string> stems;
        for (const PadRun& pad : run.pads)
            stems.insert(pad.stem);
        // Both containers are sorted by stem, so equal sizes and a pairwise comparison prove the
        // same set. The size test comes first because std::equal is given no end for the second
        // range.
        if (stems.size() != titles.size() || !std::equal(stems.begin(), stems.end(), titles.begin(),
                                                         [](const auto& a, const auto& b) { return a == b.first; })) {
            error = "the runs on " + runs.front().library + " and " + run.library + " are of other pads";
            return false;
        }
    }

    // The map sorts by stem, so the page's own pad order is kept separately. A stem enters it
    // once, at its first row, however many columns follow.
    std::vector<std::string> order;
    std::map<std::string, Columns> columns;
    for (const PadRow& row : old) {
        const std::string stem = StemOf(row.pad);
        if (titles.count(stem) == 0)
            continue;
        if (columns.count(stem) == 0)
            order.push_back(stem);
        columns[stem].push_back({row.column, row.cells});
    }
    // Pads the old table lacked are appended in stem order, with no columns yet.
    for (const auto& [stem, title] : titles)
        if (columns.count(stem) == 0) {
            order.push_back(stem);
            columns[stem] = {};
        }
    // The plain rows first: a run on another SDL2 compares its rows with them.
    std::vector<const LibraryRun*> sorted;
    for (const LibraryRun& run : runs)
        sorted.push_back(&run);
    // Stable, so runs of the same kind keep the caller's order, which decides where new columns
    // land.
    std::stable_partition(sorted.begin(), sorted.end(), [](const LibraryRun* run) { return WritesPlainRows(*run); });
    for (const LibraryRun* run : sorted) {
        for (const PadRun& pad : run->pads) {
            Columns& rows = columns[pad.stem];
            if (WritesPlainRows(*run)) {
                SetColumn(rows, run->library, run->library, pad.cells);
                continue;
            }
            const std::string own = run->library + ", SDL2 " + run->sdl2;
            const auto plain = FindColumn(rows, run->library);
            // The plain row may come from this call's runs or from the old page. With equal cells
            // the run's own row is redundant and an old one is erased; with different cells, or no
            // plain row to compare with, the own row is written.
            if (plain != rows.end() && plain->second == pad.cells) {
                const auto stale = FindColumn(rows, own);
                if (stale != rows.end())
                    rows.erase(stale);
            } else {
                SetColumn(rows, run->library, own, pad.cells);
            }
        }
    }

    std::string table = TABLE_HEAD;
    for (const std::string& stem : order)
        for (const auto& [column, cells] : columns[stem])
            table += "| " + PadRowName(titles[stem], stem) + " | " + column + " | " + cells + " |\n";
    std::string gallery = GALLERY_HEAD;
    int cell = 0;
    for (const auto& [stem, title] : titles) {
        // Each picture opens a cell and every second one closes the line. With three pads the
        // third stands alone on its line, and the step after the loop adds an empty cell to
        // complete it.
        gallery += "| ![" + title + "](pads/" + stem + ".png) ";
        if (++cell % 2 == 0)
            gallery += "|\n";
    }
    if (cell % 2 != 0)
        gallery += "| |\n";

    // The later part first, so the earlier one's place holds.
    page = doc;
    const bool rowsFirst = rowsFrom < galleryFrom;
    // The added newlines leave a blank line after the begin mark and before the end mark, which
    // keeps the Markdown table apart from the comment lines. PadTableRows skips those blank lines
    // on the next rewrite.
    page.replace(rowsFirst ? galleryFrom : rowsFrom, (rowsFirst ? galleryTo - galleryFrom : rowsTo - rowsFrom),
                 "\n" + (rowsFirst ? gallery : table) + "\n");
    page.replace(rowsFirst ? rowsFrom : galleryFrom, (rowsFirst ? rowsTo - rowsFrom : galleryTo - galleryFrom),
                 "\n" + (rowsFirst ? table : gallery) + "\n");
    return true;
}
