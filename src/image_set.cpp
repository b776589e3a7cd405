#include "image_set.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

#include <SDL_image.h>

const char* const imageFiles[IMAGE_COUNT + 1] = {"dorvane.png", "arrowed.png", "bullseye.png", nullptr};
SDL_Surface* images[IMAGE_COUNT] = {};

namespace {

constexpr Uint8 KEY_RED = 255;
constexpr Uint8 KEY_GREEN = 0;
constexpr Uint8 KEY_BLUE = 255;

// Far above the 293 x 196 pad picture, far below the sizes whose rows SDL_image
// 1.2 addresses past 2 GiB (its row offset is an int).
constexpr png_uint_32 PICTURE_SIDE_MAX = 4096;
constexpr std::size_t PNG_SIGNATURE_BYTES = 8;

// Whether a PNG's header states a size within bounds. The stream is rewound.
bool PngSizeAllowed(FILE* stream)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool allowed = false;
    // libpng reports a broken header by longjmp.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {  // NOLINT(cert-err52-cpp)
        png_set_sig_bytes(png, static_cast<int>(PNG_SIGNATURE_BYTES));
        png_init_io(png, stream);
        png_read_info(png, info);
        allowed = png_get_image_width(png, info) <= PICTURE_SIDE_MAX &&
                  png_get_image_height(png, info) <= PICTURE_SIDE_MAX;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return allowed && std::fseek(stream, 0, SEEK_SET) == 0;
}

// Opens a picture that is a regular file (a FIFO would block the start), a PNG
// by its signature, whose header states a bounded size. Only PNG is read: each
// other format SDL_image decodes would need a bound of its own (a 35-byte GIF
// 16384 pixels wide crashes its GIF loader).
FILE* OpenPicture(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    FILE* stream = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (stream == nullptr) {
        close(fd);
        return nullptr;
    }
    unsigned char signature[PNG_SIGNATURE_BYTES];
    const bool isPng = std::fread(signature, 1, sizeof signature, stream) == sizeof signature &&
                       png_sig_cmp(signature, 0, sizeof signature) == 0;
    if (isPng && PngSizeAllowed(stream))
        return stream;
    std::fclose(stream);
    return nullptr;
}

// Loads from the stream that was checked. SDL_image still picks the decoder by content, which
// the signature check has made its PNG one.
SDL_Surface* LoadPicture(const char* path)
{
    FILE* stream = OpenPicture(path);
    if (stream == nullptr)
        return nullptr;
    SDL_RWops* source = SDL_RWFromFP(stream, 1);
    if (source == nullptr) {
        std::fclose(stream);
        return nullptr;
    }
    // SDL_image 1.2 takes the type as a char*, and only reads it.
    return IMG_LoadTyped_RW(source, 1, const_cast<char*>("PNG"));
}

int AbandonImageSet(SDL_Surface** slots, int loaded)
{
    for (int i = 0; i < loaded; ++i) {
        SDL_FreeSurface(slots[i]);
        slots[i] = nullptr;
    }
    return -1;
}

}  // namespace

int LoadImageSet(const char* const* files, SDL_Surface** slots)
{
    if (files == nullptr || slots == nullptr)
        return -1;

    int count = 0;
    while (files[count] != nullptr)
        slots[count++] = nullptr;

    for (int loaded = 0; loaded < count; ++loaded) {
        SDL_Surface* picture = LoadPicture(files[loaded]);
        if (picture == nullptr)
            return AbandonImageSet(slots, loaded);

        // SDL_DisplayFormat fails without a video mode or memory; the slot stays null.
        slots[loaded] = SDL_DisplayFormat(picture);
        SDL_FreeSurface(picture);
        if (slots[loaded] == nullptr)
            return AbandonImageSet(slots, loaded);

        SDL_SetColorKey(slots[loaded], SDL_SRCCOLORKEY,
                        SDL_MapRGB(slots[loaded]->format, KEY_RED, KEY_GREEN, KEY_BLUE));
    }
    return 0;
}

void FreeImageSet(const char* const* files, SDL_Surface** slots)
{
    for (int i = 0; files[i] != nullptr; ++i) {
        if (slots[i] != nullptr)
            SDL_FreeSurface(slots[i]);
    }
}
