#pragma once

#include <string>

// A fresh folder of its own for each caller, so parallel tests never share files.
std::string MakeTempDir();
void RemoveTempDir(const std::string& path);
