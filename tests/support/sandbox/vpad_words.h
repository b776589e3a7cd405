#pragma once

#include <string>
#include <vector>

// Line splitting shared by the scenario and profile parsers.

std::vector<std::string> VpadWords(const std::string& line);

// The text after the first `skip` words, outer blanks removed.
std::string VpadRest(const std::string& line, int skip);

// \xHH stands for any byte but NUL, \\ for a backslash; false for any other escape.
bool VpadUnescape(const std::string& text, std::string& out);

// A whole word as a number in low..high (base 10, or 0 for C's 0x prefixes too).
bool VpadNumber(const std::string& word, long low, long high, long& out, int base = 10);
