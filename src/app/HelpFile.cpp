/*
 * Finds the program's help file and opens it with the desktop opener (xdg-open), showing an error
 * box when there is no file or it cannot be started.
 */
#include "app/HelpFile.h"

#include "os/Paths.h"
#include "os/ProcessStart.h"
#include "ui/Dialogs.h"

namespace {

const char* const HtmlHelp = "QMHelp.html";
const char* const PdfHelp = "QMHelp.pdf";
const char* const Viewer = "xdg-open";

std::string inProgramFolder(const char* Name) {
    return os::MapPath(os::IncludeTrailingPathDelimiter(os::InstallRoot()) + "program/" + Name);
}

}  // namespace

namespace HelpFile {

// The HTML help wins over the PDF when both exist; the result is "" when neither is in the program
// folder.
std::string helpFileName() {
    for (const char* name : {HtmlHelp, PdfHelp}) {
        std::string path = inProgramFolder(name);
        if (os::FileExists(path))
            return path;
    }
    return "";
}

bool showContents() {
    std::string path = helpFileName();
    // The path is one argument however many blanks or quotes it holds.
    if (!path.empty() && os::StartProgram(Viewer, {path}))
        return true;
    MessageDlg(std::string("Failed to execute ") + (path.empty() ? HtmlHelp : os::ExtractFileName(path)), mtError,
               {mbOK});
    return false;
}

}  // namespace HelpFile
