#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "ui/gallery_page.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace fw {

// Control names of the Image Options page.
inline constexpr ControlName kIdThumbDir = "thumbDir";
inline constexpr ControlName kIdThumbBrowse = "thumbBrowse";
inline constexpr ControlName kIdThumbWidth = "thumbWidth";
inline constexpr ControlName kIdUseWidth = "useWidth";
inline constexpr ControlName kIdThumbHeight = "thumbHeight";
inline constexpr ControlName kIdUseHeight = "useHeight";
inline constexpr ControlName kIdThumbSuffix = "thumbSuffix";
inline constexpr ControlName kIdFormatBmp = "formatBmp";
inline constexpr ControlName kIdFormatJpeg = "formatJpeg";
inline constexpr ControlName kIdQualityLabel = "qualityLabel";
inline constexpr ControlName kIdQuality = "quality";
inline constexpr ControlName kIdQualityHigh = "qualityHigh";
// Thumbnails converted to sRGB without the photo's colour profile.
inline constexpr ControlName kIdConvertToSrgb = "convertToSrgb";
// Thumbnails fitted inside Width x Height, keeping their shape.
inline constexpr ControlName kIdFitInBox = "fitInBox";
inline constexpr ControlName kIdVertSpacing = "vertSpacing";
inline constexpr ControlName kIdHorzSpacing = "horzSpacing";
inline constexpr ControlName kIdBorder = "border";
inline constexpr ControlName kIdVertTop = "vertTop";
inline constexpr ControlName kIdVertBottom = "vertBottom";
inline constexpr ControlName kIdVertCenter = "vertCenter";
inline constexpr ControlName kIdHorzLeft = "horzLeft";
inline constexpr ControlName kIdHorzRight = "horzRight";
inline constexpr ControlName kIdHorzCenter = "horzCenter";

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
  // One builder per group box; each registers its controls, gives them their help and connects them.
  QGroupBox* CreatePropertiesBox();
  QGroupBox* CreateSaveAsBox(QWidget* parent);
  QGroupBox* CreateSpacingBox();
  // A column of radio buttons, one per row's member and name, labelled by texts.
  QGroupBox* CreateAlignmentBox(const QString& title,
                                std::initializer_list<std::pair<QRadioButton**, ControlName>> rows,
                                std::initializer_list<QString> texts);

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
