#pragma once
// Typed access to one settings file. Each key is described once, with its
// section, name and default, and the description's type decides how the text
// in the file is read and written. Nothing is kept open or cached: every read
// and write goes to the file, so a value another workstation saved is seen at
// the next read.
//
// Several workstations share a company's settings, so every write is a
// read-modify-write under the file's own lock that puts a complete new file
// in place by renaming: a reader sees the old file or the new one, never part
// of one, and two writers never lose each other's change. The new file and
// then its name are flushed to the disk, so a power cut leaves the old file
// or the new one too; a copy a stopped save leaves beside the file is
// removed at the next open (RemoveStrayCopies).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;

struct TTextKey {
    std::string_view Section;
    std::string_view Ident;
    std::string_view Default;
};

// Decimal text; a missing key or a text that is not a number reads as Default.
struct TIntegerKey {
    std::string_view Section;
    std::string_view Ident;
    int Default;
};

// "1" or "0"; any non-zero integer reads as true, anything else as Default.
struct TBoolKey {
    std::string_view Section;
    std::string_view Ident;
    bool Default;
};

// New values for several keys of one settings file, gathered to be written
// together (TSettingsFile::Write), so that the file holds all of them or,
// when the write fails, none.
class TSettingsChanges {
public:
    TSettingsChanges& Write(const TTextKey& Key, const std::string& Value);
    TSettingsChanges& Write(const TIntegerKey& Key, int Value);
    TSettingsChanges& Write(const TBoolKey& Key, bool Value);
    TSettingsChanges& WriteFloat(const TTextKey& Key, double Value);

private:
    friend class TSettingsFile;
    std::vector<std::function<void(TIniFile& Text)>> changes_;
};

class TSettingsFile {
public:
    // A bare name lives in the Windows folder; paths go through the path mapping.
    explicit TSettingsFile(std::string FileName) : fileName_(std::move(FileName)) {}

    const std::string& FileName() const { return fileName_; }

    std::string Read(const TTextKey& Key) const;
    int Read(const TIntegerKey& Key) const;
    bool Read(const TBoolKey& Key) const;
    // Writing creates the file and the section when missing; a missing folder
    // is not created. A file that cannot be written raises EIniFileException
    // "Unable to write to Data/Shop/Company.ini" (named from the installation
    // root), then why: another workstation or program holds it, or the
    // system's error in words.
    void Write(const TTextKey& Key, const std::string& Value);
    void Write(const TIntegerKey& Key, int Value);
    void Write(const TBoolKey& Key, bool Value);
    // Writes every change in one rewrite of the file, as one key is written:
    // when it raises, the file is as it was (a missing one stays missing).
    void Write(const TSettingsChanges& Changes);
    // Reads the value, lets Change turn it into the new one and writes that,
    // all under one lock, so that counts kept by several workstations stay
    // exact. Returns the value read.
    int Update(const TIntegerKey& Key, const std::function<int(int Old)>& Change);

    // Removes the copies beside the file that saves stopped midway left
    // ("Company.ini.saving-k3Xa9Q"), when no save holds the file; a copy a save at
    // another workstation is writing is never taken. Called when the file
    // is opened for use (a company's open); costs a look at the folder.
    void RemoveStrayCopies() const;

    // How long a write waits for the file that another workstation or
    // program holds, 10 seconds unless set; the time before.
    static int SetLockTimeout(int Milliseconds);

    // Numbers kept as text (tax rates, offsets, last numbers). The text, or
    // the key's default text when it is missing or blank, is converted with
    // the class library's conversions; a text that is not a number raises
    // EConvertError rather than passing for a wrong amount.
    double ReadFloat(const TTextKey& Key) const;
    void WriteFloat(const TTextKey& Key, double Value);
    int ReadInteger(const TTextKey& Key) const;

private:
    std::string readNumberText(const TTextKey& Key) const;
    // The file on this machine, as the INI object resolves it.
    std::string mappedPath() const;
    // Under the file's lock, runs Change on the file's text in memory and
    // writes the new text into a copy beside the file, which it renames over
    // the file. Raises EIniFileException, with why, when the lock is not had,
    // the folder is missing, nothing can be written, or the new file or its
    // name could not be flushed to the disk.
    void rewrite(const std::function<void(TIniFile& Text)>& Change) const;

    std::string fileName_;
};
