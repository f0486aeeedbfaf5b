#pragma once
// Writing the files of a small source tree for the checks' own tests.
#include <filesystem>
#include <fstream>
#include <string>

// Writes text as file, making its folders first.
inline void writeTreeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}
