#include "SourceCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

#include "LayerCheck.h"

namespace fs = std::filesystem;

namespace {

bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The run of identifier characters, quotes and dots that ends just before at:
// what stands before a quote that might be a prefix or part of a number.
std::string_view runBefore(std::string_view text, size_t at) {
    size_t start = at;
    while (start > 0 && (isIdentChar(text[start - 1]) || text[start - 1] == '\'' || text[start - 1] == '.'))
        --start;
    return text.substr(start, at - start);
}

// A quote inside a number is a digit separator (1'000), not a literal.
bool isDigitSeparator(std::string_view text, size_t at) {
    const std::string_view run = runBefore(text, at);
    return !run.empty() && std::isdigit(static_cast<unsigned char>(run.front()));
}

bool opensRawString(std::string_view text, size_t at) {
    const std::string_view run = runBefore(text, at);
    return run == "R" || run == "u8R" || run == "uR" || run == "UR" || run == "LR";
}

// A literal left open ends with its line.
size_t endOfQuoted(std::string_view text, size_t at) {
    const char quote = text[at];
    size_t i = at + 1;
    while (i < text.size() && text[i] != quote && text[i] != '\n')
        i += text[i] == '\\' ? 2 : 1;
    return i < text.size() && text[i] == quote ? i + 1 : std::min(i, text.size());
}

size_t endOfRawString(std::string_view text, size_t at) {
    const size_t open = text.find('(', at);
    if (open == std::string_view::npos)
        return text.size();
    const std::string close = ")" + std::string(text.substr(at + 1, open - at - 1)) + "\"";
    const size_t end = text.find(close, open);
    return end == std::string_view::npos ? text.size() : end + close.size();
}

// Where the line of at ends: at its newline, which is left to the reader.
size_t endOfLine(std::string_view text, size_t at) {
    const size_t end = text.find('\n', at);
    return end == std::string_view::npos ? text.size() : end;
}

// A directive runs to the end of its line and on over lines ending in '\'.
size_t endOfDirective(std::string_view text, size_t at) {
    size_t end = endOfLine(text, at);
    while (end < text.size() && end > 0 && text[end - 1] == '\\')
        end = endOfLine(text, end + 1);
    return end;
}

size_t endOfComment(std::string_view text, size_t at) {
    const size_t end = text.find("*/", at + 2);
    return end == std::string_view::npos ? text.size() : end + 2;
}

// The text with comments, string and character literals and preprocessor
// lines turned into blanks; every newline stays, so lines keep their numbers.
std::string codeOnly(std::string_view text) {
    std::string code(text);
    bool lineStart = true;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == ' ' || c == '\t' || c == '\r') {
            lineStart = lineStart || c == '\n';
            ++i;
            continue;
        }
        size_t end = i;
        if (c == '#' && lineStart)
            end = endOfDirective(text, i);
        else if (text.substr(i, 2) == "//")
            end = endOfLine(text, i);
        else if (text.substr(i, 2) == "/*")
            end = endOfComment(text, i);
        else if (c == '"')
            end = opensRawString(text, i) ? endOfRawString(text, i) : endOfQuoted(text, i);
        else if (c == '\'' && !isDigitSeparator(text, i))
            end = endOfQuoted(text, i);
        lineStart = false;
        if (end == i) {
            ++i;
            continue;
        }
        for (size_t k = i; k < end; ++k)
            if (code[k] != '\n')
                code[k] = ' ';
        i = end;
    }
    return code;
}

enum class Scope { AnonymousNamespace, Namespace, Other };

// What a '{' ending this declaration opens.
Scope scopeOpenedBy(const std::string& declaration) {
    static const std::regex anonymous(R"(^\s*(inline\s+)?namespace\s*$)");
    static const std::regex named(R"(^\s*(inline\s+)?namespace\s+[\w:]+\s*$)");
    if (std::regex_match(declaration, anonymous))
        return Scope::AnonymousNamespace;
    if (std::regex_match(declaration, named))
        return Scope::Namespace;
    return Scope::Other;
}

// Where the declaration proper starts, after a leading template <...>.
size_t afterTemplateHead(const std::string& declaration) {
    static const std::regex head(R"(^\s*template\s*<)");
    std::smatch m;
    if (!std::regex_search(declaration, m, head))
        return 0;
    int depth = 1;
    size_t i = m.length(0);
    for (; i < declaration.size() && depth > 0; ++i)
        depth += declaration[i] == '<' ? 1 : declaration[i] == '>' ? -1 : 0;
    return i;
}

bool isMacroName(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

size_t count(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Where the parenthesis opened at open closes; npos when it does not.
size_t closingParen(std::string_view text, size_t open) {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
        if (depth == 0)
            return i;
    }
    return std::string_view::npos;
}

// What may stand between a function's parameters and its body.
bool isFunctionTail(std::string_view tail) {
    static const std::regex allowed(R"(^\s*((const|volatile|noexcept|override|final|try|&&?)\s*|)"
                                    R"(noexcept\s*\([^)]*\)\s*)*(->[\s\S]*|requires[\s\S]*)?$)");
    return std::regex_match(tail.begin(), tail.end(), allowed);
}

// The name and its offset, when a declaration ending in '{' at namespace
// level defines a free function; an empty name otherwise.
std::pair<std::string, size_t> definedFunction(const std::string& declaration) {
    static const std::regex called(R"(([A-Za-z_]\w*)\s*\()");
    static const char* const notNames[] = {"decltype", "alignas", "alignof", "sizeof", "noexcept", "__attribute__"};
    static const char* const statements[] = {"if", "for", "while", "switch", "catch", "return", "operator"};
    const size_t start = afterTemplateHead(declaration);
    for (auto it = std::sregex_iterator(declaration.begin() + start, declaration.end(), called);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const size_t at = start + it->position(1);
        const std::string_view before = std::string_view(declaration).substr(start, at - start);
        // A call in an attribute or a template argument (std::function<void()>) comes before the name.
        if (std::find(std::begin(notNames), std::end(notNames), name) != std::end(notNames) ||
            count(before, "[[") > count(before, "]]") || count(before, "<") > count(before, ">"))
            continue;
        std::string_view stem = before.substr(0, before.find_last_not_of(" \t\n~") + 1);
        const bool qualified = stem.size() >= 2 && stem.substr(stem.size() - 2) == "::";
        const bool statement = std::find(std::begin(statements), std::end(statements), name) != std::end(statements);
        const size_t close = closingParen(declaration, start + it->position(0) + it->length(0) - 1);
        if (qualified || statement || isMacroName(name) || before.find('=') != std::string_view::npos ||
            before.find("operator") != std::string_view::npos || close == std::string::npos ||
            !isFunctionTail(std::string_view(declaration).substr(close + 1)))
            return {};
        return {name, at};
    }
    return {};
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files below repoRoot relative to it, in order; hidden folders and the
// build folders (build*) at the top are not read.
std::vector<fs::path> treeFiles(const fs::path& repoRoot) {
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(repoRoot); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name[0] == '.' || (it.depth() == 0 && name.rfind("build", 0) == 0)))
            it.disable_recursion_pending();
        else if (it->is_regular_file())
            files.push_back(fs::relative(it->path(), repoRoot));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Whether one of files is called name and lies in folder or a folder below it.
bool liesBelow(const std::vector<fs::path>& files, const fs::path& folder, const std::string& name) {
    return std::any_of(files.begin(), files.end(), [&](const fs::path& file) {
        if (file.filename() != name)
            return false;
        const fs::path parent = file.parent_path();
        return std::mismatch(folder.begin(), folder.end(), parent.begin(), parent.end()).first == folder.end();
    });
}

}  // namespace

std::vector<HelperName> anonymousHelpers(std::string_view text) {
    const std::string code = codeOnly(text);
    std::vector<Scope> scopes;
    std::vector<HelperName> found;
    std::string declaration;
    int line = 1;
    int declarationLine = 1;
    int parens = 0;
    // Directly in a namespace, and inside an anonymous one.
    const auto atHelperLevel = [&] {
        return !scopes.empty() && scopes.back() != Scope::Other &&
               std::find(scopes.begin(), scopes.end(), Scope::AnonymousNamespace) != scopes.end();
    };
    for (const char c : code) {
        if (c == '\n')
            ++line;
        parens = std::max(0, parens + (c == '(') - (c == ')'));
        // Braces inside parentheses (a default argument's {}) belong to the declaration.
        if (parens > 0 || (c != '{' && c != '}' && c != ';')) {
            declaration += c;
            continue;
        }
        if (c == '{') {
            const Scope opened = scopeOpenedBy(declaration);
            if (opened == Scope::Other && atHelperLevel()) {
                const auto [name, at] = definedFunction(declaration);
                if (!name.empty())
                    found.push_back({declarationLine + static_cast<int>(std::count(declaration.begin(),
                                                                                   declaration.begin() + at, '\n')),
                                     name});
            }
            scopes.push_back(opened);
        } else if (c == '}' && !scopes.empty()) {
            scopes.pop_back();
        }
        declaration.clear();
        declarationLine = line;
    }
    return found;
}

std::vector<SourceOffence> checkHelperNames(const fs::path& srcRoot) {
    std::vector<SourceOffence> out;
    for (const auto& file : sourceFiles(srcRoot))
        for (const auto& helper : anonymousHelpers(readFile(file)))
            if (std::isupper(static_cast<unsigned char>(helper.name[0])))
                out.push_back({fs::relative(file, srcRoot).generic_string(), helper.line,
                               "helper '" + helper.name + "' in an anonymous namespace starts with a capital"});
    return out;
}

std::vector<SourceOffence> checkNamedPaths(const fs::path& repoRoot) {
    const std::vector<fs::path> files = treeFiles(repoRoot);
    std::vector<fs::path> documents;
    for (const auto& file : files)
        if (file.filename() == "README.md" || file == "docs/CONTRIBUTING.md")
            documents.push_back(file);
    // A path starts src/ where no other path goes on (build/src/x is no source path).
    static const std::regex named(R"((^|[^\w./-])(src/\w[\w./-]*))");
    // A bare name has no folder before it and no further extension after it.
    static const std::regex bare(R"((^|[^\w./-])([A-Za-z_][\w-]*\.(h|cpp))(?![\w-]|\.\w))");
    std::vector<SourceOffence> out;
    for (const auto& document : documents) {
        const bool isMap = document.filename() == "README.md";
        const fs::path folder = document.parent_path();
        std::ifstream in(repoRoot / document);
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it) {
                std::string path = (*it)[2];
                path.erase(path.find_last_not_of("./") + 1);  // a sentence's full stop, a folder's slash
                if (!fs::exists(repoRoot / path))
                    out.push_back({document.generic_string(), line, "names " + path + ", which does not exist"});
            }
            if (!isMap)
                continue;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), bare); it != std::sregex_iterator(); ++it) {
                const std::string name = (*it)[2];
                if (!liesBelow(files, folder, name))
                    out.push_back({document.generic_string(), line,
                                   "names " + name + ", which is no file in " +
                                       (folder.empty() ? std::string("the tree") : folder.generic_string() + "/")});
            }
        }
    }
    return out;
}
