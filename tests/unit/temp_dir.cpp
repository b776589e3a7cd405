/*
 * Makes and removes a test's scratch folder; when mkdtemp fails the caller gets an empty string,
 * which RemoveTempDir skips instead of deleting anything.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>

std::string MakeTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/padwatch-unit-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void RemoveTempDir(const std::string& path)
{
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}
