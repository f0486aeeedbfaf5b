#pragma once
// Names said in a message as a sentence says them: "A", "A and B",
// "A, B and C".
#include <string>
#include <vector>

inline std::string spokenList(const std::vector<std::string>& Names) {
    std::string said;
    for (size_t i = 0; i < Names.size(); ++i)
        said += (i == 0 ? "" : i + 1 == Names.size() ? " and " : ", ") + Names[i];
    return said;
}
