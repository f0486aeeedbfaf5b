// Help > Contents: the help file handed to a stand-in for xdg-open on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/HelpFile.h"
#include "os/Paths.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "ui/Application.h"
#include "ui/DialogResponder.h"

namespace fs = std::filesystem;

namespace {

// Creates any missing parent folders first, so a test can write a help file under root/program
// before that folder exists.
void WriteFile(const std::string& Path, const std::string& Text) {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// Each test gets its own temporary folder holding an installation root whose name has blanks and
// both kinds of quote, a bin folder for the viewer script, and the record file the script writes.
class HelpFileTest : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        // An installation root whose path holds blanks and both quotes.
        root = dir.file("Quenmark \"Shop\" 'B'");
        fs::create_directories(root);
        viewerFolder = dir.file("bin");
        fs::create_directories(viewerFolder);
        record = dir.file("viewer.txt");
    }
    // A viewer that writes its argument count and each argument on a line.
    void installViewer() {
        const std::string viewer = viewerFolder + "/xdg-open";
        // The script writes to record.part and then renames it, so the record appears whole and
        // waitForRecord never reads a half-written file.
        WriteFile(viewer, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" + record +
                              ".part'\nmv '" + record + ".part' '" + record + "'\n");
        // Without the execute bits the shell could not run the script when it is found on PATH.
        chmod(viewer.c_str(), 0755);
    }
    std::string waitForRecord() {
        // The viewer may finish after showContents returns, so this polls up to 500 times at 10
        // ms, about five seconds, before reading the record.
        for (int i = 0; i < 500 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fileBytes(record);
    }
    // Joins each shown dialog as "Caption: Text", the form the expected strings such as "Error:
    // Failed to execute QMHelp.html" take.
    std::vector<std::string> texts(const TDialogScript& Script) {
        std::vector<std::string> shown;
        for (const TDialogRequest& request : Script.Shown())
            shown.push_back(request.Caption + ": " + request.Text);
        return shown;
    }

    TempDir dir;
    std::string root, viewerFolder, record;
};

// Both the HTML and the PDF exist here, and a record of "1" then the HTML path shows that the HTML
// wins and that its path, blanks and quotes included, reaches the viewer as a single argument.
TEST_F(HelpFileTest, TheViewerGetsTheHtmlFileAsOneArgument) {
    ScopedEnv rootEnv("QUENMARK_ROOT", root);
    ScopedEnv path("PATH", viewerFolder + ":/usr/bin:/bin");
    installViewer();
    const std::string html = root + "/program/QMHelp.html";
    WriteFile(html, "<html></html>");
    WriteFile(root + "/program/QMHelp.pdf", "%PDF");

    // No answer is queued, since a successful open is expected to show no dialog.
    TDialogScript script;  // no message
    EXPECT_TRUE(HelpFile::showContents());
    EXPECT_EQ(waitForRecord(), "1\n" + html + "\n");
}

TEST_F(HelpFileTest, ThePdfFileServesWhenThereIsNoHtmlFile) {
    ScopedEnv rootEnv("QUENMARK_ROOT", root);
    ScopedEnv path("PATH", viewerFolder + ":/usr/bin:/bin");
    installViewer();
    const std::string pdf = root + "/program/QMHelp.pdf";
    WriteFile(pdf, "%PDF");

    TDialogScript script;
    EXPECT_TRUE(HelpFile::showContents());
    EXPECT_EQ(waitForRecord(), "1\n" + pdf + "\n");
}

TEST_F(HelpFileTest, AnInstallationWithoutTheHelpContentSaysSoAndStartsNoViewer) {
    ScopedEnv rootEnv("QUENMARK_ROOT", root);
    ScopedEnv path("PATH", viewerFolder + ":/usr/bin:/bin");
    installViewer();
    TDialogScript script;
    script.Answer(mrOk);
    // With neither file present the message names the HTML file, and the record never appears
    // because no viewer ran.
    EXPECT_FALSE(HelpFile::showContents());
    EXPECT_EQ(texts(script), std::vector<std::string>{"Error: Failed to execute QMHelp.html"});
    EXPECT_FALSE(fs::exists(record));
}

// PATH holds only the bin folder with no xdg-open in it, so no viewer can start; the message names
// QMHelp.html while no help file exists, then QMHelp.pdf once the PDF is written, so it reports
// whichever file was chosen.
TEST_F(HelpFileTest, NoViewerOrNoHelpFileIsReported) {
    ScopedEnv rootEnv("QUENMARK_ROOT", root);
    ScopedEnv path("PATH", viewerFolder);  // no xdg-open in it
    {
        TDialogScript script;
        script.Answer(mrOk);
        EXPECT_FALSE(HelpFile::showContents());
        EXPECT_EQ(texts(script), std::vector<std::string>{"Error: Failed to execute QMHelp.html"});
    }
    WriteFile(root + "/program/QMHelp.pdf", "%PDF");
    {
        TDialogScript script;
        script.Answer(mrOk);
        EXPECT_FALSE(HelpFile::showContents());
        EXPECT_EQ(texts(script), std::vector<std::string>{"Error: Failed to execute QMHelp.pdf"});
    }
}

}  // namespace
