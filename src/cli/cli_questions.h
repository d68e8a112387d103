#pragma once

#include <iostream>

#include "document/load_questions.h"

namespace fw::cli {

// Loading without a window: the warning goes to stderr, a missing image stays as stored.
class CliLoadQuestions : public LoadQuestions {
 public:
  void VersionWarning(const std::string& text) override {
    std::string line = text;
    for (char& c : line) {
      if (c == '\n') c = ' ';
    }
    std::cerr << "Version Warning: " << line << "\n";
  }
  std::optional<std::string> LocateImage(const std::string&) override { return std::nullopt; }
};

}  // namespace fw::cli
