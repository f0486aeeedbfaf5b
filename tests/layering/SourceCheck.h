#pragma once
// Two rules of how the tree is kept, as checks: a free function defined in an
// anonymous namespace (a private helper of ours) is named lowerCamel, and
// every file a README or docs/CONTRIBUTING.md names exists.
//
// A document names a file by its src/... path; a folder's README (its map)
// also by a bare source file name (Journal.h, NsxTree.cpp: a name ending in
// .h or .cpp with no folder before it). A bare name is a file of the map's
// own folder or of a folder below it, never a namesake elsewhere under src/:
// a file that is gone or moved would otherwise pass for any other of its
// name, and the map's reader looks for it beside the map. A map names
// another folder's file by its src/... path. The bare names in
// docs/CONTRIBUTING.md are examples of how files are named and are not read.
//
// The reader of C++ is deliberately small: it blanks comments, literals and
// preprocessor lines, follows braces to know when it stands directly in a
// namespace inside an anonymous one, and there takes a declaration that ends
// in `{` as a function definition when a plain, unqualified name followed by
// `(` opens it and only qualifiers or a trailing return type follow its
// parameters. Initialisers and lambdas (an `=` before the name), operators,
// qualified names (members) and all-capital names (macros) are not helpers.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct SourceOffence {
    std::string file;  // relative to the root checked, e.g. "xbengine/Journal.cpp"
    int line = 0;      // 1-based
    std::string reason;
};

struct HelperName {
    int line = 0;  // the line of the name
    std::string name;
};

// The free functions that one source text defines in anonymous namespaces,
// in the order they stand.
std::vector<HelperName> anonymousHelpers(std::string_view text);

// Every helper below srcRoot (its .h and .cpp files) whose name starts with
// a capital.
std::vector<SourceOffence> checkHelperNames(const std::filesystem::path& srcRoot);

// Every src/... path named in a README.md below repoRoot or in
// docs/CONTRIBUTING.md that is no file or folder under repoRoot, and every
// bare name in a README.md that is no file in its folder or below it.
// Hidden folders and the build folders (build*) at the top are not read.
std::vector<SourceOffence> checkNamedPaths(const std::filesystem::path& repoRoot);
