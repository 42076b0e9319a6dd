// mkdemo: makes a complete sample that no one has to bring.
//
//   mkdemo DIR                      a game installation and a BRELK directory
//   mkdemo --workspace DIR --game GAME
//                                   only a BRELK directory, for the user's own
//                                   installation of the game in GAME, and a
//                                   desktop entry that starts BRELK there
//   brelk-workspace DIR --game GAME the same, as installed
//
// The programs linked are those beside the running one (--bin DIR: those of
// DIR).
//
// A GAME holding the DOS game (DARK.EXE in any case) is reached through
// drive C: its parent directory is C and the installation C:\NAME, as DOS
// had it, when its name is a DOS name; otherwise GAME itself is C and the
// installation C:\. Without DARK.EXE the installation is GAME's host path,
// with a warning: the workspace holds no program named dark, and BRELK
// looks for one in the game's directory, BRELK's and PATH only. A value
// that BRELK.INI cannot hold on its line (a control character in GAME,
// EDITOR or PAGER) is refused before anything is written.
//
// The sample: DIR/c/dark is the game's installation (drive C: maps DIR/c),
// DIR/cd the game's CD (drive D:), DIR/brelk the BRELK directory with the
// programs (links to the built ones), BRELK.INI, the working directories,
// brqdata\gobs.brq and dark\brelk.pal. Exit code 0, or 1 with a message.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "tools/mkdemo/art.hpp"
#include "tools/mkdemo/content.hpp"
#include "tools/mkdemo/output.hpp"
#include "tools/mkdemo/settings.hpp"
#include "tools/mkdemo/workspace.hpp"

namespace fs = std::filesystem;

namespace {

// The programs the BRELK directory holds, as the menus start them.
// Each is a link to the built program of the second name.
const char* const kPrograms[][2] = {{"brelk", "brelk"},
                                    {"texlook", "texlook"},
                                    {"texout", "texout"},
                                    {"texin", "texin"},
                                    {"pilotfix", "pilotfix"},
                                    {"arclist", "arclist"},
                                    {"pullfile", "pullfile"},
                                    {"arcbuild", "arcbuild"},
                                    {"bundler", "bundler"},
                                    {"lvlnames", "lvlnames"},
                                    {"voc2wav", "voc2wav"},
                                    {"vocplay", "vocplay"},
                                    {"wav2voc", "wav2voc"},
                                    {"gmdplay", "gmdplay"},
                                    {"gmd2mid", "gmd2mid"},
                                    {"mid2gmd", "mid2gmd"},
                                    {"3do2obj", "3do2obj"},
                                    {"lev2obj", "lev2obj"},
                                    {"objlook", "objlook"},
                                    {"frmlook", "frmlook"},
                                    {"sprlook", "sprlook"},
                                    {"palconv", "palconv"},
                                    {"fmeout", "fmeout"},
                                    {"fmein", "fmein"},
                                    {"waxout", "waxout"},
                                    {"waxin", "waxin"},
                                    {"bmin", "bmin"},
                                    {"cmplook", "cmplook"},
                                    {"cmpmake", "cmpmake"},
                                    {"cmpout", "cmpout"},
                                    {"levcheck", "levcheck"},
                                    // The Levels menu's map editor: our map of the level, until the
                                    // user puts a map editor of their own in its place.
                                    {"geoedit", "levmap"}};

std::string g_name = "mkdemo";

void fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", g_name.c_str(), what.c_str());
    std::exit(1);
}

void write(const fs::path& path, const mkdemo::Bytes& bytes) {
    if (!mkdemo::write_file(path, bytes)) fail("cannot write " + path.string());
}

void link_program(const fs::path& bin, const std::string& name, const std::string& built,
                  const fs::path& dir) {
    fs::path target = bin / built;
    if (!fs::exists(target)) fail("program not built: " + target.string());
    std::error_code ec;
    fs::remove(dir / name, ec);
    fs::create_symlink(target, dir / name, ec);
    if (ec) fail("cannot link " + (dir / name).string() + ": " + ec.message());
}

void make_dirs(const fs::path& root, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        std::error_code ec;
        fs::create_directories(root / n, ec);
        if (ec) fail("cannot create " + (root / n).string() + ": " + ec.message());
    }
}

// The BRELK directory: programs, settings, lists and working directories.
void make_brelk_dir(const fs::path& brelk, const fs::path& bin, const mkdemo::Settings& s) {
    make_dirs(brelk, {"temp", "dark", "textures", "sprites", "sounds", "brqtest", "brqplus",
                      "brqdata", "gobdata", "backup"});
    for (const auto& [name, built] : kPrograms) link_program(bin, name, built, brelk);
    if (!mkdemo::write_text(brelk / "BRELK.INI", mkdemo::brelk_ini(s)))
        fail("cannot write BRELK.INI");
    if (!mkdemo::write_text(brelk / "brqdata" / "gobs.brq",
                            "DARK      dark.gob: levels and texts\n"
                            "TEXTURES  textures.gob: .BM textures\n"
                            "SPRITES   sprites.gob: .FME, .WAX\n"
                            "SOUNDS    sounds.gob: .VOC, .GMD\n"))
        fail("cannot write gobs.brq");
    write(brelk / "dark" / "brelk.pal", mkdemo::make_palette(0));
    if (!mkdemo::write_text(brelk / "brqplus" / "README.TXT",
                            "Every file of brqplus goes into each test of a level.\n"))
        fail("cannot write brqplus");
}

void make_game(const fs::path& game, const fs::path& cd, const fs::path& bin) {
    make_dirs(game, {"."});
    make_dirs(cd, {"dark"});
    auto pack = [&](const char* name, const std::vector<mkdemo::NamedFile>& entries) {
        std::string err = mkdemo::write_archive(game / name, entries);
        if (!err.empty()) fail(err);
    };
    pack("dark.gob", mkdemo::dark_entries());
    pack("textures.gob", mkdemo::make_textures());
    pack("sprites.gob", mkdemo::sprite_entries());
    pack("sounds.gob", mkdemo::sound_entries());
    if (!mkdemo::write_text(game / "drive.cd", "D:\\\n")) fail("cannot write drive.cd");
    write(game / "darkpilo.cfg", mkdemo::make_pilot_file());
    // The stand-in for the game itself.
    fs::path target = bin / "dark";
    if (!fs::exists(target)) fail("program not built: " + target.string());
    std::error_code ec;
    fs::create_symlink(target, game / "dark", ec);
    if (ec) fail("cannot link the game: " + ec.message());
}

// The regular file of dir named `name` without regard to case, or "".
std::string file_any_case(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        if (dos::iequal(n, name) && e.is_regular_file(ec)) return n;
    }
    return "";
}

// Nothing is written for settings that BRELK.INI cannot hold as they are.
void refuse_bad_values(const mkdemo::Settings& s) {
    if (std::string why = mkdemo::check_values(s); !why.empty()) fail(why + "; nothing is written");
}

// Drive C and the installation for a game directory holding DARK.EXE.
void reach_through_drive_c(const fs::path& game_dir, mkdemo::Settings& s) {
    std::string name = game_dir.filename().string();
    if (dos::is_dos_name(name) && game_dir.has_parent_path() &&
        game_dir.parent_path() != game_dir) {
        s.drives = {{'C', game_dir.parent_path().string()}};
        s.install_dir = "C:\\";
        for (char c : name)
            s.install_dir += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
        s.drives = {{'C', game_dir.string()}};
        s.install_dir = "C:\\";
    }
}

bool is_empty_or_missing(const fs::path& dir) {
    std::error_code ec;
    return !fs::exists(dir, ec) || (fs::is_directory(dir, ec) && fs::is_empty(dir, ec));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (argc > 0) g_name = fs::path(argv[0]).filename().string();
    std::error_code exe_error;
    fs::path bin = fs::read_symlink("/proc/self/exe", exe_error).parent_path();
    if (exe_error) bin = fs::absolute(fs::path(argv[0])).parent_path();
    std::string dir, game;
    // Installed, the program makes workspaces only.
    bool workspace = g_name == "brelk-workspace";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--workspace") {
            workspace = true;
        } else if (args[i] == "--game" && i + 1 < args.size()) {
            game = args[++i];
        } else if (args[i] == "--bin" && i + 1 < args.size()) {
            bin = fs::absolute(args[++i]);
        } else if (dir.empty() && !args[i].empty() && args[i][0] != '-') {
            dir = args[i];
        } else {
            dir.clear();
            break;
        }
    }
    if (dir.empty() || (workspace && game.empty())) {
        if (g_name == "brelk-workspace")
            std::fprintf(stderr, "usage: brelk-workspace DIR --game GAME_DIRECTORY\n");
        else
            std::fprintf(stderr,
                         "usage: mkdemo DIR\n"
                         "       mkdemo --workspace DIR --game GAME_DIRECTORY\n");
        return 2;
    }
    fs::path root = fs::absolute(dir).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    if (!is_empty_or_missing(root)) fail(root.string() + " exists and is not empty");

    mkdemo::Settings settings = mkdemo::detect_tools();
    if (workspace) {
        fs::path game_dir = fs::absolute(game).lexically_normal();
        if (game_dir.has_relative_path() && game_dir.filename().empty())
            game_dir = game_dir.parent_path();
        if (std::string why = mkdemo::check_game_dir(game_dir); !why.empty()) fail(why);
        if (std::string why = mkdemo::check_workspace_dir(root); !why.empty()) fail(why);
        std::string exe = file_any_case(game_dir, "DARK.EXE");
        if (exe.empty()) {
            settings.install_dir = game_dir.string();
        } else {
            reach_through_drive_c(game_dir, settings);
        }
        refuse_bad_values(settings);
        make_brelk_dir(root, bin, settings);
        std::printf("BRELK directory made in %s for the game in %s\n", root.c_str(),
                    game_dir.c_str());
        if (!exe.empty())
            std::printf("The game %s runs in DOSBox: drive C is %s, the game %s\n", exe.c_str(),
                        settings.drives[0].second.c_str(), settings.install_dir.c_str());
        else
            std::fprintf(stderr,
                         "%s: warning: %s holds no DARK.EXE: [X] and the level tests start "
                         "no game until it is there\n",
                         g_name.c_str(), game_dir.c_str());
        const fs::path entry = mkdemo::desktop_entry_path(root);
        std::error_code ec;
        if (!entry.empty()) fs::create_directories(entry.parent_path(), ec);
        if (entry.empty() || !mkdemo::write_text(entry, mkdemo::desktop_entry(root)))
            fail("cannot write the desktop entry " + entry.string());
        std::printf("Desktop entry: %s\n", entry.c_str());
        return 0;
    }
    settings.install_dir = "C:\\DARK";
    settings.drives = {{'C', "../c"}, {'D', "../cd"}};
    refuse_bad_values(settings);
    make_game(root / "c" / "dark", root / "cd", bin);
    make_brelk_dir(root / "brelk", bin, settings);
    std::printf("Sample made in %s; start BRELK from %s\n", root.c_str(), (root / "brelk").c_str());
    return 0;
}
