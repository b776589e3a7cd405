// Writes the fuzzer's seed corpus: valid pictures of every PNG kind and a few
// broken ones. Run once; its output is committed under tests/unit/fuzz/corpus/.
#include <cstddef>
#include <cstdio>
#include <string>

#include "png_variants.h"
#include "png_writer.h"
#include "testkit_files.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    const auto put = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        ok = WriteFile(dir + "/" + name, bytes) && ok;
    };

    constexpr PngKind kinds[] = {PngKind::Rgb8,       PngKind::Palette8, PngKind::Grey8, PngKind::Grey16,
                                 PngKind::GreyAlpha8, PngKind::Rgb16,    PngKind::Rgba8, PngKind::Rgba16};
    for (PngKind kind : kinds) {
        std::string tag = PngKindName(kind);
        for (char& c : tag)
            c = (c == ' ' || c == '+') ? '-' : c;
        put(tag + "-24x24.png", EncodeKindPng(kind, 24, 24, {200, 20, 30}));
        put(tag + "-1x1.png", EncodeKindPng(kind, 1, 1, {200, 20, 30}));
    }
    put("rgb-48x48.png", EncodePng(MakePicture(48, 48, 255, 0, 255)));
    put("rgba-24x7.png", EncodePng(MakePicture(24, 7, 10, 20, 30, 40), true));

    std::vector<std::uint8_t> good = EncodeKindPng(PngKind::Rgb8, 24, 24, {1, 2, 3});
    put("truncated.png",
        std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)));
    put("header-only.png", std::vector<std::uint8_t>(good.begin(), good.begin() + 33));
    std::vector<std::uint8_t> badCrc = good;
    badCrc[29] ^= 0xff;  // last byte of the IHDR checksum
    put("bad-crc.png", badCrc);
    std::vector<std::uint8_t> wide = good;
    wide[18] = 0x7f;  // width far beyond the data that follows
    put("wide-header.png", wide);
    put("signature-only.png", std::vector<std::uint8_t>(good.begin(), good.begin() + 8));
    return ok ? 0 : 1;
}
