#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>

#include "base/system_resources.h"

class QLabel;
class QWidget;

namespace fw {

class CHyperlinkStatic;

// Help > About: the product and version, the maker with its web address, and the machine's free
// memory and the free space of the current directory's file system, read when the box opens.
class CAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDialog(QWidget* parent = nullptr);

  static QString MemoryFigure(std::optional<uint64_t> nFreeKb);
  static QString DiskFigure(const std::optional<DiskSpace>& space);

  CHyperlinkStatic* Link() const { return m_pLink; }
  QLabel* MemoryLabel() const { return m_pMemory; }
  QLabel* DiskLabel() const { return m_pDisk; }

 private:
  CHyperlinkStatic* m_pLink = nullptr;
  QLabel* m_pMemory = nullptr;
  QLabel* m_pDisk = nullptr;
};

// Shows the About box modally.
void ShowAboutBox(QWidget* parent);

}  // namespace fw
