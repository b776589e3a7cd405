#pragma once

// Scratch folders and whole files, for the tests, the preload and the measuring program.

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under $TMPDIR (or /tmp), removed with all it holds when the value goes
// (kept when PADWATCH_KEEP_SCRATCH is set). `path` is empty when it could not be made.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// The whole file, bytes as they are; false (or empty) when it can't be read.
bool ReadFile(const std::string& path, std::string& contents);
std::string ReadFile(const std::string& path);

// Replaces the file's contents; false when it can't be written whole.
bool WriteFile(const std::string& path, const std::string& contents);
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
