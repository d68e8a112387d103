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

// Opens the target with the desktop's opener (xdg-open, as QDesktopServices does) and calls done
// once with whether it took it: its exit status where it gives one (xdg-open starts, finds nothing
// and exits 3 or 4), else true once it has run patienceMs without failing (an opener that stays until
// the browser ends). Never waits: done comes from the event loop.
void OpenWithDesktopOpener(const QString& target, std::function<void(bool)> done, int patienceMs = 3000);

// The text of the hyperlink's error message for a failed result code.
std::string HyperlinkErrorText(int nResult);

}  // namespace fw
