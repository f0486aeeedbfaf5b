/*
 * Runs the layer check on a small tree written for the test, then on the real source tree, where
 * each offence it reports becomes a test failure naming the src/ file and line.
 */
#include <gtest/gtest.h>

#include "LayerCheck.h"
#include "TreeFile.h"
#include "support/TempDir.h"

TEST(LayerCheck, NamesFileAndLineOfEachBrokenInclude) {
    TempDir root;
    const std::filesystem::path src = root.path();
    writeTreeFile(src / "base/Good.h", "#include \"os/Paths.h\"\n#include <string>\n");
    writeTreeFile(src / "base/Up.cpp", "// x\n#include \"base/Good.h\"\n#include \"ui/Forms.h\"\n");
    writeTreeFile(src / "fts/Peer.cpp", "#include \"xbengine/Engine.h\"\n");
    writeTreeFile(src / "data/Qt.cpp", "\n\n#include <QString>\n");
    writeTreeFile(src / "ui/Qt.cpp", "#include <QtWidgets/QWidget>\n#include <QString>\n");
    writeTreeFile(src / "sales/Receipt.cpp", "#include \"patients/PatientInfo.h\"\n");
    writeTreeFile(src / "patients/Back.cpp", "#include \"sales/Receipt.h\"\n");
    writeTreeFile(src / "main.cpp", "#include \"shell/LogoMain.h\"\n");
    writeTreeFile(src / "newfolder/X.cpp", "\n");

    struct Expected { std::string file; int line; };
    const std::vector<Expected> expected = {
        {"base/Up.cpp", 3}, {"data/Qt.cpp", 3}, {"fts/Peer.cpp", 1},
        {"newfolder/X.cpp", 0}, {"patients/Back.cpp", 1},
    };
    const auto found = CheckLayers(src);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].file, expected[i].file);
        EXPECT_EQ(found[i].line, expected[i].line) << found[i].file;
        EXPECT_FALSE(found[i].reason.empty());
    }
}

TEST(LayerCheck, TheSourceTreeKeepsItsLayers) {
    const auto found = CheckLayers(QM_SOURCE_DIR "/src");
    for (const auto& v : found)
        ADD_FAILURE() << "src/" << v.file << ":" << v.line << ": " << v.reason;
}
