#include <iostream>

#include "base/file_lock.h"
#include "base/file_system.h"
#include "cli/cli_questions.h"
#include "cli/commands.h"
#include "document/folioweave_doc.h"

namespace fw::cli {

int UsageError(const std::string& message) {
  std::cerr << "folioweave-cli: " << message << "\n";
  return kExitUsage;
}

bool OpenProject(const std::string& file, CFolioweaveDoc& doc) {
  CliLoadQuestions questions;
  std::string err;
  if (doc.OnOpenDocument(TypedAbsolutePath(file), questions, &err)) return true;
  std::cerr << err << "\n";
  return false;
}

bool OpenProjectToChange(const std::string& file, CFolioweaveDoc& doc, FileLock& lock) {
  std::string why;
  if (lock.Lock(TypedAbsolutePath(file), false, &why) == FileLock::Result::kBusy) {
    std::cerr << "Waiting for another command to finish with " << file << "\n";
    lock.Lock(TypedAbsolutePath(file), true, &why);
  }
  // A file that cannot be locked (missing, or on a file system without locks) is left for the open
  // to judge.
  return OpenProject(file, doc);
}

bool SaveProject(const std::string& file, CFolioweaveDoc& doc) {
  std::string err;
  if (doc.OnSaveDocument(TypedAbsolutePath(file), &err)) return true;
  std::cerr << err << "\n";
  return false;
}

}  // namespace fw::cli
