#include "ui/acquired_image_dialog.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>

#include "base/paths.h"
#include "twain/acquired_image.h"
#include "ui/message_box.h"
#include "ui/string_conversion.h"

namespace fw {
namespace {

// The edit's whole text as an int, as the dialog's data exchange reads it; false for none or too large.
bool ReadInt(const QLineEdit* edit, int* value) {
  // toInt yields 0 on failure, so *value is overwritten either way and only the result tells an
  // entered 0 from no number.
  bool ok = false;
  *value = edit->text().trimmed().toInt(&ok);
  return ok;
}

}  // namespace

CAcquiredImageDialog::CAcquiredImageDialog(AcquiredImageForm& form, QWidget* parent)
    : QDialog(parent), m_form(form) {
  setWindowTitle(tr("Acquired Image"));
  auto* grid = new QGridLayout(this);
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);

  grid->addWidget(new QLabel(tr("Image Filename:"), this), 0, 0, 1, 3);
  m_pFileName = new QLineEdit(Q(m_form.m_strFileName), this);
  m_pFileName->setObjectName(QStringLiteral("fileName"));
  m_pFileName->setMinimumWidth(260);
  grid->addWidget(m_pFileName, 1, 0, 1, 3);
  auto* browse = new QPushButton(tr("Browse"), this);
  browse->setObjectName(QStringLiteral("browse"));
  browse->setAutoDefault(false);
  grid->addWidget(browse, 1, 3);

  grid->addWidget(new QLabel(tr("Width:"), this), 2, 0);
  grid->addWidget(new QLabel(tr("Height:"), this), 2, 1);
  m_pWidth = new QLineEdit(QString::number(m_form.m_nWidth), this);
  m_pWidth->setObjectName(QStringLiteral("width"));
  m_pWidth->setValidator(digits);
  m_pHeight = new QLineEdit(QString::number(m_form.m_nHeight), this);
  m_pHeight->setObjectName(QStringLiteral("height"));
  m_pHeight->setValidator(digits);
  grid->addWidget(m_pWidth, 3, 0);
  grid->addWidget(m_pHeight, 3, 1);

  auto* quality = new QHBoxLayout;
  quality->addWidget(new QLabel(tr("Quality:"), this));
  auto* sliderColumn = new QVBoxLayout;
  m_pQuality = new QSlider(Qt::Horizontal, this);
  m_pQuality->setObjectName(QStringLiteral("quality"));
  m_pQuality->setRange(0, 100);
  m_pQuality->setTickPosition(QSlider::TicksBelow);
  m_pQuality->setTickInterval(10);
  m_pQuality->setSingleStep(1);
  m_pQuality->setPageStep(10);
  m_pQuality->setValue(m_form.m_nQuality);
  sliderColumn->addWidget(m_pQuality);
  auto* ends = new QHBoxLayout;
  ends->addWidget(new QLabel(tr("Low"), this));
  ends->addStretch();
  ends->addWidget(new QLabel(tr("High"), this));
  sliderColumn->addLayout(ends);
  quality->addLayout(sliderColumn);
  grid->addLayout(quality, 4, 0, 2, 3);

  auto* ok = new QPushButton(tr("OK"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  grid->addWidget(ok, 4, 3);
  grid->addWidget(cancel, 5, 3);

  connect(ok, &QPushButton::clicked, this, &CAcquiredImageDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, &CAcquiredImageDialog::OnBrowse);
  // Each edit rewrites the other in the acquired image's ratio; the form ignores the echo.
  connect(m_pWidth, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_form.WidthTextChanged(S(text), [this](const std::string& h) { m_pHeight->setText(Q(h)); });
  });
  connect(m_pHeight, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_form.HeightTextChanged(S(text), [this](const std::string& w) { m_pWidth->setText(Q(w)); });
  });
}

void CAcquiredImageDialog::OnBrowse() {
  const PathParts parts = SplitPath(S(m_pFileName->text()));
  QFileDialog dialog(this, tr("Acquired Image Filename"), Q(parts.m_strDrive + parts.m_strDir),
                     tr("JPG Files (*.jpg *.jpeg)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("jpg"));
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.selectFile(QString());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  m_pFileName->setText(dialog.selectedFiles().first());
}

void CAcquiredImageDialog::accept() {
  int width = 0, height = 0;
  for (QLineEdit* edit : {m_pWidth, m_pHeight}) {
    int value = 0;
    if (!ReadInt(edit, &value)) {
      QMessageBox::warning(this, windowTitle(), tr("Please enter an integer."));
      edit->setFocus();
      edit->selectAll();
      return;
    }
    (edit == m_pWidth ? width : height) = value;
  }
  // Said here, with the dialog still open, rather than after the scan was thrown away.
  const std::string fileName = S(m_pFileName->text());
  const std::string problem = AcquiredImageProblem(width, height, fileName);
  if (!problem.empty()) {
    ShowMessage(this, QMessageBox::Warning, windowTitle(), Q(problem));
    auto bad = [](int side) { return side < 1 || side > kMaxAcquiredSide; };
    QLineEdit* field = bad(width) ? m_pWidth : bad(height) ? m_pHeight : m_pFileName;
    field->setFocus();
    field->selectAll();
    return;
  }
  m_form.m_strFileName = fileName;
  m_form.m_nWidth = width;
  m_form.m_nHeight = height;
  m_form.m_nQuality = m_pQuality->value();
  QDialog::accept();
}

}  // namespace fw
