/*
 * Tests the source checks three ways: anonymousHelpers against a table of small texts,
 * checkHelperNames and checkNamedPaths against trees written into a temporary folder, and both
 * checks against the real repository, where each offence becomes a test failure.
 */
#include <gtest/gtest.h>

#include "SourceCheck.h"
#include "TreeFile.h"
#include "support/TempDir.h"

namespace {

struct HelperCase {
    const char* what;
    const char* text;
    std::vector<HelperName> expected;
};

const HelperCase kHelperCases[] = {
    {"a helper on one line", "namespace {\nint Twice(int x) { return 2 * x; }\n}\n", {{2, "Twice"}}},
    {"a signature over lines, its brace alone",
     "namespace {\nstd::string\nJoined(const A& a,\n       const B& b)\n{\n    return {};\n}\n}  // namespace\n",
     {{3, "Joined"}}},
    {"a named namespace inside an anonymous one", "namespace {\nnamespace parts {\nvoid Inner() {}\n}\n}\n",
     {{3, "Inner"}}},
    {"outside any anonymous namespace", "int Outside() { return 1; }\nnamespace xb {\nint Named() { return 2; }\n}\n",
     {}},
    {"members, inline and out of line",
     "namespace {\nstruct TKeep {\n    int Value() const { return 1; }\n};\nint TKeep::Other() { return 2; }\n"
     "TKeep::~TKeep() {}\n}\n",
     {}},
    {"initialisers, lambdas, declarations, operators and macros",
     "namespace {\nconst auto Lambda = [](int x) { return x; };\nconst int Table[] = {1, 2};\nint Declared(int);\n"
     "bool operator<(const A& a, const A& b) { return a.v < b.v; }\nDEFINE_HELPER(Name) {}\n}\n",
     {}},
    {"a brace-initialised variable whose type holds parentheses, and a trailing return type",
     "namespace {\nstd::atomic<void (*)()> Hook{nullptr};\nauto Sum(int a) noexcept -> int { return a; }\n}\n",
     {{3, "Sum"}}},
    {"a return type whose template arguments hold a function type",
     "namespace {\nstd::function<void(int)> Handler() { return {}; }\n"
     "std::map<int, std::function<bool()>> Table() { return {}; }\n}\n",
     {{2, "Handler"}, {3, "Table"}}},
    {"a template head with a default, and a default argument in braces",
     "namespace {\ntemplate <class T, int N = 2>\nT Scaled(T v) { return v * N; }\nvoid Shown(Options o = {}) {}\n}\n",
     {{3, "Scaled"}, {4, "Shown"}}},
    {"comments, literals and directives hide nothing and shift no line",
     "namespace {\n// void Commented() {\n/* void Block() {\n} */\nconst char* s = \"namespace { void Quoted() {\";\n"
     "#define MAKE(x) \\\n    void x() {\nconst char c = '{';\nconst int n = 1'000;\n"
     "const char* r = R\"x(}} void Raw() { )x\";\nvoid afterAll() {}\n}\n",
     {{11, "afterAll"}}},
};

}  // namespace

TEST(SourceCheck, FindsTheFunctionsDefinedInAnonymousNamespaces) {
    for (const auto& c : kHelperCases) {
        const auto found = anonymousHelpers(c.text);
        // The size is asserted first so a case finding too few or too many names stops before the
        // loop indexes past the expected list.
        ASSERT_EQ(found.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].name, c.expected[i].name) << c.what;
            EXPECT_EQ(found[i].line, c.expected[i].line) << c.what;
        }
    }
}

TEST(SourceCheck, NamesFileAndLineOfEachCapitalHelper) {
    TempDir root;
    const std::filesystem::path src = root.path();
    writeTreeFile(src / "base/Good.cpp", "namespace {\nint twice(int x) { return 2 * x; }\n}\n");
    writeTreeFile(src / "xbengine/Bad.cpp",
                  "#include \"x.h\"\nnamespace {\n\nbool IsBlank(char c) { return c == ' '; }\n}\n");
    writeTreeFile(src / "ui/Bad.h", "namespace {\ninline void helper() {}\ninline void Helper() {}\n}\n");

    const auto found = checkHelperNames(src);
    // Results are sorted by relative path, so ui/Bad.h comes before xbengine/Bad.cpp;
    // base/Good.cpp gives none.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].file, "ui/Bad.h");
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[1].file, "xbengine/Bad.cpp");
    EXPECT_EQ(found[1].line, 4);
    EXPECT_NE(found[1].reason.find("IsBlank"), std::string::npos);
}

TEST(SourceCheck, NamesFileAndLineOfEachMissingPath) {
    TempDir root;
    const std::filesystem::path repo = root.path();
    writeTreeFile(repo / "src/ui/PdfPrinter.cpp", "\n");
    writeTreeFile(repo / "README.md", "`src/ui/` and `src/ui/PdfPrinter.cpp`.\nThe tool is `build/src/Tool`.\n"
                              "Not `src/ui/pdfPrinter.cpp`, and src/<name>/ is no path.\n");
    writeTreeFile(repo / "docs/CONTRIBUTING.md", "Units are named as `Qmtable.cpp` is.\n\nsee src/gone/Away.h.\n");
    writeTreeFile(repo / "src/ui/printing/PagedPrinter.h", "\n");
    writeTreeFile(repo / "src/controls/Qmdbigrd.cpp", "\n");
    // Bare names here are looked for in src/ui and below: PdfPrinter.cpp and
    // printing/PagedPrinter.h pass, Gone.h is missing, and Qmdbigrd.cpp exists only in
    // src/controls, so it is reported; a name with a folder before it or ending .in is not bare.
    writeTreeFile(repo / "src/ui/README.md", "Here: src/ui/PdfPrinter.cpp; there: src/reporting\n"
                                             "`PdfPrinter.cpp` prints through PagedPrinter.h.\n"
                                             "Not `Gone.h`, nor Qmdbigrd.cpp, which is another folder's;\n"
                                             "controls/Qmdbigrd.cpp is no bare name, nor PdfPrinter.cpp.in.\n");
    // The top-level build folder and hidden folders are skipped, so neither of these paths is
    // reported.
    writeTreeFile(repo / "build/README.md", "src/built.h\n");
    writeTreeFile(repo / ".hidden/README.md", "src/hidden.h\n");

    struct Expected { std::string file; int line; std::string path; };
    const std::vector<Expected> expected = {
        {"README.md", 3, "src/ui/pdfPrinter.cpp"},
        {"docs/CONTRIBUTING.md", 3, "src/gone/Away.h"},
        {"src/ui/README.md", 1, "src/reporting"},
        {"src/ui/README.md", 3, "Gone.h"},
        {"src/ui/README.md", 3, "Qmdbigrd.cpp"},
    };
    const auto found = checkNamedPaths(repo);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].file, expected[i].file);
        EXPECT_EQ(found[i].line, expected[i].line) << found[i].file;
        // Only the path has to appear in the reason; its wording is not pinned.
        EXPECT_NE(found[i].reason.find(expected[i].path), std::string::npos) << found[i].reason;
    }
}

TEST(SourceCheck, TheSourceTreeNamesItsHelpersLowerCamel) {
    for (const auto& v : checkHelperNames(QM_SOURCE_DIR "/src"))
        ADD_FAILURE() << "src/" << v.file << ":" << v.line << ": " << v.reason;
}

TEST(SourceCheck, EveryPathTheDocumentsNameExists) {
    for (const auto& v : checkNamedPaths(QM_SOURCE_DIR))
        ADD_FAILURE() << v.file << ":" << v.line << ": " << v.reason;
}
