/*
 * Builds a temporary directory tree around a linked brelk and runs it there with a controlled
 * environment. The constructor lays out the tree once; run, run_on_one_screen and start then go
 * through options(), which clears the last run's screenshots and command log before the process
 * begins. commands() and screenshots() read those files back, so call them before starting another
 * run.
 */
#include "tests/support/installation.hpp"

#include <sstream>
#include <utility>

#include "tests/support/png.hpp"

namespace test {

Installation::Installation(InstallationLayout layout) : layout_(std::move(layout)) {
    fs::create_directories(brelk());
    fs::create_directories(game());
    for (const std::string& dir : layout_.directories) fs::create_directories(brelk() / dir);
    write_ini();
    fs::create_symlink(program("brelk"), brelk() / "brelk");
    for (const std::string& name : layout_.programs)
        fs::create_symlink(program(name), brelk() / name);
    // Both create_symlink and copy_file throw when the target exists, so a name may occur only
    // once across programs and standins.
    for (const std::string& name : layout_.standins) fs::copy_file(layout_.standin, brelk() / name);
    fs::copy_file(layout_.standin, game() / "dark");
}

// The tools, drives and extra texts are joined in as they are, so each of their lines must bring
// its own CR LF; otherwise the last tools line would run into the [BRELK-BGI] header. The extra
// text continues the section before it unless it opens with a header of its own.
void Installation::write_ini(const std::string& extra) {
    write_file(brelk() / "BRELK.INI",
               "[INSTALLED]\r\nDIR=C:\\DARK\r\n"
               "[TOOLS]\r\nEDIT=editor %s\r\nPAGE=pager %s\r\n" +
                   layout_.tools +
                   "[BRELK-BGI]\r\n.BGI=SVGA256\r\nMODE=2\r\n"
                   "[DOS-DRIVES]\r\nC=../c\r\n" +
                   layout_.drives + extra);
}

RunOptions Installation::options(const std::string& keys,
                                 std::map<std::string, std::optional<std::string>> env) const {
    fs::remove_all(root() / "shots");
    fs::create_directory(root() / "shots");
    fs::remove(root() / "commands.log");
    RunOptions options;
    options.cwd = brelk();
    options.env = {{"BRELK_KEYS", keys},
                   {"BRELK_KEYS_FILE", std::nullopt},
                   {"BRELK_COMMAND_LOG", (root() / "commands.log").string()},
                   {layout_.record_variable, record_file().string()},
                   {"BRELK_SCREENSHOTS", (root() / "shots").string()},
                   {"COMSPEC", (brelk() / layout_.comspec).string()}};
    // Merged last, so a caller's entry replaces the default of the same name, even the key script.
    for (auto& [k, v] : env) options.env[k] = v;
    return options;
}

RunResult Installation::run(const std::string& keys, const std::vector<std::string>& args,
                            std::map<std::string, std::optional<std::string>> env) const {
    std::vector<std::string> argv{(brelk() / "brelk").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, options(keys, std::move(env)));
}

RunResult Installation::run_on_one_screen(
    const std::string& keys, std::map<std::string, std::optional<std::string>> env) const {
    RunOptions o = options(keys, std::move(env));
    o.error_to_output = true;
    return test::run({(brelk() / "brelk").string()}, o);
}

Started Installation::start(const std::optional<std::string>& keys,
                            std::map<std::string, std::optional<std::string>> env) const {
    RunOptions o = options(keys.value_or(""), std::move(env));
    // Set after the merge, so it also overrides a BRELK_KEYS in env. An empty string passed as
    // keys stays an empty script.
    if (!keys) o.env["BRELK_KEYS"] = std::nullopt;
    return test::start({(brelk() / "brelk").string()}, o);
}

std::vector<std::string> Installation::commands() const {
    std::vector<std::string> lines;
    if (!fs::exists(root() / "commands.log")) return lines;
    std::istringstream in(read_file(root() / "commands.log"));
    for (std::string line; std::getline(in, line);) {
        // getline cuts at LF only, which leaves the CR of a DOS line end. Blank lines are kept as
        // empty strings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<fs::path> Installation::screenshots() const {
    return test::screenshots(root() / "shots");
}

}  // namespace test
