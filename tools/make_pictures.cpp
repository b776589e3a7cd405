// Draws the program's three pictures: make_pictures <out-dir> [--preview <dir>]
// The preview folder gets 3x enlargements and the pad with every marker drawn on it.
#include <cstdio>
#include <cstring>
#include <string>

#include "image_set.h"
#include "pictures.h"

namespace {

constexpr int PREVIEW_SCALE = 3;

// Each source pixel becomes a factor x factor block: at factor 3, target columns 0 to 2 all divide
// down to source column 0.
Canvas Enlarge(const Canvas& canvas, int factor)
{
    Canvas big = MakeCanvas(canvas.width * factor, canvas.height * factor, Colour{});
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            big.pixels[static_cast<std::size_t>(y) * big.width + x] =
                canvas.pixels[static_cast<std::size_t>(y / factor) * canvas.width + x / factor];
    return big;
}

// Comparing doubles exactly works because PaintCell leaves outside pixels at the untouched
// KEY_MAGENTA fill and never blends towards it.
bool IsKey(Colour c)
{
    return c.r == 255 && c.g == 0 && c.b == 255;
}

// Copies a keyed source area onto the target at (left, top), clipped to the target.
void Overlay(Canvas& target, const Canvas& source, int srcX, int srcY, int left, int top)
{
    for (int y = 0; y < MARKER_CELL; ++y)
        for (int x = 0; x < MARKER_CELL; ++x) {
            const int tx = left + x;
            const int ty = top + y;
            // Buttons 4 and 5 sit at y 7, so their cells start at row 7 - 12 = -5 and the first
            // five rows must be dropped.
            if (tx < 0 || ty < 0 || tx >= target.width || ty >= target.height)
                continue;
            // Only the target is clipped, so the source has to hold a full MARKER_CELL square from
            // (srcX, srcY).
            const Colour c = source.pixels[static_cast<std::size_t>(srcY + y) * source.width + srcX + x];
            if (!IsKey(c))
                target.pixels[static_cast<std::size_t>(ty) * target.width + tx] = c;
        }
}

Canvas Composite(const Canvas& pad, const Canvas& arrows, const Canvas& bullseye)
{
    Canvas view = pad;
    // One index picks both cell and spot: dir 1 takes the cell at (24, 0) and puts its corner at
    // (89 - 12, 40 - 12) = (77, 28).
    for (int dir = 0; dir < 4; ++dir)
        Overlay(view, arrows, ARROW_CELL_X[dir], ARROW_CELL_Y[dir], ARROW_SPOT_X[dir] - MARKER_CELL_HALF,
                ARROW_SPOT_Y[dir] - MARKER_CELL_HALF);
    for (int button = 0; button < 6; ++button)
        Overlay(view, bullseye, 0, 0, BUTTON_SPOT_X[button] - MARKER_CELL_HALF,
                BUTTON_SPOT_Y[button] - MARKER_CELL_HALF);
    return view;
}

// The folder must already exist, since fopen creates only the file. Alpha is left out by default,
// so keyed areas are stored as plain magenta.
bool Write(const std::string& dir, const char* name, const Canvas& canvas)
{
    const std::string path = dir + "/" + name;
    if (WritePng(path, ToPicture(canvas)))
        return true;
    std::fprintf(stderr, "make_pictures: can't write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // The count is tested first, so argv[2] is read only when it is there.
    const bool preview = argc == 4 && std::strcmp(argv[2], "--preview") == 0;
    if (argc != 2 && !preview) {
        std::fprintf(stderr, "usage: make_pictures <out-dir> [--preview <dir>]\n");
        return 2;
    }
    const Canvas pad = DrawPadPicture();
    const Canvas arrows = DrawArrowSheet();
    const Canvas bullseye = DrawBullseye();
    // The chain stops at the first failure, leaving later pictures unwritten and the previews
    // skipped.
    bool ok = Write(argv[1], imageFiles[IMAGE_PAD], pad) && Write(argv[1], imageFiles[IMAGE_ARROWS], arrows) &&
              Write(argv[1], imageFiles[IMAGE_BULLSEYE], bullseye);
    if (ok && preview) {
        const Canvas view = Composite(pad, arrows, bullseye);
        ok = Write(argv[3], "pad-3x.png", Enlarge(pad, PREVIEW_SCALE)) &&
             Write(argv[3], "arrowed-8x.png", Enlarge(arrows, 8)) &&
             Write(argv[3], "bullseye-8x.png", Enlarge(bullseye, 8)) && Write(argv[3], "composite.png", view) &&
             Write(argv[3], "composite-3x.png", Enlarge(view, PREVIEW_SCALE));
    }
    return ok ? 0 : 1;
}
