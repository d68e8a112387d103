#include <filesystem>
#include <iostream>

#include "base/file_lock.h"
#include "base/paths.h"
#include "cli/cli_questions.h"
#include "cli/commands.h"
#include "document/folioweave_doc.h"

namespace fw::cli {

int UsageError(const std::string& message) {
  std::cerr << "folioweave-cli: " << message << "\n";
  return kExitUsage;
}

std::string AbsolutePath(const std::string& path) {
  if (IsAbsolutePath(path)) return path;
  return std::filesystem::absolute(path).lexically_normal().string();
}

bool OpenProject(const std::string& file, CFolioweaveDoc& doc) {
  CliLoadQuestions questions;
  std::string err;
  if (doc.OnOpenDocument(AbsolutePath(file), questions, &err)) return true;
  std::cerr << err << "\n";
  return false;
}

bool OpenProjectToChange(const std::string& file, CFolioweaveDoc& doc, FileLock& lock) {
  std::string why;
  if (lock.Lock(AbsolutePath(file), false, &why) == FileLock::Result::kBusy) {
    std::cerr << "Waiting for another command to finish with " << file << "\n";
    lock.Lock(AbsolutePath(file), true, &why);
  }
  // A file that cannot be locked (missing, or on a file system without locks) is left for the open
  // to judge.
  return OpenProject(file, doc);
}

bool SaveProject(const std::string& file, CFolioweaveDoc& doc) {
  std::string err;
  if (doc.OnSaveDocument(AbsolutePath(file), &err)) return true;
  std::cerr << err << "\n";
  return false;
}

}  // namespace fw::cli
