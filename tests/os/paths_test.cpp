/*
 * Tests path mapping and file helpers: MapPath turns Windows-style paths, with either separator
 * and any case, into the names existing on disk, drives into folders under the installation root
 * and relative paths into ones from the current folder; the file and folder helpers and name
 * splitters are checked through that mapping.
 */
#include "os/Paths.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/ScopedRoot.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Creates the folders first and writes in binary, so the bytes read back match exactly.
void touch(const std::string& path, const std::string& content = "") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Runs a block with the current folder changed, restoring it afterwards.
class CurrentFolder {
public:
    // The saved folder is put back in the destructor, so a test that returns early still leaves
    // later tests where they started.
    explicit CurrentFolder(const std::string& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

}  // namespace

// Two files in Mixed differ only in case, to see which one a differently cased path picks.
TEST(MapPath, MatchesExistingComponentsWithoutRegardToCase) {
    TempDir dir;
    touch(dir.file("Data/Acme/SALES.DBF"));
    touch(dir.file("Data/Acme/Sales.nsx"));
    touch(dir.file("Company/Acme.ini"));
    touch(dir.file("Mixed/a.txt"));
    touch(dir.file("Mixed/A.TXT"));
    const std::string d = dir.path();
    struct Case {
        std::string given;
        std::string expected;
    } cases[] = {
        {d + "/data/acme/sales.dbf", d + "/Data/Acme/SALES.DBF"},
        {d + "/DATA/ACME/SALES.NSX", d + "/Data/Acme/Sales.nsx"},
        {d + "\\company\\ACME.INI", d + "/Company/Acme.ini"},
        // New names keep the case they were given, below the last existing folder.
        {d + "/data/acme/NewTable.DBF", d + "/Data/Acme/NewTable.DBF"},
        {d + "/data/NewCo/Sub/x.DBF", d + "/Data/NewCo/Sub/x.DBF"},
        // The exact name wins over another that differs only in case.
        {d + "/mixed/A.TXT", d + "/Mixed/A.TXT"},
        {d + "/Mixed/A.TXT", d + "/Mixed/A.TXT"},
        {d + "/Mixed/a.txt", d + "/Mixed/a.txt"},
        {d + "/Data/Acme/SALES.DBF", d + "/Data/Acme/SALES.DBF"},
        {d + "/mixed/a.txt", d + "/Mixed/a.txt"},
        // Doubled separators collapse; a trailing one stays.
        {d + "//data\\\\acme\\", d + "/Data/Acme/"},
        {d + "/data/./acme/sales.dbf", d + "/Data/Acme/SALES.DBF"},
    };
    // Each component is matched to an existing one, the exact spelling winning among case-only
    // namesakes; from the first that matches nothing, e.g. NewCo, the given spelling is kept.
    for (const Case& c : cases)
        EXPECT_EQ(os::MapPath(c.given), c.expected) << c.given;
}

// The root is the scoped one, so the drive folders are made fresh under it.
TEST(MapPath, DrivesMapUnderTheInstallationRoot) {
    ScopedRoot scopedRoot;
    const std::string root = os::InstallRoot();
    touch(root + "/temp/Temp3.DBF");
    touch(root + "/drive_d/Quen/Data.txt");
    struct Case {
        std::string given;
        std::string expected;
    } cases[] = {
        {"C:\\TEMP", root + "/temp"},
        {"c:\\temp\\", root + "/temp/"},
        {"c:\\temp\\temp3.dbf", root + "/temp/Temp3.DBF"},
        {"C:\\Temp\\New1.dbf", root + "/temp/New1.dbf"},
        {"C:\\Project\\VO97\\QM.duz", root + "/drive_c/Project/VO97/QM.duz"},
        {"d:\\QUEN\\data.TXT", root + "/drive_d/Quen/Data.txt"},
        {"E:/x", root + "/drive_e/x"},
        {"C:\\TEMPORARY\\x", root + "/drive_c/TEMPORARY/x"},
    };
    // C:\TEMP maps to root/temp as a whole component, so C:\TEMPORARY goes to drive_c; other
    // drives become a lower-case drive_ folder, below which names match as in any path.
    for (const Case& c : cases)
        EXPECT_EQ(os::MapPath(c.given), c.expected) << c.given;
}

TEST(MapPath, RelativePathsStartAtTheCurrentFolder) {
    TempDir dir;
    touch(dir.file("Program/QMHelp.HLP"));
    CurrentFolder here(dir.path());
    // A relative path stays relative, its components matched from the current folder; ".\\" keeps
    // its dot and trailing slash.
    EXPECT_EQ(os::MapPath(".\\program\\qmhelp.hlp"), "Program/QMHelp.HLP");
    EXPECT_EQ(os::MapPath("PROGRAM/new.txt"), "Program/new.txt");
    EXPECT_EQ(os::MapPath(".\\"), "./");
    EXPECT_TRUE(os::FileExists(".\\program\\QMHELP.hlp"));
}

TEST(Folders, RootAndTempFolderAreCreatedWhenMissing) {
    ScopedRoot scopedRoot;
    const std::string root = os::InstallRoot();
    EXPECT_EQ(root, scopedRoot.path());
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(os::TempFolder(), root + "/temp");
    EXPECT_TRUE(fs::is_directory(root + "/temp"));
    // The Windows folder is the root itself, and the program folder holds the running test_os
    // binary.
    EXPECT_EQ(os::WindowsFolder(), root);
    EXPECT_TRUE(fs::exists(os::ProgramFolder() + "/test_os"));
}

TEST(Folders, DefaultRootIsInTheUsersDataFolder) {
    ScopedRoot scopedRoot;
    TempDir home;
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    // With QUENMARK_ROOT unset the root falls back under HOME; HOME is put back before the
    // expectations so a failure cannot leave it changed.
    unsetenv("QUENMARK_ROOT");
    std::string root = os::InstallRoot();
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(root, home.path() + "/.local/share/quenmark");
    EXPECT_TRUE(fs::is_directory(root));
}

TEST(FileHelpers, WorkThroughTheMapping) {
    TempDir dir;
    touch(dir.file("Data/Log.TXT"), "audit");
    const std::string logPath = dir.path() + "\\DATA\\log.txt";
    EXPECT_TRUE(os::FileExists(logPath));
    // A folder is no file and a file no folder, each found through a differently cased path.
    EXPECT_FALSE(os::FileExists(dir.path() + "\\data"));
    EXPECT_TRUE(os::DirectoryExists(dir.path() + "\\data"));
    EXPECT_FALSE(os::DirectoryExists(logPath));

    // With the third argument true the copy refuses an existing target, even one named in other
    // case; false overwrites it.
    EXPECT_TRUE(os::CopyFile(logPath, dir.path() + "\\data\\Copy.txt", true));
    EXPECT_EQ(fileBytes(dir.file("Data/Copy.txt")), "audit");
    EXPECT_FALSE(os::CopyFile(logPath, dir.path() + "\\data\\COPY.TXT", true));
    touch(dir.file("Data/Copy.txt"), "old");
    EXPECT_TRUE(os::CopyFile(logPath, dir.path() + "\\data\\COPY.TXT", false));
    EXPECT_EQ(fileBytes(dir.file("Data/Copy.txt")), "audit");

    EXPECT_TRUE(os::DeleteFile(dir.path() + "\\data\\copy.TXT"));
    EXPECT_FALSE(fs::exists(dir.file("Data/Copy.txt")));
    EXPECT_FALSE(os::DeleteFile(dir.path() + "\\data\\copy.TXT"));
    // Deleting fails for a file already gone and for a folder.
    EXPECT_FALSE(os::DeleteFile(dir.path() + "\\data"));
}

TEST(FileHelpers, RenameNeverOverwritesAnotherFile) {
    TempDir dir;
    touch(dir.file("EBill.dat"), "new");
    touch(dir.file("EBill.old"), "old");
    // The target exists under other case, so the rename is refused and its content kept.
    EXPECT_FALSE(os::RenameFile(dir.file("ebill.dat"), dir.file("EBILL.OLD")));
    EXPECT_EQ(fileBytes(dir.file("EBill.old")), "old");

    ASSERT_TRUE(os::DeleteFile(dir.file("ebill.OLD")));
    EXPECT_TRUE(os::RenameFile(dir.file("ebill.dat"), dir.file("EBill.old")));
    EXPECT_EQ(fileBytes(dir.file("EBill.old")), "new");
    EXPECT_FALSE(fs::exists(dir.file("EBill.dat")));

    // A change of case only renames the same file.
    EXPECT_TRUE(os::RenameFile(dir.file("EBill.old"), dir.file("EBILL.OLD")));
    EXPECT_TRUE(fs::exists(dir.file("EBILL.OLD")));
    EXPECT_FALSE(fs::exists(dir.file("EBill.old")));
    EXPECT_FALSE(os::RenameFile(dir.file("missing"), dir.file("other")));
}

TEST(FileHelpers, ForceDirectoriesReportsAFolderThatCannotBeMade) {
    TempDir dir;
    EXPECT_TRUE(os::ForceDirectories(dir.path() + "\\Data\\New Co\\Sub"));
    EXPECT_TRUE(fs::is_directory(dir.file("Data/New Co/Sub")));
    // Making folders that already exist, named in other case, still succeeds.
    EXPECT_TRUE(os::ForceDirectories(dir.path() + "\\DATA\\new co"));

    touch(dir.file("plain"));
    // A plain file in the way, or an empty path, makes it fail.
    EXPECT_FALSE(os::ForceDirectories(dir.file("plain/below")));
    EXPECT_FALSE(os::ForceDirectories(""));

    ScopedRoot scopedRoot;
    // The C: path is mapped first, so the folder is made under the scoped root's temp.
    EXPECT_TRUE(os::ForceDirectories("C:\\temp\\Sub"));
    EXPECT_TRUE(fs::is_directory(os::InstallRoot() + "/temp/Sub"));
}

TEST(FileHelpers, ListFilesMatchesWildcardsWithoutRegardToCase) {
    TempDir dir;
    for (const char* name : {"Acme.ini", "BETA.INI", "gamma.ini.bak", "Temp1.dbf", "temp2.DBF", "Temp10.dbf", "README"})
        touch(dir.file(name));
    // A folder whose name matches *.ini shows that listing leaves folders out.
    fs::create_directories(dir.file("Folder.ini"));
    using Names = std::vector<std::string>;
    struct Case {
        const char* pattern;
        Names expected;
    } cases[] = {
        {"*.ini", {"Acme.ini", "BETA.INI"}},
        {"temp?.dbf", {"Temp1.dbf", "temp2.DBF"}},
        {"TEMP*.DBF", {"Temp1.dbf", "Temp10.dbf", "temp2.DBF"}},
        {"readme.*", {"README"}},
        {"*.*", {"Acme.ini", "BETA.INI", "gamma.ini.bak", "README", "Temp1.dbf", "Temp10.dbf", "temp2.DBF"}},
        {"*.xyz", {}},
    };
    // Names match and sort without regard to case (Temp10 before temp2), *.* matches README with
    // no dot, and temp? takes one character, leaving out Temp10.
    for (const Case& c : cases)
        EXPECT_EQ(os::ListFiles(dir.path() + "\\", c.pattern), c.expected) << c.pattern;
    EXPECT_TRUE(os::ListFiles(dir.file("missing"), "*").empty());
}

TEST(FileHelpers, TempFileNamesAreNewAndUnique) {
    ScopedRoot scopedRoot;
    std::string first = os::TempFileName("RS");
    std::string second = os::TempFileName("RS");
    // Each name is a new empty file in the temp folder starting with the prefix, and the two calls
    // give different names.
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_EQ(os::ExtractFilePath(name), os::TempFolder() + "/");
        EXPECT_EQ(os::ExtractFileName(name).substr(0, 2), "RS");
        EXPECT_TRUE(fs::is_regular_file(name));
        EXPECT_EQ(fs::file_size(name), 0u);
    }
}

TEST(PathHelpers, UnderstandBothSeparators) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
        const char* asIni;
    } cases[] = {
        {"c:\\temp\\temp1.dbf", "temp1.dbf", "c:\\temp\\", ".dbf", "c:\\temp\\temp1.ini"},
        {"/data/Acme/Sales.DBF", "Sales.DBF", "/data/Acme/", ".DBF", "/data/Acme/Sales.ini"},
        {"C:README", "README", "C:", "", "C:README.ini"},
        {"dir.v2\\file", "file", "dir.v2\\", "", "dir.v2\\file.ini"},
        {"a.b.c", "a.b.c", "", ".c", "a.b.ini"},
        {"", "", "", "", ".ini"},
    };
    // The folder keeps its trailing separator and a bare drive C: counts as one; only a dot in the
    // last component starts the extension, so dir.v2 has none and a.b.c changes only .c; an empty
    // path gets just the new extension.
    for (const Case& c : cases) {
        EXPECT_EQ(os::ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(os::ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(os::ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(os::ChangeFileExt(c.path, ".ini"), c.asIni) << c.path;
    }
    EXPECT_EQ(os::IncludeTrailingPathDelimiter("c:\\temp"), "c:\\temp\\");
    EXPECT_EQ(os::IncludeTrailingPathDelimiter("/data"), "/data/");
    EXPECT_EQ(os::IncludeTrailingPathDelimiter("/data/"), "/data/");
}
