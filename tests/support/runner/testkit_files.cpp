/*
 * Makes and removes scratch folders and moves whole files between disk and memory. Failures come
 * back as an empty path, false or an empty string, so callers must check for those. Both WriteFile
 * forms share one template.
 */
#include "testkit_files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string MakeScratch()
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "padwatch-XXXXXX").string();
    if (error)
        return "";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

template <typename Bytes> bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushed here because a full disk may only show once the buffer is written out, and the
    // destructor would hide that.
    return static_cast<bool>(file.flush());
}

}  // namespace

ScratchDir::ScratchDir() : path(MakeScratch()) {}

ScratchDir::~ScratchDir()
{
    if (path.empty() || std::getenv("PADWATCH_KEEP_SCRATCH") != nullptr)
        return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

bool ReadFile(const std::string& path, std::string& contents)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    // An empty file still counts as read: inserting no characters marks `text` as failed, not
    // `file`, which the result checks.
    text << file.rdbuf();
    contents = text.str();
    // A folder opens but does not read.
    return !file.bad() && !fs::is_directory(path);
}

std::string ReadFile(const std::string& path)
{
    std::string contents;
    return ReadFile(path, contents) ? contents : std::string();
}

bool WriteFile(const std::string& path, const std::string& contents)
{
    return WriteBytes(path, contents);
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteBytes(path, bytes);
}
