#pragma once
#include <filesystem>
#include <fstream>
#include <map>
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

// Every file of the folder at path (a real path), by name, with its bytes.
inline std::map<std::string, std::string> folderBytes(const std::string& path) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        files[entry.path().filename().string()] = fileBytes(entry.path().string());
    return files;
}
