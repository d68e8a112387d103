#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "ui/gallery_page.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace fw {

// Control ids of the Image Options page.
inline constexpr int kIdThumbDir = 1011;
inline constexpr int kIdThumbBrowse = 1012;
inline constexpr int kIdThumbWidth = 1006;
inline constexpr int kIdUseWidth = 1009;
inline constexpr int kIdThumbHeight = 1007;
inline constexpr int kIdUseHeight = 1010;
inline constexpr int kIdThumbSuffix = 1008;
inline constexpr int kIdFormatBmp = 1013;
inline constexpr int kIdFormatJpeg = 1014;
inline constexpr int kIdQualityLabel = 1016;
inline constexpr int kIdQuality = 1015;
inline constexpr int kIdQualityHigh = 1092;
// Thumbnails converted to sRGB without the photo's colour profile.
inline constexpr int kIdConvertToSrgb = 2001;
// Thumbnails fitted inside Width x Height, keeping their shape.
inline constexpr int kIdFitInBox = 2010;
inline constexpr int kIdVertSpacing = 1077;
inline constexpr int kIdHorzSpacing = 1078;
inline constexpr int kIdBorder = 1090;
inline constexpr int kIdVertTop = 1079;
inline constexpr int kIdVertBottom = 1080;
inline constexpr int kIdVertCenter = 1081;
inline constexpr int kIdHorzLeft = 1082;
inline constexpr int kIdHorzRight = 1083;
inline constexpr int kIdHorzCenter = 1084;

// The "Image Options" page: where thumbnails are saved, their size, file-name suffix, format and
// JPEG quality, and the spacing, border and alignment of the thumbnail table.
class CHTMLThumbPage : public CGalleryPage {
  Q_OBJECT

 public:
  explicit CHTMLThumbPage(PageHost& host, QWidget* parent = nullptr);

  void OnBrowse();

  // The folder chooser, replaceable by tests: a folder, or nothing for Cancel.
  std::function<std::optional<QString>(const QString& startDir)> m_chooseFolder;

 protected:
  void CreateControls() override;
  void DoLoadFromDocument() override;
  void DoSaveToDocument() override;
  void DoUpdateControls() override;
  Problem DoFindProblem() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* m_pThumbDir = nullptr;
  QLineEdit* m_pWidth = nullptr;
  QCheckBox* m_pUseWidth = nullptr;
  QLineEdit* m_pHeight = nullptr;
  QCheckBox* m_pUseHeight = nullptr;
  QCheckBox* m_pFitInBox = nullptr;
  QCheckBox* m_pConvertToSrgb = nullptr;
  QLineEdit* m_pSuffix = nullptr;
  QRadioButton* m_pBmp = nullptr;
  QRadioButton* m_pJpeg = nullptr;
  QLabel* m_pQualityLabel = nullptr;
  QSlider* m_pQuality = nullptr;
  QLabel* m_pQualityHigh = nullptr;
  QLineEdit* m_pVertSpacing = nullptr;
  QLineEdit* m_pHorzSpacing = nullptr;
  QLineEdit* m_pBorder = nullptr;
  QRadioButton* m_pTop = nullptr;
  QRadioButton* m_pBottom = nullptr;
  QRadioButton* m_pMiddle = nullptr;
  QRadioButton* m_pLeft = nullptr;
  QRadioButton* m_pRight = nullptr;
  QRadioButton* m_pCenter = nullptr;
};

}  // namespace fw
