#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

// Writes an 8-bit RGB PNG (or RGBA when withAlpha); returns false on any I/O failure.
bool WritePng(const std::string& path, const RgbaPicture& picture, bool withAlpha = false);

// The encoded bytes of the same PNG, for callers that corrupt or fuzz them.
std::vector<std::uint8_t> EncodePng(const RgbaPicture& picture, bool withAlpha = false);

// Building blocks for callers that assemble PNG variants of their own.
void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value);
void AppendPngChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data);
