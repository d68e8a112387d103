#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// How a hyperlink is opened when the desktop's own handler fails: the open command of the program
// registered for HTML files, with the target in place of its placeholder. The pieces are separate
// so that the command line can be assembled and checked without starting a browser.

// Result codes of opening a link, as the hyperlink reports them; above 32 is success.
inline constexpr int kOpenOk = 33;
inline constexpr int kOpenOutOfResources = 8;
inline constexpr int kOpenFileNotFound = 2;
inline constexpr int kOpenAccessDenied = 5;
inline constexpr int kOpenBadFormat = 11;
inline constexpr int kOpenNoAssociation = 31;
inline constexpr int kOpenUnknown = 1;

// Cuts the command line at its quoted placeholder ("%u", "%U", "%f" or "%F" in double quotes),
// else at the bare placeholder, else keeps it whole; then appends a space and the target unquoted.
std::string AssembleOpenCommand(std::string_view commandLine, std::string_view target);

// The Exec value of a .desktop file's [Desktop Entry] group; empty when it has none.
std::string DesktopEntryExec(std::string_view desktopFile);

// Where a desktop file id lives: the first of DIR/applications/ID over the data directories.
std::optional<std::string> FindDesktopFile(const std::string& desktopId,
                                           const std::vector<std::string>& dataDirs);
// $XDG_DATA_HOME (or ~/.local/share) followed by $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
std::vector<std::string> XdgDataDirs();

// The open command of the desktop's default handler for text/html (xdg-mime), if there is one.
std::optional<std::string> HtmlHandlerOpenCommand();

// Splits the command line into words as a desktop file's Exec line is split (double quotes and
// backslashes, never a shell) and starts it without waiting. kOpenOk or the reason it failed.
int RunCommandLine(const std::string& commandLine);

// The one way the desktop program opens something with the desktop's default program: xdg-open
// through DefaultProgramRun (base/default_program.h). done is called once, from the event loop, with
// whether it was taken: xdg-open's exit status where it gives one (it starts, finds nothing and exits
// 3 or 4), else true once it has run patienceMs without failing (an opener that stays until the
// browser ends); when not taken, why says so in plain words. The UI thread never waits for xdg-open.
using OpenedFn = std::function<void(bool bTaken, const QString& why)>;
// A web address, made a URL as a person would type it ("folioweave.org" is http://folioweave.org).
void OpenWithDesktopOpener(const QString& target, OpenedFn done, int patienceMs = 3000);
// A file or folder.
void OpenFileWithDesktopOpener(const QString& path, OpenedFn done, int patienceMs = 3000);

// The text of the hyperlink's error message for a failed result code.
std::string HyperlinkErrorText(int nResult);

}  // namespace fw
