#pragma once

#include <string>
#include <vector>

#include "pad_gallery.h"

// docs/pads.md's pad table and picture gallery, made from runs of every pad profile on each SDL
// 1.2 library: what one library's run saw, as the text the measuring run leaves, and the page's
// two marked parts written anew from those runs, the prose around them kept as it is.

// The marks around the page's generated parts, each on a line of its own.
constexpr char PAD_ROWS_BEGIN[] = "<!-- pad rows: made by scripts/refresh-pads.sh from the pad profiles -->";
constexpr char PAD_ROWS_END[] = "<!-- end of pad rows -->";
constexpr char PAD_GALLERY_BEGIN[] = "<!-- pad gallery: made by scripts/refresh-pads.sh from the pad profiles -->";
constexpr char PAD_GALLERY_END[] = "<!-- end of pad gallery -->";

// The page's plain sdl12-compat rows are what Debian 12's SDL2 shows. A run on another SDL2
// writes a row of its own ("sdl12-compat, SDL2 2.32") where it shows something else.
constexpr char PLAIN_ROWS_SDL2[] = "2.26";

struct PadRun {
    std::string stem;
    std::string title;
    std::string cells;     // the row from the name line on, as the page writes it
    MarkerLabels markers;  // what lit each marker
};

// One library's run of every pad: its name as the pictures' notes give it ("sdl12-compat",
// "classic SDL 1.2"), the SDL2 under sdl12-compat as "2.26" (empty on classic SDL 1.2), the pads.
struct LibraryRun {
    std::string library;
    std::string sdl2;
    std::vector<PadRun> pads;
};

std::string LibraryRunText(const LibraryRun& run);
bool ParseLibraryRun(const std::string& text, LibraryRun& run, std::string& error);

// A row of the page's pad table: "| <pad> | <column> | <cells> |".
struct PadRow {
    std::string pad;     // "<title> (`<stem>`)"
    std::string column;  // "sdl12-compat", "sdl12-compat, SDL2 2.32", "classic SDL 1.2"
    std::string cells;
};

std::string PadRowName(const std::string& title, const std::string& stem);

// The rows between the pad-row marks, in the page's order; false with why when the marks are
// missing or out of order.
bool PadTableRows(const std::string& doc, std::vector<PadRow>& rows, std::string& error);

// The page with its pad rows and gallery written from the runs. Each run's rows replace its
// column's; a run on an SDL2 other than PLAIN_ROWS_SDL2 writes its own column's row only where it
// differs from the plain one, and drops it where it no longer does; other columns' rows are kept.
// Pads keep their place in the table, new ones go last; a pad no run has loses its rows. The
// gallery shows every pad, in stem order. The runs must have the same pads.
bool RewritePadDocs(const std::string& doc, const std::vector<LibraryRun>& runs, std::string& page, std::string& error);
