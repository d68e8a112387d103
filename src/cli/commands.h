#pragma once

#include <string>
#include <vector>

namespace fw {
class CFolioweaveDoc;
class FileLock;
}  // namespace fw

namespace fw::cli {

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitImageFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

using Args = std::vector<std::string>;

struct NewOptions {
  std::string m_strDir;
  std::string m_strFile;
  bool m_bNoAutoLoad = false;
  bool m_bForce = false;
};

struct BuildOptions {
  std::string m_strFile;
  std::string m_strOverwrite = "ask";  // ask, all, none or changed
  bool m_bView = false;
  bool m_bSave = false;
  int m_nJobs = 0;  // images converted at once; 0: one per core
  bool m_bFast = false;
  bool m_bClean = false;
};

struct AddOptions {
  std::string m_strFile;
  Args m_images;  // files and folders
  std::string m_strCaption;
  std::string m_strCaptionFrom = "none";  // where an image without a typed caption takes one from
  std::string m_strGroup;
  bool m_bRecursive = false;
  bool m_bGroupByFolder = false;
};

int RunNew(const NewOptions& options);
int RunBuild(const BuildOptions& options);
int RunShow(const std::string& file, bool bJson);
int RunSet(const std::string& file, const Args& assignments);
int RunAdd(const AddOptions& options);
int RunKeys(bool bNamesOnly);
int RunCaption(const std::string& file, const std::string& image, const std::string& text);
int RunGroup(const std::string& file, const std::string& name, const Args& images);
int RunRemove(const std::string& file, const Args& images);
int RunMove(const std::string& file, const Args& images, int toPosition);

// Prints "folioweave-cli: MESSAGE" and returns kExitUsage.
int UsageError(const std::string& message);

// Opens FILE as File > Open does, printing the error on failure.
bool OpenProject(const std::string& file, CFolioweaveDoc& doc);
// Takes FILE's lock (waiting, after a notice, while another command holds it), then opens it; the
// lock is to be held until the changed project is saved.
bool OpenProjectToChange(const std::string& file, CFolioweaveDoc& doc, FileLock& lock);
bool SaveProject(const std::string& file, CFolioweaveDoc& doc);

}  // namespace fw::cli
