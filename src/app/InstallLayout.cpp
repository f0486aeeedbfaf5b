/*
 * Builds the paths of a company's registry file, data folder and settings file from the
 * installation root, and takes names and parent folders back out of such paths.
 */
#include "app/InstallLayout.h"

#include "os/Paths.h"

namespace {

// Drops the delimiters that end Path, keeping at least its first Keep characters.
void dropTrailingDelimiters(std::string& Path, size_t Keep) {
    // Keep guards a root: with Keep at 1, a path of just "/" stays "/" rather than becoming empty.
    while (Path.size() > Keep && (Path.back() == '/' || Path.back() == '\\'))
        Path.pop_back();
}

}  // namespace

namespace InstallLayout {

std::string companyFolder() { return os::IncludeTrailingPathDelimiter(os::InstallRoot()) + "Company"; }

std::string DataFolder() { return os::IncludeTrailingPathDelimiter(os::InstallRoot()) + "Data"; }

std::string companyRegistryFileName(const std::string& CompanyName) {
    return os::IncludeTrailingPathDelimiter(companyFolder()) + CompanyName + ".ini";
}

std::string companyDataFolder(const std::string& CompanyName) {
    return os::IncludeTrailingPathDelimiter(DataFolder()) + CompanyName;
}

std::string companySettingsFileName(const std::string& DataDirectory) {
    return os::IncludeTrailingPathDelimiter(DataDirectory) + "Company.ini";
}

std::string companyNameOfDataFolder(const std::string& DataDirectory) {
    std::string folder = DataDirectory;
    dropTrailingDelimiters(folder, 0);
    return os::ExtractFileName(folder);
}

std::string parentFolder(const std::string& Folder) {
    std::string folder = Folder;
    // For "<root>/Data/<name>/" the trailing "/" is dropped, the path part is "<root>/Data/", and
    // dropping its delimiter gives "<root>/Data".
    dropTrailingDelimiters(folder, 1);
    std::string parent = os::ExtractFilePath(folder);
    dropTrailingDelimiters(parent, 1);
    return parent;
}

}  // namespace InstallLayout
