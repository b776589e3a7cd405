// The C library calls through which SDL's Linux joystick drivers find, open, query, read and
// watch /dev/input: each answers for the evdev pads (vpad_evdev.h) and forwards everything else.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <linux/input.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "vpad_evdev.h"
#include "vpad_next.h"

namespace {

// A character device that owner and group may read and write.
constexpr mode_t DEVICE_MODE = S_IFCHR | 0660;

// A stat of a pad's entry answers as for its character device.
void AsDevice(int pad, struct stat* buf)
{
    buf->st_mode = DEVICE_MODE;
    // The device number differs from pad to pad, so callers can tell pads apart by it.
    buf->st_rdev = EvdevDeviceNumber(pad);
    buf->st_size = 0;
    buf->st_blocks = 0;
}

// Shared by the stat and lstat families, with the real function passed in. Paths under /dev/input
// that name no plugged pad are looked up in the scratch folder and answered as they are.
template <typename Real>
int StatPath(Real real, const char* path, struct stat* buf)
{
    std::string redirected;
    if (!EvdevRedirect(path, redirected))
        return real(path, buf);
    const int pad = EvdevEntryPad(path);
    // The real call runs first, so times, owner and errors come from the entry's file; only the
    // device fields are then replaced.
    const int result = real(redirected.c_str(), buf);
    if (result == 0 && pad >= 0)
        AsDevice(pad, buf);
    return result;
}

// A plugged pad's entry is never opened as a file: EvdevOpen hands out a socket instead. Other
// paths under /dev/input, such as the folder itself, open inside the scratch folder.
int OpenPath(const char* path, int flags, mode_t mode, int (*real)(const char*, int, ...))
{
    std::string redirected;
    if (!EvdevRedirect(path, redirected))
        return real(path, flags, mode);
    const int pad = EvdevEntryPad(path);
    if (pad >= 0)
        return EvdevOpen(pad, flags);
    return real(redirected.c_str(), flags, mode);
}

// open has a third argument only when it may create a file; reading it otherwise would fetch
// something the caller never passed.
mode_t ModeArgument(int flags, va_list args)
{
    // The caller's va_start is out of the analyzer's sight.
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;  // NOLINT(clang-analyzer-valist.Uninitialized)
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...)
{
    VPAD_REAL(open);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenPath(path, flags, mode, real);
}

// Forwards to the real open64, not open, so other files keep their large-file handling.
__attribute__((visibility("default"))) int open64(const char* path, int flags, ...)
{
    VPAD_REAL(open64);
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenPath(path, flags, mode, real);
}

__attribute__((visibility("default"))) int stat(const char* path, struct stat* buf) noexcept
{
    VPAD_REAL(stat);
    return StatPath(real, path, buf);
}

// The casts count on struct stat and struct stat64 having the same layout, as they do on x86-64
// Linux.
__attribute__((visibility("default"))) int stat64(const char* path, struct stat64* buf) noexcept
{
    VPAD_REAL(stat64);
    return StatPath(reinterpret_cast<int (*)(const char*, struct stat*)>(real), path,
                    reinterpret_cast<struct stat*>(buf));
}

// Entries are plain files, not links, so for a pad this agrees with stat.
__attribute__((visibility("default"))) int lstat(const char* path, struct stat* buf) noexcept
{
    VPAD_REAL(lstat);
    return StatPath(real, path, buf);
}

__attribute__((visibility("default"))) int lstat64(const char* path, struct stat64* buf) noexcept
{
    VPAD_REAL(lstat64);
    return StatPath(reinterpret_cast<int (*)(const char*, struct stat*)>(real), path,
                    reinterpret_cast<struct stat*>(buf));
}

// A client descriptor is really a socket, so its type has to be replaced here for a caller that
// checks for a character device.
__attribute__((visibility("default"))) int fstat(int fd, struct stat* buf) noexcept
{
    VPAD_REAL(fstat);
    const int result = real(fd, buf);
    if (result == 0 && EvdevIsClient(fd))
        AsDevice(EvdevClientPad(fd), buf);
    return result;
}

__attribute__((visibility("default"))) int fstat64(int fd, struct stat64* buf) noexcept
{
    return fstat(fd, reinterpret_cast<struct stat*>(buf));
}

// Only the folder is swapped; the caller's filter and compare see the same event<N> names they
// would find in /dev/input.
__attribute__((visibility("default"))) int scandir(const char* path, struct dirent*** list,
                                                   int (*filter)(const struct dirent*),
                                                   int (*compare)(const struct dirent**, const struct dirent**))
{
    VPAD_REAL(scandir);
    std::string redirected;
    return real(EvdevRedirect(path, redirected) ? redirected.c_str() : path, list, filter, compare);
}

__attribute__((visibility("default"))) int scandir64(const char* path, struct dirent64*** list,
                                                     int (*filter)(const struct dirent64*),
                                                     int (*compare)(const struct dirent64**,
                                                                    const struct dirent64**))
{
    VPAD_REAL(scandir64);
    std::string redirected;
    return real(EvdevRedirect(path, redirected) ? redirected.c_str() : path, list, filter, compare);
}

// Watching the scratch folder makes hotplug visible: the files that EvdevPlug creates and
// EvdevUnplug removes raise ordinary inotify events.
__attribute__((visibility("default"))) int inotify_add_watch(int fd, const char* path, uint32_t mask) noexcept
{
    VPAD_REAL(inotify_add_watch);
    std::string redirected;
    return real(fd, EvdevRedirect(path, redirected) ? redirected.c_str() : path, mask);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) noexcept
{
    VPAD_REAL(ioctl);
    va_list args;
    va_start(args, request);
    // Taken as a pointer whatever the request is; Ioctl turns it back into a number for those that
    // carry a plain value, such as EVIOCGRAB.
    void* argument = va_arg(args, void*);
    va_end(args);
    if (EvdevIsClient(fd))
        return EvdevIoctl(fd, request, argument);
    return real(fd, request, argument);
}

// Takes no lock, because a blocking read would otherwise keep EvdevFlush from ever sending what it
// waits for.
__attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t count)
{
    VPAD_REAL(read);
    if (EvdevIsClient(fd)) {
        if (EvdevClientGone(fd)) {
            errno = ENODEV;
            return -1;
        }
        // A buffer too small for one record is an error, and a larger one is rounded down: with
        // 24-byte records, a count of 100 becomes 96.
        if (count < sizeof(input_event)) {
            errno = EINVAL;
            return -1;
        }
        // Whole records only, as evdev gives them.
        count -= count % sizeof(input_event);
    }
    // For a client this reads its socket and blocks or not as the open flags asked.
    return real(fd, buffer, count);
}

__attribute__((visibility("default"))) int close(int fd)
{
    VPAD_REAL(close);
    // The client is forgotten before the real close. The other way round, the number could be
    // reused by another thread and its new file taken for a pad.
    if (EvdevIsClient(fd))
        EvdevClose(fd);
    return real(fd);
}

}  // extern "C"
