#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui/gallery_page.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fw {

class ColorSwatch;

// Control ids of the HTML Options page.
inline constexpr int kIdTitle = 1050;
inline constexpr int kIdTitleHeading = 1071;
inline constexpr int kIdTitleImage = 1072;
inline constexpr int kIdHeadingLabel = 1088;
inline constexpr int kIdHeading = 1073;
inline constexpr int kIdHeadingBrowse = 1074;
inline constexpr int kIdFrameHeightLabel = 1098;
inline constexpr int kIdFrameHeight = 1097;
inline constexpr int kIdTextSwatch = 1066;
inline constexpr int kIdLinkSwatch = 1063;
inline constexpr int kIdVisitedSwatch = 1064;
inline constexpr int kIdTextColor = 1075;
inline constexpr int kIdLinkColor = 1067;
inline constexpr int kIdVisitedColor = 1068;
inline constexpr int kIdBackgroundColor = 1089;
inline constexpr int kIdBackgroundImage = 1065;
inline constexpr int kIdBackgroundBrowse = 1076;
inline constexpr int kIdPrevPage = 1077;
inline constexpr int kIdPrevPageBrowse = 1078;
inline constexpr int kIdWidth640 = 1034;
inline constexpr int kIdWidth800 = 1035;
inline constexpr int kIdWidth1024 = 1037;
inline constexpr int kIdWidthCustom = 1036;
inline constexpr int kIdCustomWidth = 1045;
inline constexpr int kIdStyleFrames = 1029;
inline constexpr int kIdStyleNoFrames = 1030;
inline constexpr int kIdStyleBoth = 1043;
inline constexpr int kIdImageControl = 1061;
inline constexpr int kIdOpenInWindow = 1054;
inline constexpr int kIdUseHtml = 1055;
inline constexpr int kIdUseJavascript = 1056;
// The look of the pages and the modern style's web pictures (settings stored by name).
inline constexpr int kIdLookClassic = 1110;
inline constexpr int kIdLookModern = 1111;
inline constexpr int kIdWebSize = 1112;
inline constexpr int kIdWebQuality = 1113;
inline constexpr int kIdLinkOriginals = 1114;

// What one of the page's "Browse" buttons asks its file dialog for.
struct FileChoice {
  QString m_strTitle;
  QStringList m_filters;
  QString m_strDefaultSuffix;
  bool m_bMustExist = true;
  QString m_strStartDir;
};

// The "HTML Options" page: browser title, heading text or heading image, frame height, the four
// page colours with their swatches, background image, previous page, page width, page style and
// how a picture opens, and the look (classic or modern, with the modern style's web picture size,
// quality and link to the originals; the modern style has no frames). The colours are edited in working
// copies shown by the swatches.
class CHTMLOptionsPage : public CGalleryPage {
  Q_OBJECT

 public:
  explicit CHTMLOptionsPage(PageHost& host, QWidget* parent = nullptr);

  // The colour buttons: the working colour to edit, by the button's id.
  void OnChooseColor(int nButtonId);
  // The three "Browse" buttons, by the button's id.
  void OnBrowse(int nButtonId);

  ColorSwatch* Swatch(int nId) const;

  // The dialogs, replaceable by tests. The colour chooser returns a colour or nothing for Cancel,
  // the file chooser the chosen file's full path or nothing for Cancel.
  std::function<std::optional<QColor>(const QColor& current, const QString& title)> m_chooseColor;
  std::function<std::optional<QString>(const FileChoice& choice)> m_chooseFile;

  uint32_t m_crWorkBackground = 0;
  uint32_t m_crWorkText = 0;
  uint32_t m_crWorkLink = 0;
  uint32_t m_crWorkVisited = 0;

 protected:
  void CreateControls() override;
  void DoLoadFromDocument() override;
  void DoSaveToDocument() override;
  void DoUpdateControls() override;
  Problem DoFindProblem() const override;

 private:
  void OnTitleMode(bool bImage);

  QLineEdit* m_pTitle = nullptr;
  QRadioButton* m_pHeadingMode = nullptr;
  QRadioButton* m_pImageMode = nullptr;
  QLabel* m_pHeadingLabel = nullptr;
  QLineEdit* m_pHeading = nullptr;
  QPushButton* m_pHeadingBrowse = nullptr;
  QLabel* m_pFrameHeightLabel = nullptr;
  QLineEdit* m_pFrameHeight = nullptr;
  ColorSwatch* m_pTextSwatch = nullptr;
  ColorSwatch* m_pLinkSwatch = nullptr;
  ColorSwatch* m_pVisitedSwatch = nullptr;
  QLineEdit* m_pBackgroundImage = nullptr;
  QLineEdit* m_pPrevPage = nullptr;
  QRadioButton* m_p640 = nullptr;
  QRadioButton* m_p800 = nullptr;
  QRadioButton* m_p1024 = nullptr;
  QRadioButton* m_pCustom = nullptr;
  QLineEdit* m_pCustomWidth = nullptr;
  QRadioButton* m_pFrames = nullptr;
  QRadioButton* m_pNoFrames = nullptr;
  QRadioButton* m_pBoth = nullptr;
  QGroupBox* m_pImageControl = nullptr;
  QCheckBox* m_pOpenInWindow = nullptr;
  QRadioButton* m_pUseHtml = nullptr;
  QRadioButton* m_pUseJavascript = nullptr;
  QRadioButton* m_pLookClassic = nullptr;
  QRadioButton* m_pLookModern = nullptr;
  QLineEdit* m_pWebSize = nullptr;
  QLineEdit* m_pWebQuality = nullptr;
  QCheckBox* m_pLinkOriginals = nullptr;
};

}  // namespace fw
