#include "ui/hyperlink_static.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>

#include "ui/message_box.h"
#include "ui/open_link.h"
#include "ui/string_conversion.h"

namespace fw {

CHyperlinkStatic::CHyperlinkStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_openWithDesktop = [](const QString& target, OpenedFn done) {
    OpenWithDesktopOpener(target, std::move(done));
  };
  m_htmlOpenCommand = [] { return HtmlHandlerOpenCommand(); };
  m_runCommand = [](const std::string& commandLine) { return RunCommandLine(commandLine); };
  m_showError = [this](const QString& message) {
    ShowMessage(window(), QMessageBox::Warning, QStringLiteral("Folioweave"), message);
  };
}

void CHyperlinkStatic::AttachToText() {
  if (m_strTarget.isEmpty()) m_strTarget = text();
  if (text().isEmpty()) setText(m_strTarget);
  m_linkFont = font();
  m_linkFont.setUnderline(m_bUnderlined);
  setFont(m_linkFont);
  m_bAttached = true;
  FitToText();
  setCursor(Qt::PointingHandCursor);
  setToolTip(m_strTarget);
  UpdateColor();
}

void CHyperlinkStatic::SetTarget(const QString& target) {
  m_strTarget = target;
  if (!m_bAttached) return;
  FitToText();
  setToolTip(m_strTarget);
}

void CHyperlinkStatic::MarkVisited(bool bVisited) {
  m_bVisited = bVisited;
  UpdateColor();
}

QRect CHyperlinkStatic::FitRectToText(const QRect& rect, const QSize& text, Qt::Alignment align) {
  QRect r = rect;
  if (align & Qt::AlignVCenter) {
    int nInset = (r.height() - text.height()) / 2;
    r.setTop(r.top() + nInset);
    r.setBottom(r.bottom() - nInset);
  } else {
    r.setHeight(text.height());
  }
  if (align & Qt::AlignHCenter) {
    int nInset = (r.width() - text.width()) / 2;
    r.setLeft(r.left() + nInset);
    r.setRight(r.right() - nInset);
  } else if (align & Qt::AlignRight) {
    r.setLeft(r.right() + 1 - text.width());
  } else {
    r.setWidth(text.width());
  }
  return r;
}

void CHyperlinkStatic::FitToText() {
  if (!m_bFitToText) return;
  QFontMetrics fm(m_linkFont);
  QSize textSize(fm.horizontalAdvance(text()), fm.height());
  QRect fitted = FitRectToText(geometry(), textSize, alignment());
  // A fixed size also holds the fitted size when a layout places the control.
  setFixedSize(fitted.size());
  setGeometry(fitted);
}

QColor CHyperlinkStatic::CurrentColor() const {
  if (m_bHover) return m_colorHover;
  return m_bVisited ? m_colorVisited : m_colorNormal;
}

void CHyperlinkStatic::UpdateColor() {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, CurrentColor());
  setPalette(pal);
  update();
}

void CHyperlinkStatic::OpenLink(const QString& target, std::function<void(int nResult)> done) {
  QPointer<CHyperlinkStatic> self(this);
  m_openWithDesktop(target, [self, target, done](bool bTaken, const QString& why) {
    if (!self) return;
    self->m_strOpenerFailure = bTaken ? QString() : why;
    if (bTaken) return done(kOpenOk);
    std::optional<std::string> command = self->m_htmlOpenCommand();
    if (!command) return done(kOpenNoAssociation);
    done(self->m_runCommand(AssembleOpenCommand(*command, S(target))));
  });
}

void CHyperlinkStatic::OnClicked() {
  QPointer<CHyperlinkStatic> self(this);
  OpenLink(m_strTarget, [self](int nResult) {
    if (!self) return;
    self->m_bVisited = nResult > 32;
    self->UpdateColor();
    if (self->m_bVisited) return;
    QApplication::beep();
    QString message = Q(HyperlinkErrorText(nResult));
    // What the desktop's opener said, so that a failure is not only a beep.
    if (!self->m_strOpenerFailure.isEmpty()) message += QStringLiteral("\n\n") + self->m_strOpenerFailure;
    self->m_showError(message);
  });
}

void CHyperlinkStatic::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_bPressed = true;
  QLabel::mousePressEvent(event);
}

void CHyperlinkStatic::mouseReleaseEvent(QMouseEvent* event) {
  bool bClick =
      m_bPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  m_bPressed = false;
  QLabel::mouseReleaseEvent(event);
  if (bClick && m_bAttached) OnClicked();
}

void CHyperlinkStatic::enterEvent(QEnterEvent* event) {
  m_bHover = true;
  UpdateColor();
  QLabel::enterEvent(event);
}

void CHyperlinkStatic::leaveEvent(QEvent* event) {
  m_bHover = false;
  UpdateColor();
  QLabel::leaveEvent(event);
}

}  // namespace fw
