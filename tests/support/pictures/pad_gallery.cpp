/*
 * Draws a monitor window as a labelled picture, and reads such a picture's size and note back.
 * WriteGalleryPicture copies the window into a cairo surface, paints it enlarged on a fixed-size
 * canvas, adds a leader and text per marker through DrawLabel, then passes the canvas's rows and
 * the text from GalleryNoteText to WriteRgbPng. ReadGalleryFile fetches that text and
 * ParseGalleryNote turns it back into a GalleryNote. Both directions depend on the same marker
 * names, the same "-" placeholder and the same chunk keyword, so these have to change together.
 */
#include "pad_gallery.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr char NOTE_KEYWORD[] = "Markers";
constexpr char FONT[] = "DejaVu Sans";
constexpr double LABEL_SIZE = 15;
constexpr double TITLE_SIZE = 17;
// The step between a label's baselines. Box 0 starts at y 56 + 44 = 100, so its second line falls
// at 118, above box 3's first at 140.
constexpr double LINE_GAP = 18;
// In canvas pixels, because leaders are drawn after the picture's scaling has been undone.
constexpr double MARKER_RADIUS = MARKER_CELL_HALF * GALLERY_SCALE;

enum class Side { Left, Right, Bottom };

struct Place {
    Side side;
    double x, y;  // the label's anchor: its end towards the marker, on its first baseline
};

// Where each box's label goes, chosen so that no leader crosses another marker: the arrows and
// the left shoulder to the left, the right shoulder and the face buttons to the right, the right
// arrow and the left face button, boxed in by their neighbours, below.
Place LabelPlace(int box)
{
    // Anchors lie just outside the enlarged picture: 12 pixels into a side margin (left is 200 -
    // 12 = 188) or 24 below its bottom edge.
    const double left = GALLERY_LEFT - 12;
    const double right = GALLERY_LEFT + PAD_WIDTH * GALLERY_SCALE + 12;
    const double below = GALLERY_TOP + PAD_HEIGHT * GALLERY_SCALE + 24;
    const auto x = [](int spot) { return GALLERY_LEFT + spot * GALLERY_SCALE; };
    switch (box) {
    case 0:
        return {Side::Left, left, GALLERY_TOP + 44};
    case 1:
        return {Side::Bottom, static_cast<double>(x(ARROW_SPOT_X[1])), below};
    case 2:
        return {Side::Left, left, GALLERY_TOP + 170};
    case 3:
        return {Side::Left, left, GALLERY_TOP + 84};
    case 4:
        return {Side::Right, right, GALLERY_TOP + 160};
    case 5:
        return {Side::Right, right, GALLERY_TOP + 94};
    case 6:
        return {Side::Bottom, static_cast<double>(x(BUTTON_SPOT_X[2])), below};
    case 7:
        return {Side::Right, right, GALLERY_TOP + 44};
    case 8:
        return {Side::Left, left, GALLERY_TOP + 8};
    default:
        return {Side::Right, right, GALLERY_TOP + 2};
    }
}

// The text lines of a box's label: one where the libraries agree, else one per library.
std::vector<std::string> LabelLines(const GalleryNote& note, int box)
{
    std::vector<std::string> lines;
    bool agree = true;
    // Comparing each library with the first is enough to find a disagreement. With no libraries
    // the loop is skipped, begin() is not dereferenced and no lines come back.
    for (const auto& [runtime, labels] : note.runtimes)
        agree = agree && labels.box[box] == note.runtimes.begin()->second.box[box];
    for (const auto& [runtime, labels] : note.runtimes) {
        // "A" in one library and "" in another give two lines, "A (...)" and "nothing (...)", in
        // the map's name order; equal labels give one line without a library.
        const std::string label = labels.box[box].empty() ? "nothing" : labels.box[box];
        lines.push_back(agree ? label : label + " (" + runtime + ")");
        if (agree)
            break;
    }
    return lines;
}

// Measures with the font and size set on cr at that moment, so those come first. The advance also
// counts blanks at the ends, which the ink width would leave out.
double TextWidth(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// A line of text at (x, y), ending at x for a left label, starting there for a right one,
// centred on it below; shrunk to fit the margin it sits in.
void DrawText(cairo_t* cr, const std::string& text, Side side, double x, double y)
{
    const double room = side == Side::Bottom ? 2 * MARKER_CELL * GALLERY_SCALE + 60 : GALLERY_LEFT - 20;
    double size = LABEL_SIZE;
    cairo_set_font_size(cr, size);
    // The width is measured again after each step down from 15. The loop ends at 8 at the lowest,
    // and text still too wide there is drawn at 8.
    while (TextWidth(cr, text) > room && size > 8) {
        size -= 1;
        cairo_set_font_size(cr, size);
    }
    const double width = TextWidth(cr, text);
    const double start = side == Side::Left ? x - width : side == Side::Right ? x : x - width / 2;
    cairo_move_to(cr, start, y);
    cairo_show_text(cr, text.c_str());
}

void DrawLabel(cairo_t* cr, const GalleryNote& note, int box)
{
    const Place place = LabelPlace(box);
    const MarkerCorner corner = MarkerBoxCorner(box);
    const double cx = GALLERY_LEFT + (corner.x + MARKER_CELL_HALF) * GALLERY_SCALE;
    const double cy = GALLERY_TOP + (corner.y + MARKER_CELL_HALF) * GALLERY_SCALE;
    // The leader starts beside the text's first line (above it, for a label below) and stops at
    // the marker's rim.
    const double sx = place.side == Side::Left ? place.x + 6 : place.side == Side::Right ? place.x - 6 : place.x;
    // Beside a side label the leader starts 15 / 3 = 5 pixels above the baseline, near the middle
    // of the letters.
    const double sy = place.side == Side::Bottom ? place.y - LABEL_SIZE - 2 : place.y - LABEL_SIZE / 3;
    const double dx = sx - cx;
    const double dy = sy - cy;
    const double length = std::hypot(dx, dy);
    cairo_set_source_rgb(cr, 0.91, 0.63, 0.0);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, sx, sy);
    // Goes from the centre one radius towards the start: dx = -30 and dy = 40 give length 50, so
    // the leader ends 0.6 radii left of the centre and 0.8 below it.
    cairo_line_to(cr, cx + dx * MARKER_RADIUS / length, cy + dy * MARKER_RADIUS / length);
    cairo_stroke(cr);
    // The stroke emptied the path, so no line joins this dot to the leader.
    cairo_arc(cr, sx, sy, 3, 0, 2 * M_PI);
    cairo_fill(cr);

    cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
    double y = place.y;
    for (const std::string& line : LabelLines(note, box)) {
        DrawText(cr, line, place.side, place.x, y);
        y += LINE_GAP;
    }
}

// Frees libpng's structs on each return after it is created. Either pointer may still be null,
// which libpng's destroy functions accept.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// rows: width * 3 bytes each. The note goes in a tEXt chunk before the pixels.
bool WriteRgbPng(const std::string& path, int width, int height, std::vector<png_bytep>& rows, const std::string& note)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    // Created before setjmp, so the return that follows a libpng error still runs its destructor.
    PngWrite write;
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (write.png == nullptr)
        return false;
    write.info = png_create_info_struct(write.png);
    // libpng reports its errors by longjmp only.
    if (write.info == nullptr || setjmp(png_jmpbuf(write.png)))  // NOLINT(cert-err52-cpp)
        return false;
    png_init_io(write.png, file.get());
    png_set_IHDR(write.png, write.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // png_text takes non-const char pointers, hence these copies; png_set_text then makes its own.
    std::string keyword = NOTE_KEYWORD;
    std::string text = note;
    png_text chunk{};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = keyword.data();
    chunk.text = text.data();
    chunk.text_length = text.size();
    // Has to precede png_write_info, which writes the chunk. ReadGalleryFile stops at the pixel
    // data and would miss a note placed after it.
    png_set_text(write.png, write.info, &chunk, 1);
    png_write_info(write.png, write.info);
    png_write_image(write.png, rows.data());
    png_write_end(write.png, nullptr);
    // Pushes out what stdio still buffers, so a full disk shows here, before the caller renames
    // the file; FileCloser drops the result of fclose.
    return std::fflush(file.get()) == 0;
}

}  // namespace

// Box 4 is "bullseye 0" and box 9 "bullseye 5". The names are stored in the PNG notes, so after a
// change here ParseGalleryNote rejects notes written with the old ones.
std::string MarkerName(int box)
{
    static const char* const ARROWS[4] = {"up arrow", "right arrow", "down arrow", "left arrow"};
    return box < 4 ? ARROWS[box] : "bullseye " + std::to_string(box - 4);
}

bool operator==(const MarkerLabels& a, const MarkerLabels& b)
{
    for (int box = 0; box < MARKER_BOXES; ++box)
        if (a.box[box] != b.box[box])
            return false;
    return true;
}

// Each library writes all its boxes, in the map's sorted order, so equal notes give equal text.
// For the text to parse back, no field may hold a line break and no library name may hold ": ".
std::string GalleryNoteText(const GalleryNote& note)
{
    std::string text = "pad " + note.stem + "\ntitle " + note.title + "\n";
    for (const auto& [runtime, labels] : note.runtimes) {
        for (int box = 0; box < MARKER_BOXES; ++box)
            text += runtime + ": " + MarkerName(box) + ": " + (labels.box[box].empty() ? "-" : labels.box[box]) + "\n";
    }
    return text;
}

// Fills note as it reads, so after a failure it holds what came before the bad line. A marker
// without a line keeps an empty label; of two lines for one marker the last wins.
bool ParseGalleryNote(const std::string& text, GalleryNote& note, std::string& error)
{
    note = {};
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line.rfind("pad ", 0) != 0) {
        error = "the note does not start with a pad line";
        return false;
    }
    note.stem = line.substr(4);
    if (!std::getline(in, line) || line.rfind("title ", 0) != 0) {
        error = "the note has no title line after its pad line";
        return false;
    }
    note.title = line.substr(6);
    while (std::getline(in, line)) {
        // In "sdl12-compat: up arrow: Up" first is 12 and second 22, so the 8 characters from 14
        // are the marker and the label starts at 24. Later separators belong to the label.
        const std::size_t first = line.find(": ");
        const std::size_t second = first == std::string::npos ? first : line.find(": ", first + 2);
        int box = -1;
        if (second != std::string::npos) {
            for (int b = 0; b < MARKER_BOXES; ++b)
                if (line.compare(first + 2, second - first - 2, MarkerName(b)) == 0)
                    box = b;
        }
        if (box < 0) {
            error = "the note's line \"" + line + "\" names no marker";
            return false;
        }
        const std::string label = line.substr(second + 2);
        note.runtimes[line.substr(0, first)].box[box] = label == "-" ? "" : label;
    }
    return true;
}

bool WriteGalleryPicture(const std::string& path, const RgbaPicture& window, const GalleryNote& note,
                         std::string& error)
{
    cairo_surface_t* view = cairo_image_surface_create(CAIRO_FORMAT_RGB24, window.width, window.height);
    cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_RGB24, GALLERY_WIDTH, GALLERY_HEIGHT);
    // On failure cairo returns an error surface, not null, so both can be destroyed whichever one
    // failed.
    if (cairo_surface_status(view) != CAIRO_STATUS_SUCCESS || cairo_surface_status(canvas) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(view);
        cairo_surface_destroy(canvas);
        error = "cairo could not make its surfaces";
        return false;
    }
    cairo_surface_flush(view);
    unsigned char* viewData = cairo_image_surface_get_data(view);
    const int viewStride = cairo_image_surface_get_stride(view);
    for (int y = 0; y < window.height; ++y) {
        // Rows are found by stride, which may exceed width * 4. An RGB24 pixel is a native-endian
        // 32-bit word with red in bits 16 to 23, so shifts work on either byte order.
        auto* row = reinterpret_cast<std::uint32_t*>(viewData + static_cast<std::ptrdiff_t>(y) * viewStride);
        for (int x = 0; x < window.width; ++x) {
            const Rgb c = ColourAt(window, x, y);
            row[x] = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
    }
    // Needed after writing pixels directly; cairo may otherwise draw from a stale cached copy.
    cairo_surface_mark_dirty(view);

    cairo_t* cr = cairo_create(canvas);
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_paint(cr);
    cairo_save(cr);
    cairo_translate(cr, GALLERY_LEFT, GALLERY_TOP);
    cairo_scale(cr, GALLERY_SCALE, GALLERY_SCALE);
    cairo_set_source_surface(cr, view, 0, 0);
    // Keeps each window pixel a sharp 2 x 2 block where cairo's default filter could blend
    // neighbours. It applies to the current source, so it follows cairo_set_source_surface.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);

    cairo_select_font_face(cr, FONT, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, TITLE_SIZE);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
    cairo_move_to(cr, 12, 24);
    cairo_show_text(cr, note.title.c_str());
    cairo_select_font_face(cr, FONT, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (int box = 0; box < MARKER_BOXES; ++box)
        DrawLabel(cr, note, box);
    // cairo keeps an error in the context once it occurs, so one check covers all the drawing. It
    // is read before cairo_destroy but acted on only after the clean-up below.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(canvas);

    // Copying the pixels out lets the surfaces go before the PNG is written. rows points into this
    // vector, so it must not be resized afterwards.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(GALLERY_WIDTH) * GALLERY_HEIGHT * 3);
    std::vector<png_bytep> rows(GALLERY_HEIGHT);
    const unsigned char* data = cairo_image_surface_get_data(canvas);
    const int stride = cairo_image_surface_get_stride(canvas);
    for (int y = 0; y < GALLERY_HEIGHT; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        png_bytep to = pixels.data() + static_cast<std::size_t>(y) * GALLERY_WIDTH * 3;
        rows[y] = to;
        for (int x = 0; x < GALLERY_WIDTH; ++x) {
            png_bytep pixel = to + static_cast<std::ptrdiff_t>(3) * x;
            pixel[0] = static_cast<std::uint8_t>(from[x] >> 16);
            pixel[1] = static_cast<std::uint8_t>(from[x] >> 8);
            pixel[2] = static_cast<std::uint8_t>(from[x]);
        }
    }
    // The reset below requires that no cairo object is left alive.
    cairo_surface_destroy(view);
    cairo_surface_destroy(canvas);
    // Hand back cairo's and fontconfig's caches, so a leak checker sees nothing left at exit.
    cairo_debug_reset_static_data();
    FcFini();
    if (!drawn) {
        error = "cairo failed to draw";
        return false;
    }
    // Lies beside the target, so the rename stays on one file system and replaces an older picture
    // in one step. The process id keeps parallel processes from sharing a temporary file.
    const std::string temporary = path + "." + std::to_string(getpid()) + ".part";
    if (!WriteRgbPng(temporary, GALLERY_WIDTH, GALLERY_HEIGHT, rows, GalleryNoteText(note)) ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "could not write " + path;
        return false;
    }
    return true;
}

bool ReadGalleryFile(const std::string& path, GalleryFile& file, std::string& error)
{
    file = {};
    std::unique_ptr<FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        error = path + " is missing";
        return false;
    }
    PngRead read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (read.png == nullptr) {
        error = "libpng could not start reading " + path;
        return false;
    }
    read.info = png_create_info_struct(read.png);
    if (read.info == nullptr || setjmp(png_jmpbuf(read.png))) {  // NOLINT(cert-err52-cpp)
        error = path + " is no PNG libpng reads";
        return false;
    }
    png_init_io(read.png, in.get());
    // Stops at the first pixel chunk, so the size and the note are had without decoding the image.
    png_read_info(read.png, read.info);
    file.width = static_cast<int>(png_get_image_width(read.png, read.info));
    file.height = static_cast<int>(png_get_image_height(read.png, read.info));
    png_textp texts = nullptr;
    const int count = png_get_text(read.png, read.info, &texts, nullptr);
    // Without text chunks count is 0 and the note stays empty; if several carry the keyword, the
    // last is kept.
    for (int i = 0; i < count; ++i)
        if (std::string(texts[i].key) == NOTE_KEYWORD)
            file.note.assign(texts[i].text, texts[i].text_length);
    return true;
}
