// libFuzzer target: LoadImageSet over a two-picture list whose second picture
// is the mutated bytes, so both the success path and the failure path (which
// frees the first picture) run. Chunk checksums are repaired before loading,
// otherwise nearly every mutation stops at libpng's CRC check.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <zlib.h>

#include "image_set.h"
#include "png_variants.h"

namespace {

constexpr std::uint64_t MAX_PIXELS = 1u << 24;  // larger claims only test the allocator

std::string goodPath;
std::string inputPath;

std::uint32_t BigEndian32(const std::uint8_t* at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// Returns false for a PNG that claims more than MAX_PIXELS.
bool RepairPng(std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 8;
    while (bytes.size() >= 8 && at + 12 <= bytes.size()) {
        const std::uint32_t length = BigEndian32(&bytes[at]);
        if (length > bytes.size() - at - 12)
            break;
        if (std::equal(&bytes[at + 4], &bytes[at + 8], "IHDR") && length >= 8) {
            const std::uint64_t w = BigEndian32(&bytes[at + 8]);
            const std::uint64_t h = BigEndian32(&bytes[at + 12]);
            if (w * h > MAX_PIXELS)
                return false;
        }
        const uLong crc = crc32(0L, &bytes[at + 4], length + 4);
        for (int i = 0; i < 4; ++i)
            bytes[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return true;
}

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || SDL_SetVideoMode(293, 196, 24, SDL_ANYFORMAT) == nullptr) {
        std::fprintf(stderr, "no video mode: %s\n", SDL_GetError());
        std::abort();
    }
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string stem = std::string(shm) + "/padwatch-fuzz-" + std::to_string(getpid());
    goodPath = stem + "-good.png";
    inputPath = stem + "-input.png";
    const std::vector<std::uint8_t> good = EncodeBlackPng(2, 2);
    if (good.empty() || !WriteFile(goodPath, good.data(), good.size()))
        std::abort();
    std::atexit([] {
        unlink(goodPath.c_str());
        unlink(inputPath.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    if (!RepairPng(bytes))
        return 0;
    if (!WriteFile(inputPath, bytes.data(), bytes.size()))
        std::abort();

    const char* files[] = {goodPath.c_str(), inputPath.c_str(), nullptr};
    SDL_Surface* slots[2] = {};
    const int result = LoadImageSet(files, slots);
    if (result == 0) {
        if (slots[0] == nullptr || slots[1] == nullptr)
            std::abort();
        FreeImageSet(files, slots);
    } else if (result != -1 || slots[0] != nullptr || slots[1] != nullptr) {
        std::abort();  // a failure must leave every slot null
    }
    return 0;
}
