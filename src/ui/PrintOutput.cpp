/*
 * Decides where printed files are written and tells the user where a finished job went.
 * newPrintFile joins the folder, the cleaned caption and a time stamp, then claims the first free
 * variant of that name by creating it exclusively. printFilePath places a file a job named.
 * announcePrinted puts the message in the printing window's status bar, or else hands it to one
 * process-wide hook that setPrintedHook replaces.
 */
#include "ui/PrintOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "base/DateTime.h"
#include "os/Paths.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Text1252.h"

namespace {

const char* const PrintDirVariable = "QUENMARK_PRINT_DIR";
const char* const DocumentsSubfolder = "/Quenmark";
const char* const StampFormat = "yyyy-mm-dd hh-nn-ss";
const char* const PrintedTo = "Printed to ";
const char* const SentTo = "Sent to ";
// A name taken this many times over in one second is not worth more tries.
constexpr int MaxNameTries = 1000;

// As a function-local static, the hook exists before any caller sets or reads it.
TPrintedHook& printedHook() {
    static TPrintedHook hook;
    return hook;
}

// The caption as a file name (UTF-8): characters other programs stumble
// over become "_", trailing blanks and dots go.
std::string fileNameOf(const std::string& Caption) {
    QString name = ToQString(Caption);
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // For example, "Q1: Sales. " becomes "Q1_ Sales". A caption left empty after cleaning becomes
    // "Print".
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('.')))
        name.chop(1);
    return name.isEmpty() ? std::string("Print") : name.toStdString();
}

// Makes Path when no file has it; false when it exists or cannot be made.
bool claim(const std::string& Path) {
    // With O_EXCL the call fails with EEXIST when the path already exists, so two jobs in the same
    // second cannot claim one name. The descriptor is needed only to create the file.
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool isBareName(const std::string& Name) {
    // A bare name has no folder part and no colon; anything else is treated as a path.
    return os::ExtractFileName(Name) == Name && Name.find(':') == std::string::npos;
}

TStatusBar* statusBarOf(TForm* Window) {
    if (!Window)
        return nullptr;
    // The first status bar among the window's components receives the message.
    for (int i = 0; i < Window->ComponentCount(); ++i)
        if (auto* bar = dynamic_cast<TStatusBar*>(Window->Components(i)))
            return bar;
    return nullptr;
}

}  // namespace

std::string printFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv(PrintDirVariable); folder && *folder)
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString() + DocumentsSubfolder;
}

std::string newPrintFile(const std::string& Caption) {
    const std::string folder = printFolder();
    if (!os::ForceDirectories(folder))
        return "";
    const std::string stem = folder + "/" + fileNameOf(Caption) + " " + FormatDateTime(StampFormat, Now());
    // Tries "stem.pdf", then "stem (2).pdf", up to "stem (1000).pdf". Any failure other than an
    // existing file stops the search at once with an empty result.
    for (int n = 1; n <= MaxNameTries; ++n) {
        const std::string path = stem + (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + ".pdf";
        if (claim(path))
            return path;
        if (errno != EEXIST)
            return "";
    }
    return "";
}

std::string printFilePath(const std::string& Name) {
    if (!isBareName(Name))
        return os::MapPath(Name);
    const std::string folder = printFolder();
    os::ForceDirectories(folder);
    return folder + "/" + Name;
}

std::string printMessage(const std::string& File, const std::string& Printer) {
    return File.empty() ? SentTo + Printer : PrintedTo + File;
}

void setPrintedHook(TPrintedHook Hook) { printedHook() = std::move(Hook); }

void announcePrinted(const std::string& Message, TForm* Window) {
    if (TStatusBar* bar = statusBarOf(Window)) {
        // A simple bar, or one with no panels, shows the text itself; otherwise the first panel
        // takes it.
        if (bar->SimplePanel() || bar->PanelCount() == 0)
            bar->SetSimpleText(Message);
        else
            bar->Panels(0)->SetText(Message);
    } else if (printedHook()) {
        printedHook()(Message);
    }
}
