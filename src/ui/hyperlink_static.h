#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "ui/open_link.h"

namespace fw {

// A static text shown as a web link: underlined in the link colour, a pointing hand over it, the
// target as its tool tip; a click opens the target with the desktop's handler, falling back to the
// open command of the program registered for HTML files, and then shows the visited colour.
//
// Threads: the UI thread only.
class CHyperlinkStatic : public QLabel {
  Q_OBJECT

 public:
  explicit CHyperlinkStatic(const QString& text, QWidget* parent = nullptr);

  // Takes over the text as a link; call once the text, target and geometry are set.
  void AttachToText();
  void SetTarget(const QString& target);
  void MarkVisited(bool bVisited);
  // Opens the target: the desktop's handler, then the HTML handler's command. done gets the result,
  // above 32 for success, once the desktop's opener has said whether it took the target.
  void OpenLink(const QString& target, std::function<void(int nResult)> done);

  // The window rectangle shrunk to the text: to its left edge, around its centre or to its right
  // edge by the horizontal alignment; around its middle when vertically centred, else from the top.
  static QRect FitRectToText(const QRect& rect, const QSize& text, Qt::Alignment align);

  QColor CurrentColor() const;

  QString m_strTarget;
  QColor m_colorNormal{0, 0, 255};
  QColor m_colorVisited{85, 26, 139};
  QColor m_colorHover{0, 0, 255};
  bool m_bHover = false;
  bool m_bVisited = false;
  bool m_bUnderlined = true;
  bool m_bFitToText = true;
  QFont m_linkFont;

  // The platform's pieces, replaceable by tests: the desktop's handler (calls done with true when it
  // took the target, else false and why), the HTML handler's open command, running a command line,
  // and the error box.
  std::function<void(const QString& target, OpenedFn done)> m_openWithDesktop;
  std::function<std::optional<std::string>()> m_htmlOpenCommand;
  std::function<int(const std::string& commandLine)> m_runCommand;
  std::function<void(const QString& message)> m_showError;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void OnClicked();
  void FitToText();
  void UpdateColor();

  // Why the desktop's handler did not take the last target, for the error box; empty when it did.
  QString m_strOpenerFailure;
  bool m_bAttached = false;
  bool m_bPressed = false;
};

}  // namespace fw
