#pragma once

#include <optional>
#include <string>

namespace fw {

// What loading a project file may have to ask the user. The desktop program shows dialogs; the
// command line prints the warning and answers Cancel.
class LoadQuestions {
 public:
  virtual ~LoadQuestions() = default;

  // Warning box with the caption "Version Warning" and an OK button.
  virtual void VersionWarning(const std::string& text) = 0;

  // Open-file dialog for a stored image that was not found, starting at its file name and
  // extension. Returns the chosen file's path, or nothing for Cancel.
  virtual std::optional<std::string> LocateImage(const std::string& fileName) = 0;
};

// Answers every question as Cancel and forwards warnings to a callback-free sink.
class SilentLoadQuestions : public LoadQuestions {
 public:
  void VersionWarning(const std::string&) override { ++m_nWarnings; }
  std::optional<std::string> LocateImage(const std::string&) override { return std::nullopt; }
  int m_nWarnings = 0;
};

}  // namespace fw
