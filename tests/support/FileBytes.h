#pragma once
#include <fstream>
#include <iterator>
#include <string>

// The whole of a file as it lies on the disk; empty when it cannot be read.
inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
