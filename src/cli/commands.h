#pragma once

#include <string>
#include <vector>

namespace fw {
class CFolioweaveDoc;
}

namespace fw::cli {

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitImageFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

using Args = std::vector<std::string>;

int RunNew(const Args& args);
int RunShow(const Args& args);
int RunSet(const Args& args);
int RunAdd(const Args& args);
int RunBuild(const Args& args);

// Prints "folioweave-cli: MESSAGE" and returns kExitUsage.
int UsageError(const std::string& message);

// Opens FILE as File > Open does, printing the error on failure.
bool OpenProject(const std::string& file, CFolioweaveDoc& doc);
bool SaveProject(const std::string& file, CFolioweaveDoc& doc);

// An absolute form of a path typed relative to the working directory.
std::string AbsolutePath(const std::string& path);

}  // namespace fw::cli
