// The file calls' fault seam: the Nth call of a kind fails with the error
// asked for, once, and the failure is kept and told in words naming the
// folder whole (from the installation root, or in full) and the file.
#include "os/FileIo.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "os/Paths.h"
#include "support/TempDir.h"

namespace {

struct FaultCase {
    os::FileOp op;
    int error;
    std::string words;
    std::string path;  // of the file saved, or of the folder flushed; none, Data/Shop/Pymt.dbf
};

// Runs the calls a save makes of one file: create, write twice, flush, put
// in place (a rename onto its own name), then an open of it; false at the
// first that fails. Of a folder, its flush.
bool saveFile(const std::string& path) {
    if (std::filesystem::is_directory(path))
        return os::SyncFolder(path);
    const int fd = os::OpenFile(path, O_RDWR | O_CREAT);
    if (fd < 0)
        return false;
    const bool written = os::WriteAt(fd, "abc", 3, 0) && os::WriteAt(fd, "def", 3, 3) && os::SyncFile(fd);
    os::CloseFile(fd);
    if (!written || !os::RenameOver(path, path))
        return false;
    const int again = os::OpenFile(path, O_RDONLY);
    os::CloseFile(again);
    return again >= 0;
}

// The process stands in another folder while it lives.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : was_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(was_); }

private:
    std::filesystem::path was_;
};

TEST(FileIoTest, TheNthCallOfAKindFailsOnceWithTheErrorAskedForAndIsToldInWords) {
    const std::string root = os::InstallRoot();
    const std::string folder = root + "/Data/Shop";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Pymt.dbf";
    TempDir outside;
    // A relative path is taken from where the process stands.
    const InFolder inData(root + "/Data");
    const FaultCase cases[] = {
        {os::FileOp::Write, ENOSPC, "The disk holding Data/Shop is full: Pymt.dbf could not be written.", path},
        {os::FileOp::Write, EIO,
         "The disk holding Data/Shop reported a read or write error: Pymt.dbf could not be written.", path},
        {os::FileOp::Flush, EIO,
         "The disk holding Data/Shop reported a read or write error: Pymt.dbf could not be saved to the disk.", path},
        {os::FileOp::Create, EACCES, "Permission was refused in Data/Shop: Pymt.dbf could not be created.", path},
        {os::FileOp::Open, EACCES, "Permission was refused in Data/Shop: Pymt.dbf could not be opened.", path},
        {os::FileOp::Rename, EACCES, "Permission was refused in Data/Shop: Pymt.dbf could not be replaced.", path},
        {os::FileOp::Write, EROFS, "The disk holding Data/Shop is read-only: Pymt.dbf could not be written.", path},
        {os::FileOp::Flush, EIO,
         "The disk holding Data/Shop reported a read or write error: the folder's list of files could not be saved "
         "to the disk.",
         folder},
        {os::FileOp::Write, ENOSPC, "The disk holding Data/Shop is full: Pymt.dbf could not be written.",
         "Shop/Pymt.dbf"},
        {os::FileOp::Flush, EIO,
         "The disk holding " + outside.path() +
             " reported a read or write error: Pymt.dbf could not be saved to the disk.",
         outside.file("Pymt.dbf")},
        {os::FileOp::Write, ENOSPC, "The disk holding " + root + " is full: VO97.ini could not be written.",
         root + "/VO97.ini"},
    };
    for (const FaultCase& c : cases) {
        for (uint64_t nth : {uint64_t(1), uint64_t(2)}) {
            SCOPED_TRACE(c.words + " at call " + std::to_string(nth));
            const std::string& saved = c.path;
            if (!std::filesystem::is_directory(saved))
                std::filesystem::remove(saved);
            os::ClearFileFailure();
            os::FailFileCall(c.op, nth, c.error);
            const bool calledTwice = c.op == os::FileOp::Write;
            EXPECT_EQ(saveFile(saved), nth == 2 && !calledTwice);
            const auto failure = os::FirstFileFailure();
            if (nth == 2 && !calledTwice) {
                EXPECT_FALSE(failure) << "the fault waits for a second call that never comes";
                os::ClearFileFaults();
                continue;
            }
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->error, c.error);
            EXPECT_EQ(os::DescribeFileFailure(*failure), c.words);
            os::ClearFileFailure();
            EXPECT_TRUE(saveFile(saved)) << "the fault struck once";
        }
    }
    os::ClearFileFaults();
}

TEST(FileIoTest, AMissingFileAskedForIsAnAnswerNotAFailure) {
    os::ClearFileFailure();
    EXPECT_LT(os::OpenFile(os::InstallRoot() + "/no such file", O_RDONLY), 0);
    EXPECT_FALSE(os::FirstFileFailure());
}

}  // namespace
