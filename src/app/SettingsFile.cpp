#include "app/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/IniFiles.h"
#include "base/SysUtils.h"
#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/Paths.h"

namespace {

std::string text(std::string_view s) { return std::string(s); }

// A writer holds the lock for one small file rewrite; waiting longer than
// this means something is wrong with the folder.
int settingsLockTimeoutMs = 10000;

// Closes a descriptor however the rewrite ends.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int Fd) : fd_(Fd) {}
    ~TFileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

enum class TReadResult { Read, Missing, Unreadable };

TReadResult readAll(const std::string& Path, std::string& Content) {
    Content.clear();
    TFileDescriptor fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? TReadResult::Missing : TReadResult::Unreadable;
    char buffer[8192];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0)
            return TReadResult::Read;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return TReadResult::Unreadable;
        }
        Content.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

std::string TSettingsFile::mappedPath() const { return TIniFile(fileName_).mappedPath(); }

int TSettingsFile::SetLockTimeout(int Milliseconds) { return std::exchange(settingsLockTimeoutMs, Milliseconds); }

// Opens the file at Path and locks it for writing, waiting up to TimeoutMs
// (creating the file when asked). A writer that replaced the file meanwhile
// leaves the lock on a file no longer there, so the lock counts only while
// Path still names the locked file. -1 when the file cannot be opened or
// locked, errno saying why: EAGAIN when another holder kept the lock.
static int lockSettingsFile(const std::string& Path, bool Create, int TimeoutMs) {
    for (;;) {
        int fd = ::open(Path.c_str(), O_RDWR | O_CLOEXEC | (Create ? O_CREAT : 0), 0666);
        if (fd < 0)
            return -1;
        if (!os::FileLock(fd).Lock(0, 0, os::LockKind::Exclusive, TimeoutMs)) {
            // The last try met the other holder's lock.
            const int error = errno == EACCES || errno == EINTR ? EAGAIN : errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) == 0 && ::stat(Path.c_str(), &named) == 0 && locked.st_ino == named.st_ino &&
            locked.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
}

// The copy a save writes beside the file: its name, ".saving-" and six
// letters or digits, a name no user gives a file of their own (a stray
// copy is removed unasked).
constexpr const char* CopyMark = ".saving-";
constexpr size_t CopySuffixLength = 6;

static bool isCopyOf(const std::string& Name, const std::string& Copy) {
    const std::string mark = CopyMark;
    if (Copy.size() != Name.size() + mark.size() + CopySuffixLength || Copy.compare(0, Name.size(), Name) != 0 ||
        Copy.compare(Name.size(), mark.size(), mark) != 0)
        return false;
    return std::all_of(Copy.end() - CopySuffixLength, Copy.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Makes a new copy beside the file at Path, open for writing; -1 when none
// can be made.
static int createCopy(const std::string& Path, std::string& CopyPath) {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<size_t> pick(0, sizeof Letters - 2);
    // A name taken by a copy a stopped save left is passed over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        CopyPath = Path + CopyMark;
        for (size_t i = 0; i < CopySuffixLength; ++i)
            CopyPath += Letters[pick(rng)];
        const int fd = os::OpenFile(CopyPath, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// "Unable to write to Data/Shop/Company.ini.", then why in words: the step
// Op on Path failed with Error.
static EIniFileException writeFailure(const std::string& Shown, os::FileOp Op, const std::string& Path, int Error) {
    return EIniFileException("Unable to write to " + Shown + ". " + os::DescribeFileFailure({Op, Path, Error}));
}

// Writes Text into the new copy at Fd with the file's Mode, flushes and
// closes it, then gives it the file's name Path: its bytes reach the disk
// before its name replaces the file's. False when a step failed, Op that
// step and errno why.
static bool placeCopy(int Fd, const std::string& CopyPath, const std::string& Path, mode_t Mode,
                      const std::string& Text, os::FileOp& Op) {
    Op = os::FileOp::Write;
    bool done = ::fchmod(Fd, Mode) == 0 && os::WriteAt(Fd, Text.data(), Text.size(), 0);
    if (done) {
        Op = os::FileOp::Flush;
        done = os::SyncFile(Fd);
    }
    const int error = errno;
    os::CloseFile(Fd);
    errno = error;
    if (!done)
        return false;
    Op = os::FileOp::Rename;
    return os::RenameOver(CopyPath, Path);
}

void TSettingsFile::rewrite(const std::function<void(TIniFile& Text)>& Change) const {
    const std::string path = mappedPath(), folder = os::ExtractFilePath(path);
    const std::string shown = os::ShownPath(path);

    // Closing the descriptor at the end releases the lock.
    TFileDescriptor locked(lockSettingsFile(path, true, settingsLockTimeoutMs));
    if (locked.get() < 0) {
        const int error = errno;
        if (error == EAGAIN)
            throw EIniFileException("Unable to write to " + shown + ": another workstation or program is using it.");
        const bool named = ::access(path.c_str(), F_OK) == 0;
        throw writeFailure(shown, named ? os::FileOp::Open : os::FileOp::Create, path, error);
    }

    std::string content;
    struct stat existing {};
    // A file that exists but cannot be read is left alone rather than
    // replaced by one holding only the new line.
    if (readAll(path, content) == TReadResult::Unreadable || ::fstat(locked.get(), &existing) != 0)
        throw writeFailure(shown, os::FileOp::Open, path, errno);
    // An empty file is most often the one the lock has just made; a refused
    // save takes it away again, as a company's registry file left empty
    // would list a company that was never made.
    auto refused = [&](os::FileOp Op, int Error) {
        if (existing.st_size == 0)
            os::RemoveFile(path);
        return writeFailure(shown, Op, path, Error);
    };

    // The new text is made in memory: the copy beside the file is the only
    // file a save writes, through the calls that keep its order on the disk.
    TMemIniFile changed(shown, content);
    Change(changed);

    std::string copyPath;
    const int copyFd = createCopy(path, copyPath);
    if (copyFd < 0)
        throw refused(os::FileOp::Write, errno);
    os::FileOp step;
    if (!placeCopy(copyFd, copyPath, path, existing.st_mode & 07777, changed.Text(), step)) {
        const int error = errno;
        os::RemoveFile(copyPath);
        throw refused(step, error);
    }
    // Until the folder is flushed a power cut may take the new name back.
    if (!os::SyncFolder(folder))
        throw writeFailure(shown, os::FileOp::Flush, folder, errno);
}

void TSettingsFile::RemoveStrayCopies() const {
    const std::string path = mappedPath();
    const std::string folder = os::ExtractFilePath(path), name = os::ExtractFileName(path);
    std::vector<std::string> strays;
    for (const std::string& file : os::ListFiles(folder, name + ".*"))
        if (isCopyOf(name, file))
            strays.push_back(file);
    if (strays.empty())
        return;
    // A save holds the lock from its copy's making to its rename: with the
    // lock held here, every copy is one a stopped save left. A save under
    // way now keeps its copy; the next open removes what is left then.
    TFileDescriptor locked(lockSettingsFile(path, false, 0));
    if (locked.get() < 0)
        return;
    for (const std::string& stray : strays)
        os::RemoveFile(folder + stray);
}

std::string TSettingsFile::Read(const TTextKey& Key) const {
    return TIniFile(fileName_).ReadString(text(Key.Section), text(Key.Ident), text(Key.Default));
}

int TSettingsFile::Read(const TIntegerKey& Key) const {
    return TIniFile(fileName_).ReadInteger(text(Key.Section), text(Key.Ident), Key.Default);
}

bool TSettingsFile::Read(const TBoolKey& Key) const {
    return TIniFile(fileName_).ReadBool(text(Key.Section), text(Key.Ident), Key.Default);
}

TSettingsChanges& TSettingsChanges::Write(const TTextKey& Key, const std::string& Value) {
    changes_.push_back([Key, Value](TIniFile& Text) { Text.WriteString(text(Key.Section), text(Key.Ident), Value); });
    return *this;
}

TSettingsChanges& TSettingsChanges::Write(const TIntegerKey& Key, int Value) {
    changes_.push_back([Key, Value](TIniFile& Text) { Text.WriteInteger(text(Key.Section), text(Key.Ident), Value); });
    return *this;
}

TSettingsChanges& TSettingsChanges::Write(const TBoolKey& Key, bool Value) {
    changes_.push_back([Key, Value](TIniFile& Text) { Text.WriteBool(text(Key.Section), text(Key.Ident), Value); });
    return *this;
}

TSettingsChanges& TSettingsChanges::WriteFloat(const TTextKey& Key, double Value) {
    return Write(Key, FloatToStr(Value));
}

void TSettingsFile::Write(const TSettingsChanges& Changes) {
    rewrite([&](TIniFile& Text) {
        for (const auto& change : Changes.changes_)
            change(Text);
    });
}

void TSettingsFile::Write(const TTextKey& Key, const std::string& Value) {
    Write(TSettingsChanges().Write(Key, Value));
}

void TSettingsFile::Write(const TIntegerKey& Key, int Value) { Write(TSettingsChanges().Write(Key, Value)); }

void TSettingsFile::Write(const TBoolKey& Key, bool Value) { Write(TSettingsChanges().Write(Key, Value)); }

int TSettingsFile::Update(const TIntegerKey& Key, const std::function<int(int Old)>& Change) {
    int old = 0;
    rewrite([&](TIniFile& Text) {
        old = Text.ReadInteger(text(Key.Section), text(Key.Ident), Key.Default);
        Text.WriteInteger(text(Key.Section), text(Key.Ident), Change(old));
    });
    return old;
}

// A value left blank (a cleared edit box saved as typed) stands for the default.
std::string TSettingsFile::readNumberText(const TTextKey& Key) const {
    std::string value = Trim(Read(Key));
    return value.empty() ? text(Key.Default) : value;
}

double TSettingsFile::ReadFloat(const TTextKey& Key) const { return StrToFloat(readNumberText(Key)); }

void TSettingsFile::WriteFloat(const TTextKey& Key, double Value) { Write(Key, FloatToStr(Value)); }

int TSettingsFile::ReadInteger(const TTextKey& Key) const { return StrToInt(readNumberText(Key)); }
