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
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace fw {

class CColorSwatch;

// Control names of the HTML Options page.
inline constexpr ControlName kIdTitle = "title";
inline constexpr ControlName kIdTitleHeading = "titleHeading";
inline constexpr ControlName kIdTitleImage = "titleImage";
inline constexpr ControlName kIdHeadingLabel = "headingLabel";
inline constexpr ControlName kIdHeading = "heading";
inline constexpr ControlName kIdHeadingBrowse = "headingBrowse";
inline constexpr ControlName kIdFrameHeightLabel = "frameHeightLabel";
inline constexpr ControlName kIdFrameHeight = "frameHeight";
inline constexpr ControlName kIdTextSwatch = "textSwatch";
inline constexpr ControlName kIdLinkSwatch = "linkSwatch";
inline constexpr ControlName kIdVisitedSwatch = "visitedSwatch";
inline constexpr ControlName kIdTextColor = "textColor";
inline constexpr ControlName kIdLinkColor = "linkColor";
inline constexpr ControlName kIdVisitedColor = "visitedColor";
inline constexpr ControlName kIdBackgroundColor = "backgroundColor";
inline constexpr ControlName kIdBackgroundImage = "backgroundImage";
inline constexpr ControlName kIdBackgroundBrowse = "backgroundBrowse";
inline constexpr ControlName kIdPrevPage = "prevPage";
inline constexpr ControlName kIdPrevPageBrowse = "prevPageBrowse";
inline constexpr ControlName kIdWidth640 = "width640";
inline constexpr ControlName kIdWidth800 = "width800";
inline constexpr ControlName kIdWidth1024 = "width1024";
inline constexpr ControlName kIdWidthCustom = "widthCustom";
inline constexpr ControlName kIdCustomWidth = "customWidth";
inline constexpr ControlName kIdStyleFrames = "styleFrames";
inline constexpr ControlName kIdStyleNoFrames = "styleNoFrames";
inline constexpr ControlName kIdStyleBoth = "styleBoth";
inline constexpr ControlName kIdImageControl = "imageControl";
inline constexpr ControlName kIdOpenInWindow = "openInWindow";
inline constexpr ControlName kIdUseHtml = "useHtml";
inline constexpr ControlName kIdUseJavascript = "useJavascript";
// The look of the pages and the modern style's web pictures (settings stored by name).
inline constexpr ControlName kIdLookClassic = "lookClassic";
inline constexpr ControlName kIdLookModern = "lookModern";
inline constexpr ControlName kIdWebSize = "webSize";
inline constexpr ControlName kIdWebQuality = "webQuality";
inline constexpr ControlName kIdLinkOriginals = "linkOriginals";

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

  // The colour buttons: the working colour to edit, by the button's name.
  void OnChooseColor(ControlName button);
  // The three "Browse" buttons, by the button's name.
  void OnBrowse(ControlName button);

  CColorSwatch* Swatch(ControlName name) const;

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
  // One builder per row or group box, top to bottom, then the right-hand column; each registers its
  // controls, gives them their help and connects them.
  QLayout* CreateTitleRow();
  QGroupBox* CreatePageTitleBox();
  QGroupBox* CreateBackgroundBox();
  QLayout* CreatePreviousPageRow();
  QGroupBox* CreateLookBox();
  QGroupBox* CreatePageWidthBox();
  QGroupBox* CreatePageStyleBox();
  QGroupBox* CreateImageControlBox();
  void OnTitleMode(bool bImage);

  QLineEdit* m_pTitle = nullptr;
  QRadioButton* m_pHeadingMode = nullptr;
  QRadioButton* m_pImageMode = nullptr;
  QLabel* m_pHeadingLabel = nullptr;
  QLineEdit* m_pHeading = nullptr;
  QPushButton* m_pHeadingBrowse = nullptr;
  QLabel* m_pFrameHeightLabel = nullptr;
  QLineEdit* m_pFrameHeight = nullptr;
  CColorSwatch* m_pTextSwatch = nullptr;
  CColorSwatch* m_pLinkSwatch = nullptr;
  CColorSwatch* m_pVisitedSwatch = nullptr;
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
