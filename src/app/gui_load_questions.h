#pragma once

#include "document/load_questions.h"

class QWidget;

namespace fw {

// The load questions of a project file as dialogs: the "Version Warning" box and the open-file
// dialog that locates a moved image.
class GuiLoadQuestions : public LoadQuestions {
 public:
  explicit GuiLoadQuestions(QWidget* parent) : m_pParent(parent) {}

  void VersionWarning(const std::string& text) override;
  std::optional<std::string> LocateImage(const std::string& fileName) override;

 private:
  QWidget* m_pParent;
};

}  // namespace fw
