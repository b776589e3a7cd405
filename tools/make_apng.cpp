// Turns timed window dumps into an animated PNG that loops forever, and picks
// a still: the frame that differs most from the first.
// Usage: make_apng <frame list> <animation.png> <still.png>
// The frame list has one "<milliseconds> <xwd file>" line per dump, in order,
// and ends with "<milliseconds> end", the time the last frame stops showing.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "png_writer.h"
#include "xwd_image.h"

namespace {

constexpr long MAX_DELAY_MS = 65535;  // the frame delay is a 16-bit numerator

// In a list of frames, neighbours always differ in some pixel, because ReadFrames folds repeats
// into the frame before.
struct Frame {
    RgbaPicture picture;
    long durationMs;
};

struct Region {
    int x, y, width, height;
};

void PutBigEndian16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// The data of one chunk type in an encoded PNG, concatenated.
std::vector<std::uint8_t> ChunkData(const std::vector<std::uint8_t>& png, const std::string& type)
{
    std::vector<std::uint8_t> data;
    // Skips the 8-byte signature, then steps from chunk to chunk: 4 bytes of length, 4 of type,
    // the data and a 4-byte CRC, hence 12 + length. The input must be a well-formed PNG such as
    // EncodePng returns.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
                                     std::uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type)
            data.insert(data.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    return data;
}

// The region must lie inside the picture. Rows are copied one at a time because source rows are
// picture.width apart while the part's are packed at region.width.
RgbaPicture Crop(const RgbaPicture& picture, const Region& region)
{
    RgbaPicture part = MakePicture(region.width, region.height, 0, 0, 0);
    for (int y = 0; y < region.height; ++y) {
        const auto from = picture.pixels.begin() + ((std::size_t(region.y) + y) * picture.width + region.x) * 4;
        std::copy(from, from + region.width * 4, part.pixels.begin() + std::size_t(y) * region.width * 4);
    }
    return part;
}

// The smallest rectangle holding every pixel that differs; empty when none does.
Region ChangedRegion(const RgbaPicture& before, const RgbaPicture& after)
{
    // Starts inside out, so the first differing pixel sets all four sides. Differences at (3, 2)
    // and (7, 5) give the region {3, 2, 5, 4}. Both pictures must be the same size, which
    // ReadFrames checks before it compares them.
    int left = after.width, top = after.height, right = -1, bottom = -1;
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            const std::size_t at = (std::size_t(y) * after.width + x) * 4;
            // Compares red, green and blue only; a change in the fourth byte alone doesn't count,
            // here or in DifferingPixels.
            if (std::equal(&before.pixels[at], &before.pixels[at] + 3, &after.pixels[at]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

long DifferingPixels(const RgbaPicture& a, const RgbaPicture& b)
{
    long count = 0;
    for (std::size_t at = 0; at < a.pixels.size(); at += 4)
        count += !std::equal(&a.pixels[at], &a.pixels[at] + 3, &b.pixels[at]);
    return count;
}

// Keeps one Frame for each visible change. With the lines "0 a", "100 b", "250 c" and "400 end",
// where b looks like a, it keeps a for 250 ms and c for 150 ms. After a failure `frames` may hold
// a partial list.
bool ReadFrames(const std::string& listPath, std::vector<Frame>& frames)
{
    std::ifstream list(listPath);
    std::string line;
    long previousMs = -1;
    long shownSinceMs = 0;  // when the last kept frame first appeared
    bool ended = false;
    while (!ended && std::getline(list, line)) {
        std::istringstream fields(line);
        long ms = 0;
        std::string path;
        if (!(fields >> ms >> path) || ms < previousMs) {
            std::fprintf(stderr, "make_apng: bad frame list line: %s\n", line.c_str());
            return false;
        }
        // Moves on for dropped frames and the end line too, unlike shownSinceMs, so after the loop
        // it holds the end time.
        previousMs = ms;
        if (path == "end") {
            ended = true;
            break;
        }
        Frame frame = {{}, 0};
        std::string why;
        if (!DecodeXwd(ReadFileBytes(path), frame.picture, why)) {
            std::fprintf(stderr, "make_apng: can't read window dump %s: %s\n", path.c_str(), why.c_str());
            return false;
        }
        if (!frames.empty() && (frame.picture.width != frames[0].picture.width ||
                                frame.picture.height != frames[0].picture.height)) {
            std::fprintf(stderr, "make_apng: %s differs in size from the first frame\n", path.c_str());
            return false;
        }
        // A frame like the one before only makes that one last longer.
        if (!frames.empty() && ChangedRegion(frames.back().picture, frame.picture).width == 0)
            continue;
        // The frame before ends when this one appears. shownSinceMs must still hold that frame's
        // start here, so it is updated only afterwards.
        if (!frames.empty())
            frames.back().durationMs = ms - shownSinceMs;
        shownSinceMs = ms;
        frames.push_back(std::move(frame));
    }
    if (!ended || frames.empty()) {
        std::fprintf(stderr, "make_apng: the frame list needs frames and an end line\n");
        return false;
    }
    frames.back().durationMs = previousMs - shownSinceMs;
    return true;
}

// Each frame after the first only replaces the region that changed.
std::vector<std::uint8_t> EncodeAnimation(const std::vector<Frame>& frames)
{
    // Supplies the signature, the IHDR and the first image data. The fdAT data of later frames is
    // decoded under this same IHDR, so EncodePng has to give crops the same colour type and bit
    // depth.
    const std::vector<std::uint8_t> first = EncodePng(frames[0].picture);
    std::vector<std::uint8_t> out(first.begin(), first.begin() + 8);
    AppendPngChunk(out, "IHDR", ChunkData(first, "IHDR"));
    std::vector<std::uint8_t> control;
    AppendBigEndian32(control, static_cast<std::uint32_t>(frames.size()));
    AppendBigEndian32(control, 0);  // play forever
    AppendPngChunk(out, "acTL", control);

    // One counter runs through fcTL and fdAT chunks together, in file order: three frames give
    // fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Region region = {0, 0, frames[i].picture.width, frames[i].picture.height};
        if (i > 0)
            region = ChangedRegion(frames[i - 1].picture, frames[i].picture);  // never empty: frames differ
        std::vector<std::uint8_t> frameControl;
        AppendBigEndian32(frameControl, sequence++);
        AppendBigEndian32(frameControl, static_cast<std::uint32_t>(region.width));
        AppendBigEndian32(frameControl, static_cast<std::uint32_t>(region.height));
        AppendBigEndian32(frameControl, static_cast<std::uint32_t>(region.x));
        AppendBigEndian32(frameControl, static_cast<std::uint32_t>(region.y));
        // The unit is set by the denominator of 1000 below. Two frames listed at the same time
        // give a duration of 0, which is raised to 1 ms.
        PutBigEndian16(frameControl, static_cast<std::uint16_t>(std::clamp(frames[i].durationMs, 1L, MAX_DELAY_MS)));
        PutBigEndian16(frameControl, 1000);
        frameControl.push_back(0);  // dispose: leave the frame in place
        frameControl.push_back(0);  // blend: replace the region
        AppendPngChunk(out, "fcTL", frameControl);

        if (i == 0) {
            // As plain IDAT, the first frame is also what viewers without animation support show.
            AppendPngChunk(out, "IDAT", ChunkData(first, "IDAT"));
            continue;
        }
        std::vector<std::uint8_t> frameData;
        AppendBigEndian32(frameData, sequence++);
        // After its sequence number, fdAT holds the same compressed stream as IDAT, so the crop is
        // encoded as a PNG of its own and only its image data is kept.
        const std::vector<std::uint8_t> packed = ChunkData(EncodePng(Crop(frames[i].picture, region)), "IDAT");
        frameData.insert(frameData.end(), packed.begin(), packed.end());
        AppendPngChunk(out, "fdAT", frameData);
    }
    AppendPngChunk(out, "IEND", {});
    return out;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <frame list> <animation.png> <still.png>\n", argv[0]);
        return 2;
    }
    std::vector<Frame> frames;
    if (!ReadFrames(argv[1], frames))
        return 1;

    std::size_t still = 0;
    // Below any count, so frame 0, which differs from itself in 0 pixels, is taken first. The
    // strict comparison then keeps the earliest of equals.
    long mostDiffering = -1;
    long totalMs = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        totalMs += frames[i].durationMs;
        const long differing = DifferingPixels(frames[0].picture, frames[i].picture);
        if (differing > mostDiffering) {
            mostDiffering = differing;
            still = i;
        }
    }
    if (!WriteFileBytes(argv[2], EncodeAnimation(frames)) || !WritePng(argv[3], frames[still].picture)) {
        std::fprintf(stderr, "make_apng: can't write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    std::printf("%zu frames, %ld ms, still: frame %zu\n", frames.size(), totalMs, still);
    return 0;
}
