#pragma once

#include <QDialog>

#include "twain/acquired_image_form.h"

class QLineEdit;
class QSlider;

namespace fw {

// "Acquired Image": the file name (with Browse), width and height kept in the acquired image's ratio,
// and the JPEG quality. The values and rules are the form's; OK writes the edits back into it.
class CAcquiredImageDialog : public QDialog {
  Q_OBJECT

 public:
  CAcquiredImageDialog(AcquiredImageForm& form, QWidget* parent = nullptr);

  QLineEdit* FileNameField() const { return m_pFileName; }
  QLineEdit* WidthField() const { return m_pWidth; }
  QLineEdit* HeightField() const { return m_pHeight; }
  QSlider* QualitySlider() const { return m_pQuality; }

  void accept() override;

 private:
  void OnBrowse();

  AcquiredImageForm& m_form;
  QLineEdit* m_pFileName = nullptr;
  QLineEdit* m_pWidth = nullptr;
  QLineEdit* m_pHeight = nullptr;
  QSlider* m_pQuality = nullptr;
};

}  // namespace fw
