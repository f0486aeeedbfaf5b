#pragma once
#include <fstream>
#include <sstream>
#include <string>

// The whole of a file as it lies on the disk; empty when it cannot be read.
inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in)
        bytes << in.rdbuf();
    return bytes.str();
}
