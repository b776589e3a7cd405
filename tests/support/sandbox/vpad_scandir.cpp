// scandir through opendir: umockdev's preload redirects opendir into the testbed, but glibc's
// scandir opens its folder with an internal call that no preload sees. SDL2 lists /dev/input
// with scandir when it runs without udev (SDL_JOYSTICK_DISABLE_UDEV=1, the container path).
#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Entry>
int List(const char* path, Entry*** list, int (*filter)(const Entry*), int (*compare)(const Entry**, const Entry**),
         Entry* (*next)(DIR*))
{
    DIR* folder = opendir(path);
    if (folder == nullptr)
        return -1;
    Entry** entries = nullptr;
    std::size_t count = 0;
    std::size_t room = 0;
    while (Entry* entry = next(folder)) {
        if (filter != nullptr && filter(entry) == 0)
            continue;
        if (count == room) {
            room = room == 0 ? 16 : room * 2;
            auto* grown = static_cast<Entry**>(std::realloc(
                entries, room * sizeof *entries));  // NOLINT(bugprone-sizeof-expression): entries of pointers
            if (grown == nullptr)
                break;
            entries = grown;
        }
        auto* copy = static_cast<Entry*>(std::malloc(entry->d_reclen));
        if (copy == nullptr)
            break;
        std::memcpy(copy, entry, entry->d_reclen);
        entries[count++] = copy;
    }
    closedir(folder);
    if (compare != nullptr && count > 1)
        std::qsort(entries, count, sizeof *entries,  // NOLINT(bugprone-sizeof-expression): entries of pointers
                   reinterpret_cast<int (*)(const void*, const void*)>(compare));
    *list = entries;
    return static_cast<int>(count);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int scandir(const char* path, struct dirent*** list,
                                                   int (*filter)(const struct dirent*),
                                                   int (*compare)(const struct dirent**, const struct dirent**))
{
    return List<struct dirent>(path, list, filter, compare, readdir);
}

__attribute__((visibility("default"))) int scandir64(const char* path, struct dirent64*** list,
                                                     int (*filter)(const struct dirent64*),
                                                     int (*compare)(const struct dirent64**, const struct dirent64**))
{
    return List<struct dirent64>(path, list, filter, compare, readdir64);
}

}  // extern "C"
