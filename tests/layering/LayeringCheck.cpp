/*
 * Checks the layering of the source tree against a fixed table that lists, for each source folder,
 * the other folders it may use. includeViolations scans every source file under the table's top
 * folders. It resolves each #include to a folder and reports forbidden uses, Qt Widgets headers in
 * widget-free folders, and files outside the source folders. linkViolations does the same for
 * targets named in tolva_library DEPS lists and target_link_libraries calls in CMake files.
 * folderOf maps a path to its longest matching folder, and mayUse applies the table. Both checks
 * return sorted messages, empty when the tree keeps the rules; widgetHeaderNames supplies the
 * header names the include check needs.
 */
#include "tests/layering/LayeringCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {

namespace {

// The source folders, each with the folders it may use besides itself. A folder not yet
// in the tree keeps its place here, so its first file is checked.
const std::map<std::string, std::set<std::string>>& folderTable()
{
    // Built once, on first use. Later entries copy earlier sets, so each entry must be assigned
    // after the entries it copies.
    static const std::map<std::string, std::set<std::string>> table = [] {
        std::map<std::string, std::set<std::string>> t;
        t["platform"] = {};
        t["model"] = {"platform"};
        t["audio"] = {"platform", "model"};
        t["modhost/abi"] = {};
        t["modhost"] = {"platform", "model", "audio", "modhost/abi"};
        t["widgets"] = {"platform", "model", "res"};
        t["script"] = {"platform", "model", "audio", "modhost", "modhost/abi", "widgets"};
        // mapedit gets everything script may use plus script itself. tables then adds mapedit, and
        // app adds tables and res.
        t["mapedit"] = t["script"];
        t["mapedit"].insert("script");
        t["tables"] = t["mapedit"];
        t["tables"].insert("mapedit");
        t["app"] = t["tables"];
        t["app"].insert({"tables", "res"});
        t["res"] = {"platform", "model"};
        t["game"] = {"modhost/abi"};
        t["tools"] = {"platform", "model", "res"};
        // Fuzz targets drive the readers of whichever folder they test, as tests do.
        t["tools/fuzz"] = {"platform", "model", "audio", "modhost", "modhost/abi", "widgets", "script",
                           "mapedit", "tables", "res", "tools"};
        return t;
    }();
    return table;
}

// Folders whose code must not use widgets.
bool widgetFree(const std::string& folder) { return folder == "model" || folder == "audio"; }

// Which folder each library target of ours belongs to.
std::string folderOfTarget(const std::string& target)
{
    // Two targets, tolva_res and tolva_resgen, both belong to res, and tolva_sample_folder belongs
    // to tools.
    static const std::map<std::string, std::string> targets = {
        {"tolva_platform", "platform"}, {"tolva_model", "model"},     {"tolva_audio", "audio"},
        {"tolva_modhost", "modhost"},   {"tolva_widgets", "widgets"}, {"tolva_script", "script"},
        {"tolva_mapedit", "mapedit"},   {"tolva_tables", "tables"},   {"tolva_app", "app"},
        {"tolva_res", "res"},           {"tolva_resgen", "res"},      {"tolva_tools", "tools"},
        {"tolva_sample_folder", "tools"},
    };
    if (auto it = targets.find(target); it != targets.end())
        return it->second;
    // Any target whose name starts with tolva_game is a game target. Unknown targets return empty,
    // which linkViolations reports as a target of no source folder.
    if (target.rfind("tolva_game", 0) == 0)
        return "game";
    return {};
}

bool isSourceFile(const fs::path& p)
{
    static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".ipp"};
    return extensions.count(p.extension().string()) > 0;
}

std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string relativeTo(const fs::path& root, const fs::path& p)
{
    // Purely lexical: nothing on disk is read. A path outside root gives a string starting with
    // "../".
    return p.lexically_normal().lexically_relative(root).generic_string();
}

bool isWidgetHeader(const std::string& name, const std::set<std::string>& widgetHeaders)
{
    // A bare name without '/', such as QPushButton, counts as a widget header only if the
    // QtWidgets include folder holds a file of that name.
    if (name == "QtWidgets" || name.rfind("QtWidgets/", 0) == 0)
        return true;
    if (name.find('/') != std::string::npos)
        return false;   // QtCore/..., QtGui/... and our own paths
    return widgetHeaders.count(name) > 0;
}

// The source folders' roots in the tree, each folder once (modhost/abi is reached
// through modhost).
std::vector<fs::path> scannedRoots(const fs::path& root)
{
    // Only the first path component is kept, so modhost/abi and tools/fuzz add no roots beyond
    // modhost and tools. Top folders missing on disk are skipped.
    std::set<std::string> tops;
    for (const auto& [folder, uses] : folderTable())
        tops.insert(folder.substr(0, folder.find('/')));
    std::vector<fs::path> out;
    for (const std::string& top : tops)
        if (fs::is_directory(root / top))
            out.push_back(root / top);
    return out;
}

// Removes CMake comments (a '#' outside a quoted string, to the end of the line).
std::string stripCMakeComments(const std::string& text)
{
    std::string out;
    // A '#' inside a quoted string is kept. The newline that ends a comment is kept too, so the
    // line structure survives.
    bool quoted = false, comment = false;
    for (char c : text) {
        if (comment) {
            if (c == '\n') {
                comment = false;
                out += c;
            }
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == '#' && !quoted) {
            comment = true;
            continue;
        }
        out += c;
    }
    return out;
}

// The arguments of every call of a CMake command, one list per call.
std::vector<std::vector<std::string>> cmakeCalls(const std::string& text, const std::string& command)
{
    std::vector<std::vector<std::string>> calls;
    // Case-insensitive, and the command must not follow a letter, digit or '_'. For example,
    // "my_tolva_library(" does not match tolva_library.
    const std::regex start("(^|[^A-Za-z0-9_])" + command + "\\s*\\(", std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), start); it != std::sregex_iterator(); ++it) {
        // open is the index just past '('. depth counts nested parentheses, so an argument
        // containing "(x)" stays inside the call.
        size_t open = size_t(it->position(0) + it->length(0));
        int depth = 1;
        size_t end = open;
        while (end < text.size() && depth > 0) {
            if (text[end] == '(')
                ++depth;
            else if (text[end] == ')')
                --depth;
            ++end;
        }
        // end is one past the closing ')', which the substring leaves out. Arguments are split on
        // whitespace, so a quoted argument containing spaces becomes several tokens.
        std::istringstream args(text.substr(open, end - open - 1));
        std::vector<std::string> tokens;
        for (std::string t; args >> t;)
            tokens.push_back(t);
        calls.push_back(std::move(tokens));
    }
    return calls;
}

} // namespace

std::string folderOf(const std::string& relativePath)
{
    // The longest prefix ending at a '/' wins. "modhost/abi/ModAbi.h" matches both modhost and
    // modhost/abi and gets modhost/abi. A path under no folder gives an empty result.
    std::string best;
    for (const auto& [folder, uses] : folderTable()) {
        bool inside = relativePath.size() > folder.size() && relativePath.compare(0, folder.size(), folder) == 0 &&
                      relativePath[folder.size()] == '/';
        if (inside && folder.size() > best.size())
            best = folder;
    }
    return best;
}

bool mayUse(const std::string& from, const std::string& to)
{
    // A folder may always use itself, even one that is missing from the table.
    if (from == to)
        return true;
    auto it = folderTable().find(from);
    return it != folderTable().end() && it->second.count(to) > 0;
}

std::vector<std::string> includeViolations(const fs::path& rootIn, const std::set<std::string>& widgetHeaders)
{
    // Made canonical so the relative paths taken from the iterated entries line up with the root.
    const fs::path root = fs::weakly_canonical(rootIn);
    // Captures the opening delimiter and the header name. Leading spaces and spaces after '#' are
    // allowed.
    const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> found;
    for (const fs::path& top : scannedRoots(root)) {
        for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file() || !isSourceFile(it->path()))
                continue;
            const std::string file = relativeTo(root, it->path());
            const std::string from = folderOf(file);
            if (from.empty())
                continue;
            std::istringstream lines(readText(it->path()));
            int number = 0;
            for (std::string line; std::getline(lines, line);) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, includeLine))
                    continue;
                const bool quoted = m[1] == "\"";
                const std::string name = m[2];
                const std::string where = file + ":" + std::to_string(number) + ": includes " +
                                          (quoted ? "\"" + name + "\"" : "<" + name + ">");
                // This check runs first and uses the raw name, so it fires even for headers that
                // are not in the source tree.
                if (widgetFree(from) && isWidgetHeader(name, widgetHeaders)) {
                    found.push_back(where + " (" + from + " may not use Qt Widgets)");
                    continue;
                }
                // Which of our files it names: beside the including file, else from the
                // source root; a missing file counts by the folder its path names.
                std::string target;
                // A quoted include tries the including file's folder first. For example, "Bar.h"
                // included from widgets/Foo.cpp resolves to widgets/Bar.h. An angle include is
                // looked up from the root.
                fs::path beside = (it->path().parent_path() / name).lexically_normal();
                if (quoted && fs::exists(beside))
                    target = relativeTo(root, beside);
                else if (fs::exists(root / name) || !folderOf(name).empty())
                    target = fs::path(name).lexically_normal().generic_string();
                else
                    continue;   // a system, Qt or generated header
                // A quoted name such as "../../x.h" can exist beside the file yet lie above the
                // root. Its relative path then starts with "../".
                if (target.rfind("../", 0) == 0) {
                    found.push_back(where + " (outside the source tree)");
                    continue;
                }
                const std::string to = folderOf(target);
                // An existing file that is under root but in no table folder, such as a header at
                // the top of the root, ends up here.
                if (to.empty()) {
                    found.push_back(where + " (" + from + " may use no file outside the source folders)");
                    continue;
                }
                if (!mayUse(from, to))
                    found.push_back(where + " (" + from + " may not use " + to + ")");
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> linkViolations(const fs::path& rootIn)
{
    const fs::path root = fs::weakly_canonical(rootIn);
    std::vector<std::string> found;
    for (const fs::path& top : scannedRoots(root)) {
        for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            // Only CMakeLists.txt and .cmake files are read.
            if (!it->is_regular_file() || (name != "CMakeLists.txt" && it->path().extension() != ".cmake"))
                continue;
            const std::string file = relativeTo(root, it->path());
            const std::string from = folderOf(file);
            const std::string text = stripCMakeComments(readText(it->path()));

            std::vector<std::string> linked;
            // The DEPS list runs until SOURCES or the end of the arguments. Without DEPS, d starts
            // at the end and nothing is added.
            for (const auto& args : cmakeCalls(text, "tolva_library")) {
                auto deps = std::find(args.begin(), args.end(), "DEPS");
                for (auto d = deps == args.end() ? deps : deps + 1; d != args.end() && *d != "SOURCES"; ++d)
                    linked.push_back(*d);
            }
            // The first argument is the target being linked, so it is skipped, and visibility
            // keywords are dropped.
            for (const auto& args : cmakeCalls(text, "target_link_libraries"))
                for (size_t i = 1; i < args.size(); ++i)
                    if (args[i] != "PRIVATE" && args[i] != "PUBLIC" && args[i] != "INTERFACE")
                        linked.push_back(args[i]);

            for (const std::string& lib : linked) {
                const std::string where = file + ": links " + lib;
                if (lib == "Qt6::Widgets" && widgetFree(from)) {
                    found.push_back(where + " (" + from + " may not use Qt Widgets)");
                    continue;
                }
                // Only names with the tolva_ prefix are checked against the table after the Qt
                // Widgets check. Names like Qt6::Core or ${VAR} are ignored.
                if (lib.rfind("tolva_", 0) != 0)
                    continue;   // system libraries and variables
                const std::string to = folderOfTarget(lib);
                if (to.empty())
                    found.push_back(where + " (a target of no source folder)");
                else if (!mayUse(from, to))
                    found.push_back(where + " (" + from + " may not use " + to + ")");
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::set<std::string> widgetHeaderNames(const fs::path& qtWidgetsDir)
{
    std::set<std::string> names;
    std::error_code error;
    // If the folder cannot be read, the loop stops and the set comes back as filled so far. It is
    // empty for a missing folder, and then only QtWidgets-prefixed names count as widget headers.
    for (auto it = fs::directory_iterator(qtWidgetsDir, error); !error && it != fs::directory_iterator(); ++it)
        if (it->is_regular_file())
            names.insert(it->path().filename().string());
    return names;
}

} // namespace layering
