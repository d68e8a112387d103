/*
 * Parses the command line and hands the result to the Run function of the chosen command, whose
 * return value becomes the exit status. DefineCommands binds every option to a field of one Parsed
 * object, the parser fills those fields, and Dispatch picks the function by the command's name. An
 * empty command line, a request for help and an unknown command are dealt with before the parser
 * runs, so that they get output of their own.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "base/version.h"
#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "image/image_format.h"

namespace {

using namespace fw::cli;

// Serves both as the footer of the general help and as the list printed after an unknown command.
// It is written by hand, so a command added in DefineCommands needs an entry here too.
const char kCommands[] =
    "Commands:\n"
    "  new      make a gallery of a folder's photos    build    write the thumbnails and pages\n"
    "  show     print the settings and images          set      change settings (KEY=VALUE)\n"
    "  keys     list every setting with its values     add      add photos or folders of photos\n"
    "  caption  give an image a caption                group    put images into a group\n"
    "  remove   take images out of the gallery         move     put images at another position\n"
    "Run 'folioweave-cli COMMAND --help' for a command's options, 'man folioweave-cli' for more.\n";

// Everything the command line accepts; the Run functions get what was parsed.
struct Parsed {
  NewOptions m_new;
  BuildOptions m_build;
  AddOptions m_add;
  // From here on the fields are shared between commands, which works because one run accepts
  // exactly one command.
  std::string m_strFile;
  std::string m_strImage;
  // The caption for caption, the group name for group.
  std::string m_strText;
  // KEY=VALUE assignments for set, images for group, remove and move.
  Args m_list;
  bool m_bJson = false;
  bool m_bNames = false;
  int m_nTo = 0;
};

// The options keep references to the fields of p, so p must stay alive and in place until parsing
// is over. Positional arguments are filled in the order they are added here, which is why a list
// that takes the remaining words comes last.
void DefineCommands(CLI::App& app, Parsed& p) {
  app.set_version_flag("--version", std::string("folioweave-cli ") + fw::kVersion);
  // Exactly one command must be given; main relies on this when it takes the first parsed
  // subcommand.
  app.require_subcommand(1, 1);
  app.get_formatter()->column_width(30);

  CLI::App* cmd = app.add_subcommand("new", "Make a new gallery and save it as its project file.");
  cmd->add_option("DIR", p.m_new.m_strDir,
                  "Folder of the photos; its " + fw::ImageExtensionWords() +
                      " files become the gallery's images and the thumbnails go to DIR/thumbs/. Without "
                      "it: an empty gallery in the home folder.");
  cmd->add_option("-o,--output", p.m_new.m_strFile, "Project file to save (default DIR/gallery.fwd)")
      ->type_name("FILE");
  cmd->add_flag("--no-auto-load", p.m_new.m_bNoAutoLoad, "Start with no images; add them later");
  cmd->add_flag("--force", p.m_new.m_bForce, "Replace the project file if it exists");

  cmd = app.add_subcommand("build", "Write the thumbnails and web pages into the thumbnail folder.");
  cmd->add_option("FILE", p.m_build.m_strFile, "Project file")->required()->type_name("");
  cmd->add_option("--overwrite", p.m_build.m_strOverwrite,
                  "What to do with thumbnails that exist: ask (on a terminal; else keep them), all "
                  "(remake), none (keep), changed (remake those whose photo is newer or whose size the "
                  "settings changed). A file this gallery did not write is replaced only with all, or "
                  "when you answer yes")
      ->check(CLI::IsMember({"ask", "all", "none", "changed"}).description(""))
      ->type_name("ask|all|none|changed");
  cmd->add_flag("--view", p.m_build.m_bView, "Open the gallery in the web browser afterwards");
  cmd->add_flag("--save", p.m_build.m_bSave,
                "Save the project when loading changed it (moved images); missing photos stay in it");
  cmd->add_flag("--clean", p.m_build.m_bClean,
                "Remove the files an earlier build of this gallery wrote that this one did not (a photo "
                "removed or renamed, a layout switched off), while they are as that build left them");
  cmd->add_option("-j,--jobs", p.m_build.m_nJobs,
                  "Photos converted at once (default: one per core); the result is the same at any N")
      ->check(CLI::Range(1, 1024).description(""))
      ->type_name("N");
  cmd->add_flag("--fast", p.m_build.m_bFast,
                "Let the JPEG decoder shrink large photos by 1/2, 1/4 or 1/8 before the resampler: "
                "quicker, but the thumbnails differ slightly from an exact build");
  cmd->footer(
      "Exit status: 0 all done, 1 some photo, file or setting failed or was left out (pages still "
      "written), 2 usage or project error, 130 interrupted.");

  cmd = app.add_subcommand("show", "Print a gallery's settings, grouped and explained, and its images.");
  cmd->add_option("FILE", p.m_strFile, "Project file")->required()->type_name("");
  cmd->add_flag("--json", p.m_bJson, "Print one JSON object, keys named as the settings");

  cmd = app.add_subcommand("set", "Change settings and save (folioweave-cli keys lists them).");
  cmd->add_option("FILE", p.m_strFile, "Project file")->required()->type_name("");
  cmd->add_option("KEY=VALUE", p.m_list,
                  "A setting and its value: numbers, on/off for flags, names for choices "
                  "(m_nCaptionLocation=beside), #rrggbb for colours")
      ->type_name("")
      ->required();

  cmd = app.add_subcommand("keys", "List every setting: type, values, default and what it does.");
  cmd->add_flag("--names", p.m_bNames, "Print the key names alone, one a line");

  cmd = app.add_subcommand("add",
                           "Add photos (" + fw::ImageExtensionWords() + ") or folders of them, and save.");
  cmd->add_option("FILE", p.m_add.m_strFile, "Project file")->required()->type_name("");
  cmd->add_option("IMAGE", p.m_add.m_images, "A photo, or a folder whose photos are added in name order")
      ->type_name("")
      ->required();
  cmd->add_option("--caption", p.m_add.m_strCaption, "Caption of every image added")->type_name("TEXT");
  cmd->add_option("--caption-from", p.m_add.m_strCaptionFrom,
                  "Without --caption, take each caption from the photo's metadata: its description, title or "
                  "date taken (default none)")
      ->check(CLI::IsMember({"description", "title", "date", "none"}))
      ->type_name("description|title|date|none");
  // Kept in a variable so that --group-by-folder can exclude it: both decide the group of the
  // added images, and giving the two together is a usage error.
  CLI::Option* group =
      cmd->add_option("--group", p.m_add.m_strGroup, "Group of every image added")->type_name("NAME");
  cmd->add_flag("--recursive,-r", p.m_add.m_bRecursive, "Add the photos of folders below a folder too");
  cmd->add_flag("--group-by-folder", p.m_add.m_bGroupByFolder,
                "Put each image into a group named after its folder")
      ->excludes(group);

  cmd = app.add_subcommand("caption", "Give an image a caption (an empty TEXT clears it), and save.");
  cmd->add_option("FILE", p.m_strFile, "Project file")->required()->type_name("");
  cmd->add_option("IMAGE", p.m_strImage, "The image's path as show prints it, or its number")
      ->required()
      ->type_name("");
  cmd->add_option("TEXT", p.m_strText, "The caption; HTML is allowed")->required();

  cmd = app.add_subcommand("group", "Put images into a group (an empty NAME clears it), and save.");
  cmd->add_option("FILE", p.m_strFile, "Project file")->required()->type_name("");
  cmd->add_option("NAME", p.m_strText, "Group name")->required()->type_name("");
  cmd->add_option("IMAGE", p.m_list, "Paths as show prints them, or numbers")->required()->type_name("");

  cmd = app.add_subcommand("remove", "Take images out of the gallery (the files stay), and save.");
  cmd->add_option("FILE", p.m_strFile, "Project file")->required()->type_name("");
  cmd->add_option("IMAGE", p.m_list, "Paths as show prints them, or numbers")->required()->type_name("");

  cmd = app.add_subcommand("move", "Move images, side by side in their order, to position N; and save.");
  cmd->add_option("FILE", p.m_strFile, "Project file")->required()->type_name("");
  cmd->add_option("IMAGE", p.m_list, "Paths as show prints them, or numbers")->required()->type_name("");
  // Parsing accepts any integer here; RunMove refuses those below 1.
  cmd->add_option("--to", p.m_nTo,
                  "Position of the first of them in the new order (1 is first; past "
                  "the end puts them last)")
      ->required()
      ->type_name("N");
  app.footer(kCommands);  // after the commands, which would inherit it
}

// The library reports an unknown name by throwing, which this turns into a plain yes or no.
bool IsCommand(const CLI::App& app, const std::string& name) {
  try {
    app.get_subcommand_ptr(name);
    return true;
  } catch (const CLI::OptionNotFound&) {
    return false;
  }
}

// The names must match those given to add_subcommand. The last return is reached only by a command
// that was defined there without a line here.
int Dispatch(const std::string& command, const Parsed& p) {
  if (command == "new") return RunNew(p.m_new);
  if (command == "build") return RunBuild(p.m_build);
  if (command == "show") return RunShow(p.m_strFile, p.m_bJson);
  if (command == "set") return RunSet(p.m_strFile, p.m_list);
  if (command == "keys") return RunKeys(p.m_bNames);
  if (command == "add") return RunAdd(p.m_add);
  if (command == "caption") return RunCaption(p.m_strFile, p.m_strImage, p.m_strText);
  if (command == "group") return RunGroup(p.m_strFile, p.m_strText, p.m_list);
  if (command == "remove") return RunRemove(p.m_strFile, p.m_list);
  if (command == "move") return RunMove(p.m_strFile, p.m_list, p.m_nTo);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Constructed before anything is printed and, as the first local, destroyed after all the
  // others.
  const TerminalStreams terminal;
  CLI::App app{
      "folioweave-cli makes web galleries of photographs: pages of thumbnails, each linked to its "
      "picture, saved with their settings in a project file (.fwd).",
      "folioweave-cli"};
  Parsed parsed;
  DefineCommands(app, parsed);
  // Without arguments the help goes to stderr with the usage status; when it is asked for, below,
  // it goes to stdout with status 0.
  if (argc < 2) {
    std::cerr << app.help();
    return kExitUsage;
  }
  std::string first = argv[1];
  if (first == "help" || first == "-h") {
    // Tested first because get_subcommand throws on an unknown name, and this call is outside the
    // try block.
    if (argc > 2 && !IsCommand(app, argv[2]))
      return UsageError(std::string("unknown command \"") + argv[2] + "\"");
    // The argument is put before the command's name, so the usage line reads "folioweave-cli
    // build" and not just "build".
    std::cout << (argc > 2 ? app.get_subcommand(argv[2])->help("folioweave-cli") : app.help());
    return kExitOk;
  }
  // Words starting with a dash, such as --version, are left to the parser. An empty first argument
  // is no problem for first[0], which then reads the terminating null character.
  if (first[0] != '-' && !IsCommand(app, first)) {
    std::cerr << "folioweave-cli: unknown command \"" << first << "\"\n\n" << kCommands;
    return kExitUsage;
  }
  // Help and version requests also arrive as exceptions, and their types derive from ParseError.
  // They must be caught before it, or --help would be reported as an error; app.exit prints the
  // text and returns 0.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // When the error came after a command was recognised, its name goes into both the message and
    // the hint: a build without FILE points to "folioweave-cli build --help". With no command the
    // hint names the general help.
    std::vector<CLI::App*> chosen = app.get_subcommands();
    std::string name = chosen.empty() ? "" : chosen[0]->get_name();
    std::cerr << "folioweave-cli: " << (name.empty() ? "" : name + ": ") << e.what()
              << "\nRun 'folioweave-cli " << (name.empty() ? "" : name + " ") << "--help' for the options.\n";
    // Every parse error ends with the same status, in place of the library's own code for each
    // kind of error.
    return kExitUsage;
  }
  // Element 0 exists because a parse without a command has already thrown.
  return Dispatch(app.get_subcommands()[0]->get_name(), parsed);
}
