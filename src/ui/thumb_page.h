#pragma once

#include <QByteArray>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "document/image_entry.h"
#include "ui/gallery_page.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QItemSelection;
class QLayout;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;

namespace fw {

class CDragListCtrl;
class CListEdits;
class CPhotoPreview;
class CPhotoViewer;
class CThumbnailLoader;

// The orders Edit > Sort puts the list in.
enum class ListOrder { kName, kDateTaken, kFileTime };

// Control names of the Thumbnails page.
inline constexpr ControlName kIdImageDir = "imageDir";
inline constexpr ControlName kIdBrowse = "browse";
inline constexpr ControlName kIdImageList = "imageList";
inline constexpr ControlName kIdAdd = "add";
inline constexpr ControlName kIdRemove = "remove";
inline constexpr ControlName kIdGroup = "group";
// Where Add takes the captions of the photos it adds from (their metadata, or none).
inline constexpr ControlName kIdCaptionsFrom = "captionsFrom";

// The side of the rows' pictures, in pixels.
inline constexpr int kListPictureSide = 32;
// The list rows' item data role that marks a photo whose file is missing.
inline constexpr int kMissingRole = Qt::UserRole + 1;
// The list's column that shows each photo's caption, on one line.
inline constexpr int kCaptionColumn = 2;
// A caption as its row shows it: one line, runs of white space as one space.
QString CaptionLine(const QString& caption);
inline constexpr ControlName kIdCaption = "caption";
inline constexpr ControlName kIdBelowThumbnail = "belowThumbnail";
inline constexpr ControlName kIdBesideThumbnail = "besideThumbnail";
inline constexpr ControlName kIdWithPicture = "withPicture";
inline constexpr ControlName kIdSeparatePages = "separatePages";

// The "Thumbnails" page: the image list (the view's working copy) with Add, Remove, Group and the
// caption of the selected image, the image directory, caption location and Separate Pages.
class CThumbPage : public CGalleryPage {
  Q_OBJECT

 public:
  explicit CThumbPage(PageHost& host, QWidget* parent = nullptr);
  ~CThumbPage() override;

  // The view's RefreshImageList: rows from the working list, none selected.
  void RebuildList();
  // The text of the image directory field.
  std::string ImageDirectory() const;

  void OnBrowse();
  void OnAdd();
  void OnRemove();
  void OnGroup();
  // Stores a caption still being typed into its image before the rows are rebuilt, which would lose it.
  void StorePendingCaption();
  // Sorts the working list, as one step of the undo history. By name at once; by a time once the
  // times are read on a worker thread (IsSorting until then), so the window goes on taking input.
  // The order is then made from the list as it is at that moment, so edits made meanwhile stay
  // (photos added meanwhile are read too, first); New, Open, Cancel and a build drop the sort.
  void OnSort(ListOrder order);
  bool IsSorting() const { return m_pSort != nullptr; }
  // Drops a sort by time still reading its times (a build is starting).
  void CancelTimeSort();
  // Reads a photo's time for a sort (its date taken or its file time). Called on a worker thread:
  // it may touch nothing but the file. Tests replace it.
  using TimeReader = std::function<std::optional<std::int64_t>(ListOrder order, const std::string& path)>;
  TimeReader m_readTime;
  // The working list becomes `list` (an undo or redo step): rows rebuilt, the sheet modified.
  void ShowList(const ImageList& list);
  CListEdits& Edits() { return *m_pEdits; }
  // Adds dropped photos and folders' photos as Add does, placed at row nRow (-1: the end), as one
  // step; false when the drop holds none.
  bool DropFiles(const std::vector<std::string>& paths, int nRow);
  // The local files of a drop; whether they are a project to open rather than photos to add.
  static std::vector<std::string> DroppedPaths(const QMimeData* mime);
  static bool IsProjectDrop(const std::vector<std::string>& paths);

  CDragListCtrl* List() const { return m_pList; }
  // Makes the rows' pictures; tests replace it with one of their own (SetThumbnailLoader).
  CThumbnailLoader* Thumbnails() const { return m_pThumbnails; }
  void SetThumbnailLoader(CThumbnailLoader* loader);
  // The full path of a row's photo, as the pictures are made from it; empty for a missing file.
  QString RowPicturePath(int nRow) const;
  CPhotoPreview* Preview() const { return m_pPreview; }
  // Opens a window showing the photo big (a double click on a row or on the preview).
  void OpenViewer(const QString& path);
  // The viewers opened, for tests; each closes and deletes itself.
  const QList<QPointer<CPhotoViewer>>& Viewers() const { return m_viewers; }
  QPlainTextEdit* CaptionField() const { return m_pCaption; }
  // The divider between the list and the caption area, which the window remembers; null until the
  // page is shown. A state restored before that is applied when the page is made.
  QSplitter* Splitter() const { return m_pSplitter; }
  QByteArray SplitterState() const;
  void RestoreSplitterState(const QByteArray& state);

  // The dialogs, replaceable by tests. The file chooser returns the chosen files (empty for
  // Cancel), the folder chooser a folder or nothing for Cancel, the group chooser a name or
  // nothing for Cancel.
  std::function<QStringList(const QString& startDir)> m_chooseFiles;
  std::function<std::optional<QString>(const QString& startDir)> m_chooseFolder;
  std::function<std::optional<QString>()> m_chooseGroup;

 protected:
  void CreateControls() override;
  void DoLoadFromDocument() override;
  void DoSaveToDocument() override;
  void DoUpdateControls() override;
  bool HasImages() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class CListEdits;
  // One builder per row, group box and column; each registers its controls, gives them their help
  // and connects them. CreateControls puts the list and the caption area into the splitter.
  QLayout* CreateDirectoryRow();
  QGroupBox* CreateImagesBox();
  QLayout* CreateCaptionArea();
  QLayout* CreateLocationColumn();
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void OnReorderDone();
  void OnCaptionEdited();
  std::vector<int> SelectedRows() const;
  std::string RowPath(int nRow) const;
  void SetCaptionText(const std::string& caption);
  std::string PicturePathOf(const std::string& path) const;
  void StartTimeSort(ListOrder order);
  struct TimeSort;
  void FinishTimeSort(const std::shared_ptr<TimeSort>& sort,
                      const std::vector<std::optional<std::int64_t>>& times);

  CListEdits* m_pEdits = nullptr;
  QLineEdit* m_pImageDir = nullptr;
  CDragListCtrl* m_pList = nullptr;
  CThumbnailLoader* m_pThumbnails = nullptr;  // owned by the page
  CPhotoPreview* m_pPreview = nullptr;
  QList<QPointer<CPhotoViewer>> m_viewers;
  QPushButton* m_pRemove = nullptr;
  QPushButton* m_pGroup = nullptr;
  QComboBox* m_pCaptionsFrom = nullptr;
  QPlainTextEdit* m_pCaption = nullptr;
  QRadioButton* m_pBelow = nullptr;
  QRadioButton* m_pBeside = nullptr;
  QRadioButton* m_pWithPicture = nullptr;
  QButtonGroup* m_pLocation = nullptr;
  QCheckBox* m_pSeparatePages = nullptr;
  QSplitter* m_pSplitter = nullptr;
  QByteArray m_splitterState;          // restored before the splitter existed
  QPersistentModelIndex m_captionRow;  // the caption cell of the row the caption field edits

  // The time sort under way, shared with its worker; null when none is.
  std::shared_ptr<TimeSort> m_pSort;

  std::string m_strPictureDir;    // the image directory the rows were made for
  std::string m_strCaptionImage;  // the image the caption field belongs to
  bool m_bSettingCaption = false;
  bool m_bRebuilding = false;
};

}  // namespace fw
