#pragma once
// A small disk for tests of a full one: a tmpfs of the given size mounted
// on a folder, unmounted again when the object goes. Where this process may
// not mount one, Mounted() is false and Why() says why, so the test can be
// skipped.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class SmallDisk {
public:
    SmallDisk(const std::string& folder, size_t bytes) : folder_(folder) {
        std::filesystem::create_directory(folder_);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_)
            why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

    // Takes every free block of the disk into a file of its own (again,
    // after something was freed).
    void Fill() {
        const int fd = open(filler().c_str(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0666);
        std::vector<char> block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    void Free() { std::filesystem::remove(filler()); }
    // Keeps room for the file to grow by bytes, taken before the disk fills
    // (its length stays as it is); false when there is not that much room.
    bool Reserve(const std::string& file, size_t bytes) {
        const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
        struct stat st {};
        const bool kept = fd >= 0 && fstat(fd, &st) == 0 &&
                          fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, static_cast<off_t>(bytes)) == 0;
        if (fd >= 0)
            close(fd);
        return kept;
    }

private:
    std::string filler() const { return folder_ + "/filler"; }

    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};
