#include "app/gui_load_questions.h"

#include <QFileDialog>

#include "ui/image_file_filters.h"
#include "ui/message_box.h"
#include "ui/string_conversion.h"

namespace fw {

void GuiLoadQuestions::VersionWarning(const std::string& text) {
  ShowMessage(m_pParent, QMessageBox::Warning, QObject::tr("Version Warning"), Q(text));
}

std::optional<std::string> GuiLoadQuestions::LocateImage(const std::string& fileName) {
  QFileDialog dialog(m_pParent, QObject::tr("Open"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(ImageFileFilters().first());
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.selectFile(Q(fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return S(dialog.selectedFiles().first());
}

}  // namespace fw
