/*
 * Walks the event nodes of /dev/input, asks each one it can open for its absolute axes by ioctl,
 * and stops at the first wide flat. A folder, device or axis that can't be read counts as having
 * none.
 */
#include "kernel_flat.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* INPUT_DIR = "/dev/input";
constexpr int LONG_BITS = static_cast<int>(sizeof(long)) * CHAR_BIT;
// Rounded up to hold bits 0 to ABS_MAX: for 63, one 64-bit long or two 32-bit ones.
constexpr int ABS_WORDS = (ABS_MAX + LONG_BITS) / LONG_BITS;

bool HasBit(const unsigned long* bits, int bit)
{
    return ((bits[bit / LONG_BITS] >> (bit % LONG_BITS)) & 1UL) != 0;
}

bool DeviceHasWideFlat(int fd)
{
    unsigned long axes[ABS_WORDS] = {};
    if (ioctl(fd, EVIOCGBIT(EV_ABS, sizeof axes), axes) < 0)
        return false;
    for (int code = 0; code <= ABS_MAX; ++code) {
        if ((code >= ABS_HAT0X && code <= ABS_HAT3Y) || !HasBit(axes, code))
            continue;
        input_absinfo info = {};
        if (ioctl(fd, EVIOCGABS(code), &info) < 0)
            continue;
        // Widened first, as the difference of two ints can overflow.
        const long long range = static_cast<long long>(info.maximum) - info.minimum;
        // Multiplying avoids a rounded quarter: on 0..255, flat 63 gives 252 and fails, 64 gives
        // 256 and counts. Without the range test, an axis reporting all zeros would match.
        if (range > 0 && 4LL * info.flat >= range)
            return true;
    }
    return false;
}

}  // namespace

bool WideKernelFlatPresent()
{
    DIR* folder = opendir(INPUT_DIR);
    if (folder == nullptr)
        return false;
    bool wide = false;
    while (const dirent* entry = readdir(folder)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0)
            continue;
        char path[PATH_MAX];
        std::snprintf(path, sizeof path, "%s/%s", INPUT_DIR, entry->d_name);
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        wide = DeviceHasWideFlat(fd);
        close(fd);
        if (wide)
            break;
    }
    closedir(folder);
    return wide;
}
