#include "ui/thumb_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/file_stamp.h"
#include "base/file_system.h"
#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "document/image_folder.h"
#include "document/image_list_edit.h"
#include "image/metadata_caption.h"
#include "ui/drag_list_ctrl.h"
#include "ui/group_name_dialog.h"
#include "ui/image_file_filters.h"
#include "ui/list_edits.h"
#include "ui/page_host.h"
#include "ui/photo_preview.h"
#include "ui/string_conversion.h"
#include "ui/thumbnail_delegate.h"
#include "ui/thumbnail_loader.h"

namespace fw {

namespace {

// There is no default case, so a compiler can warn when a new source lacks a label. A value
// outside the enum still gets "None".
QString CaptionSourceLabel(CaptionSource source) {
  switch (source) {
    case CaptionSource::kDescription:
      return QObject::tr("Description");
    case CaptionSource::kTitle:
      return QObject::tr("Title");
    case CaptionSource::kDate:
      return QObject::tr("Date Taken");
    case CaptionSource::kNone:
      break;
  }
  return QObject::tr("None");
}

QStringList RunAddDialog(QWidget* parent, const QString& startDir) {
  QFileDialog dialog(parent, QObject::tr("Images to Thumbnail"), startDir);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(QStringLiteral("jpg"));
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setNameFilters(ImageFileFilters());
  // Extensions match in any letter case, as the directory scan matches them.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  // Qt's own dialog, so that the file under the cursor can be previewed beside the listing.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    auto* preview = new CPhotoPreview(&dialog);
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
      preview->ShowPhoto(QFileInfo(path).isFile() ? path : QString(), false);
    });
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace

QString CaptionLine(const QString& caption) { return caption.simplified(); }

CThumbPage::CThumbPage(PageHost& host, QWidget* parent) : CGalleryPage(host, tr("Thumbnails"), parent) {
  m_pEdits = new CListEdits(*this);
  m_readTime = [](ListOrder order, const std::string& path) -> std::optional<std::int64_t> {
    if (order == ListOrder::kDateTaken) return ReadDateTaken(path);
    FileStamp stamp;
    return StampRegularFile(path, &stamp) ? std::optional<std::int64_t>(stamp.m_nModifiedNs) : std::nullopt;
  };
  m_chooseFiles = [this](const QString& startDir) { return RunAddDialog(this, startDir); };
  m_chooseFolder = [this](const QString& startDir) -> std::optional<QString> {
    QString dir = QFileDialog::getExistingDirectory(this, tr("Browse for Image Directory:"), startDir,
                                                    QFileDialog::ShowDirsOnly);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
  };
  m_chooseGroup = [this]() -> std::optional<QString> {
    CGroupNameDialog dialog(window());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.GroupName();
  };
}

CThumbPage::~CThumbPage() { CancelTimeSort(); }

void CThumbPage::CreateControls() {
  auto* grid = new QGridLayout(Content());
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addLayout(CreateDirectoryRow(), 0, 0, 1, 2);
  QGroupBox* images = CreateImagesBox();
  QLayout* captionBox = CreateCaptionArea();
  QLayout* right = CreateLocationColumn();
  // The list and the caption area share the height as the divider between them is dragged; the
  // window keeps its place (SplitterState).
  m_pSplitter = new QSplitter(Qt::Vertical, Content());
  m_pSplitter->setObjectName(QStringLiteral("thumbSplitter"));
  m_pSplitter->setChildrenCollapsible(false);
  m_pSplitter->addWidget(images);
  auto* lower = new QWidget(m_pSplitter);
  auto* lowerLayout = new QHBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addLayout(captionBox, 1);
  lowerLayout->addLayout(right);
  m_pSplitter->addWidget(lower);
  m_pSplitter->setStretchFactor(0, 1);
  if (!m_splitterState.isEmpty()) m_pSplitter->restoreState(m_splitterState);
  grid->addWidget(m_pSplitter, 1, 0, 1, 2);
  grid->setRowStretch(1, 1);
}

QLayout* CThumbPage::CreateDirectoryRow() {
  auto* dirLabel = new QLabel(tr("Image Directory:"), Content());
  m_pImageDir = new QLineEdit(Content());
  m_pImageDir->setReadOnly(true);
  dirLabel->setBuddy(m_pImageDir);
  auto* browse = new QPushButton(tr("Browse"), Content());
  browse->setAutoDefault(false);
  RegisterControl(m_pImageDir, kIdImageDir, 0x100);
  RegisterControl(browse, kIdBrowse, 0x100);
  auto* dirRow = new QHBoxLayout;
  dirRow->addWidget(dirLabel);
  dirRow->addWidget(m_pImageDir, 1);
  dirRow->addWidget(browse);
  SetHelp({{kIdImageDir, tr("The folder of the photographs. Photos inside it are listed by their path below "
                            "it, so the gallery still finds them when the whole folder is moved.")},
           {kIdBrowse, tr("Chooses the folder of the photographs; the photos listed keep naming the same "
                          "files.")}});
  connect(browse, &QPushButton::clicked, this, &CThumbPage::OnBrowse);
  return dirRow;
}

QGroupBox* CThumbPage::CreateImagesBox() {
  auto* images = new QGroupBox(tr("Images:"), Content());
  auto* imagesLayout = new QHBoxLayout(images);
  m_pList = new CDragListCtrl(images);
  m_pList->setColumnCount(3);
  // Each row shows its caption on one line, cut to the column, so photos without one stand out.
  m_pList->setHeaderLabels({tr("Image Files"), tr("Group"), tr("Caption")});
  for (int c = 0; c < 3; ++c) m_pList->headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
  m_pList->setTextElideMode(Qt::ElideRight);
  m_pList->setMinimumSize(300, 200);
  // Each row shows its photo small: made off the UI thread, the rows on screen first.
  SetThumbnailLoader(new CThumbnailLoader(kListPictureSide, {}, {}, 2, this));
  m_pList->setIconSize(QSize(kListPictureSide, kListPictureSide));
  // Room for eight rows with their pictures, so that a gallery can be seen at a glance.
  m_pList->setMinimumHeight(8 * (kListPictureSide + 4) + m_pList->header()->sizeHint().height() + 4);
  RegisterControl(m_pList, kIdImageList, 0x101);
  imagesLayout->addWidget(m_pList, 1);
  auto* listButtons = new QVBoxLayout;
  auto* add = new QPushButton(tr("Add"), images);
  m_pRemove = new QPushButton(tr("Remove"), images);
  m_pGroup = new QPushButton(tr("Group"), images);
  for (QPushButton* b : {add, m_pRemove, m_pGroup}) {
    b->setAutoDefault(false);
    listButtons->addWidget(b);
  }
  // Add's choice of captions from the photos' own metadata; a caption typed later stays as typed.
  auto* captionsLabel = new QLabel(tr("Captions from:"), images);
  m_pCaptionsFrom = new QComboBox(images);
  for (CaptionSource source :
       {CaptionSource::kNone, CaptionSource::kDescription, CaptionSource::kTitle, CaptionSource::kDate})
    m_pCaptionsFrom->addItem(CaptionSourceLabel(source), static_cast<int>(source));
  m_pCaptionsFrom->setToolTip(
      tr("Photos that Add puts into the list take their caption from their "
         "description, title or date taken"));
  captionsLabel->setBuddy(m_pCaptionsFrom);
  RegisterControl(m_pCaptionsFrom, kIdCaptionsFrom);
  listButtons->addSpacing(8);
  listButtons->addWidget(captionsLabel);
  listButtons->addWidget(m_pCaptionsFrom);
  listButtons->addStretch(1);
  RegisterControl(add, kIdAdd, 0x101);
  RegisterControl(m_pRemove, kIdRemove, 0x101);
  RegisterControl(m_pGroup, kIdGroup, 0x101);
  imagesLayout->addLayout(listButtons);
  SetHelp({{kIdImageList, tr("The gallery's photos, in the order of its pages, with their groups and "
                             "captions. Drag rows to reorder them; a photo whose file is missing is marked "
                             "and left out of builds.")},
           {kIdAdd, tr("Adds photos (JPEG or BMP files) at the end of the list.")},
           {kIdCaptionsFrom, tr("Where the photos that Add puts into the list take their caption from: "
                                "nowhere, or their own description, title or date taken. A caption typed "
                                "later stays as typed.")},
           {kIdRemove, tr("Takes the selected photos out of the gallery; their files stay where they "
                          "are.")},
           {kIdGroup, tr("Puts the selected photos into a group; an empty name takes them out of their "
                         "group. With Separate Pages, each group gets pages of its own.")}});
  connect(add, &QPushButton::clicked, this, &CThumbPage::OnAdd);
  connect(m_pRemove, &QPushButton::clicked, this, &CThumbPage::OnRemove);
  connect(m_pGroup, &QPushButton::clicked, this, &CThumbPage::OnGroup);
  connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CThumbPage::OnSelectionChanged);
  connect(m_pList, &CDragListCtrl::ReorderDone, this, &CThumbPage::OnReorderDone);
  connect(m_pList, &CDragListCtrl::RowDoubleClicked, this,
          [this](int row) { OpenViewer(RowPicturePath(row)); });
  connect(m_pList, &CDragListCtrl::DragStarting, this, &CThumbPage::StorePendingCaption);
  // Delete removes the selected rows at once: Undo brings them back, so nothing asks.
  m_pList->installEventFilter(this);
  m_pList->viewport()->setAcceptDrops(true);
  m_pList->viewport()->installEventFilter(this);
  // A click on the Image Files header sorts by name, as one step that Undo takes back.
  m_pList->header()->setSectionsClickable(true);
  connect(m_pList->header(), &QHeaderView::sectionClicked, this, [this](int nSection) {
    if (nSection == 0) OnSort(ListOrder::kName);
  });
  return images;
}

QLayout* CThumbPage::CreateCaptionArea() {
  auto* captionLabel = new QLabel(tr("Caption:"), Content());
  m_pCaption = new QPlainTextEdit(Content());
  m_pCaption->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_pCaption->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_pCaption->setTabChangesFocus(true);
  m_pCaption->setMinimumHeight(m_pCaption->fontMetrics().lineSpacing() * 3 + 12);
  captionLabel->setBuddy(m_pCaption);
  RegisterControl(m_pCaption, kIdCaption, 0x201);
  auto* captionBox = new QVBoxLayout;
  captionBox->addWidget(captionLabel);
  // The selected photo, larger, beside the caption that belongs to it.
  m_pPreview = new CPhotoPreview(Content());
  auto* captionRow = new QHBoxLayout;
  captionRow->addWidget(m_pCaption, 1);
  captionRow->addWidget(m_pPreview);
  captionBox->addLayout(captionRow, 1);
  SetHelp({{kIdCaption, tr("The caption of the selected photo. It is written as HTML, so it may hold "
                           "markup.")}});
  connect(m_pCaption, &QPlainTextEdit::textChanged, this, &CThumbPage::OnCaptionEdited);
  connect(m_pPreview, &CPhotoPreview::Activated, this, [this] { OpenViewer(m_pPreview->Photo()); });
  return captionBox;
}

QLayout* CThumbPage::CreateLocationColumn() {
  auto* location = new QGroupBox(tr("Caption Location:"), Content());
  auto* locationLayout = new QVBoxLayout(location);
  m_pBelow = new QRadioButton(tr("Below Thumbnail"), location);
  m_pBeside = new QRadioButton(tr("Beside Thumbnail"), location);
  m_pWithPicture = new QRadioButton(tr("With Picture"), location);
  m_pLocation = new QButtonGroup(this);
  m_pLocation->addButton(m_pBelow, 0);
  m_pLocation->addButton(m_pBeside, 1);
  m_pLocation->addButton(m_pWithPicture, 2);
  for (QRadioButton* r : {m_pBelow, m_pBeside, m_pWithPicture}) locationLayout->addWidget(r);
  RegisterControl(m_pBelow, kIdBelowThumbnail, 0x204);
  RegisterControl(m_pBeside, kIdBesideThumbnail, 0x204);
  RegisterControl(m_pWithPicture, kIdWithPicture, 0x204);
  m_pSeparatePages = new QCheckBox(tr("Separate Pages"), Content());
  RegisterControl(m_pSeparatePages, kIdSeparatePages, 0x205);
  auto* right = new QVBoxLayout;
  right->addWidget(location);
  right->addWidget(m_pSeparatePages);
  right->addStretch(1);
  SetHelp({{kIdBelowThumbnail, tr("Shows each caption below its thumbnail.")},
           {kIdBesideThumbnail, tr("Shows each caption beside its thumbnail.")},
           {kIdWithPicture, tr("Shows each caption with the full-size picture, on a page of its own.")},
           {kIdSeparatePages, tr("Gives every group of photos its own set of pages, instead of one set for "
                                 "all.")}});
  connect(m_pLocation, &QButtonGroup::idClicked, this, [this](int) { OnChange(); });
  connect(m_pSeparatePages, &QCheckBox::clicked, this, [this] { OnChange(); });
  return right;
}

// Returning true ends the event here; false passes it on to the watched widget.
bool CThumbPage::eventFilter(QObject* watched, QEvent* event) {
  // Photos and folders dragged from a file manager land at the row under the pointer; a project file
  // is left to the main window, which opens it.
  if (watched == m_pList->viewport() &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
       event->type() == QEvent::Drop)) {
    // Drag enter and drag move events derive from QDropEvent, so one cast serves all three types.
    auto* drop = static_cast<QDropEvent*>(event);
    const std::vector<std::string> paths = DroppedPaths(drop->mimeData());
    // Drags without local files are left to the list by returning false, so its own handling still
    // gets them.
    if (paths.empty() || IsProjectDrop(paths) || !m_pList->isEnabled()) return false;
    // Copy tells the file manager that its files stay. With a move, the source could delete them
    // after the drop.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) {
      const QPoint pos = drop->position().toPoint();
      // The upper half of a row inserts before it and the lower half after it: over row 2 that
      // gives 2 or 3. Below the last row indexAt finds nothing and the row is -1, which DropFiles
      // takes as the end.
      int nRow = m_pList->indexAt(pos).row();
      if (nRow >= 0 && pos.y() > m_pList->visualRect(m_pList->model()->index(nRow, 0)).center().y()) ++nRow;
      DropFiles(paths, nRow);
    }
    return true;
  }
  if (watched == m_pList && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
    // The key is consumed even when nothing can be removed, so Delete never travels on from the
    // list.
    if (!SelectedRows().empty() && m_pRemove->isEnabled()) OnRemove();
    return true;
  }
  return CGalleryPage::eventFilter(watched, event);
}

void CThumbPage::SetThumbnailLoader(CThumbnailLoader* loader) {
  if (m_pThumbnails && m_pThumbnails != loader) delete m_pThumbnails;
  m_pThumbnails = loader;
  loader->setParent(this);
  // One repaint of the rows on screen however many pictures arrive in between.
  connect(loader, &CThumbnailLoader::Ready, m_pList, [this] { m_pList->viewport()->update(); });
  QAbstractItemDelegate* old = m_pList->itemDelegateForColumn(0);
  auto path = [this](const QModelIndex& index) { return RowPicturePath(index.row()); };
  m_pList->setItemDelegateForColumn(0, new CThumbnailDelegate(*loader, path, m_pList));
  delete old;
}

// Plain concatenation, so the folder must end in a separator: "/photos/" and "sub/a.jpg" give
// "/photos/sub/a.jpg". It uses the folder the rows were built for, not the field, which OnBrowse
// changes before the rows follow.
std::string CThumbPage::PicturePathOf(const std::string& path) const {
  return IsAbsolutePath(path) ? path : m_strPictureDir + path;
}

// A row out of range has no item and gives an empty path, just as a missing photo does.
QString CThumbPage::RowPicturePath(int nRow) const {
  QTreeWidgetItem* item = m_pList->topLevelItem(nRow);
  if (!item || item->data(0, kMissingRole).toBool()) return {};
  return Q(PicturePathOf(S(item->text(0))));
}

void CThumbPage::OpenViewer(const QString& path) {
  if (path.isEmpty()) return;
  auto* viewer = new CPhotoViewer(path, window());
  m_viewers.push_back(viewer);
  viewer->show();
}

bool CThumbPage::HasImages() const { return m_pList && m_pList->topLevelItemCount() > 0; }

// Before the field exists, the document's own value is returned.
std::string CThumbPage::ImageDirectory() const {
  return m_pImageDir ? S(m_pImageDir->text()) : Host().Document().m_strImageDir;
}

std::string CThumbPage::RowPath(int nRow) const {
  QTreeWidgetItem* item = m_pList->topLevelItem(nRow);
  return item ? S(item->text(0)) : std::string();
}

// Scans from the top, so the rows come in ascending order whatever order they were clicked in.
std::vector<int> CThumbPage::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
    if (m_pList->topLevelItem(i)->isSelected()) rows.push_back(i);
  }
  return rows;
}

// setPlainText emits textChanged before it returns. The flag tells OnCaptionEdited that this text
// was not typed.
void CThumbPage::SetCaptionText(const std::string& caption) {
  m_bSettingCaption = true;
  m_pCaption->setPlainText(Q(caption));
  m_bSettingCaption = false;
}

// The text goes to the one image the field was filled from, even when several rows are selected. A
// step is recorded only when SetImageCaption returns true, so callers may call this freely before
// an edit.
void CThumbPage::StorePendingCaption() {
  if (!m_bInitialized || !m_pCaption->isEnabled() || SelectedRows().empty()) return;
  const ImageList before = Host().WorkList();
  if (Host().SetImageCaption(m_strCaptionImage, S(m_pCaption->toPlainText())))
    m_pEdits->Record(tr("Caption"), before);
}

// Records no step, since undo and redo come through here too; a caller making a new edit, such as
// OnSort, records its own.
void CThumbPage::ShowList(const ImageList& list) {
  Host().ReplaceImages(list);
  Host().RefreshImageList();
  OnChange();
}

void CThumbPage::OnSort(ListOrder order) {
  // The list is off while a build runs; so are its edits.
  if (!m_bInitialized || !m_pList->isEnabled()) return;
  StorePendingCaption();
  if (order != ListOrder::kName) {
    StartTimeSort(order);
    return;
  }
  const ImageList before = Host().WorkList();
  ImageList list = before;
  SortImagesByName(list);
  if (list == before) return;
  ShowList(list);
  m_pEdits->Record(tr("Sort"), before);
}

// What a time sort's worker shares with the page. The worker is a detached thread, so that a file
// that never answers holds up neither the window nor its closing; it reports back only while the
// page still wants the sort.
struct CThumbPage::TimeSort {
  ListOrder m_order = ListOrder::kName;
  std::vector<std::string> m_paths;  // the list's paths when the sort began
  std::mutex m_mutex;
  QPointer<CThumbPage> m_pOwner;  // read and cleared under m_mutex
  std::atomic<bool> m_bCancel{false};
};

void CThumbPage::StartTimeSort(ListOrder order) {
  // A header each for the date taken, a stat for the file time: thousands of them, maybe on a slow
  // disk, so they are read on a worker while the window goes on.
  CancelTimeSort();
  const std::string imageDir = ImageDirectory();
  auto sort = std::make_shared<TimeSort>();
  sort->m_order = order;
  sort->m_pOwner = this;
  std::vector<std::string> files;
  for (const ImageEntry& entry : Host().WorkList()) {
    sort->m_paths.push_back(entry.m_strPath);
    files.push_back(IsAbsolutePath(entry.m_strPath) ? entry.m_strPath : imageDir + entry.m_strPath);
  }
  m_pSort = sort;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  std::thread([sort, files = std::move(files), read = m_readTime] {
    std::vector<std::optional<std::int64_t>> times;
    times.reserve(files.size());
    for (const std::string& file : files) {
      if (sort->m_bCancel.load()) return;
      times.push_back(read(sort->m_order, file));
    }
    std::lock_guard lock(sort->m_mutex);
    if (CThumbPage* owner = sort->m_pOwner.data()) {
      QMetaObject::invokeMethod(
          owner, [owner, sort, times = std::move(times)] { owner->FinishTimeSort(sort, times); },
          Qt::QueuedConnection);
    }
  }).detach();
}

void CThumbPage::CancelTimeSort() {
  if (!m_pSort) return;
  {
    std::lock_guard lock(m_pSort->m_mutex);
    m_pSort->m_bCancel.store(true);
    m_pSort->m_pOwner = nullptr;
  }
  m_pSort.reset();
  QApplication::restoreOverrideCursor();
}

void CThumbPage::FinishTimeSort(const std::shared_ptr<TimeSort>& sort,
                                const std::vector<std::optional<std::int64_t>>& times) {
  if (sort != m_pSort) return;
  CancelTimeSort();
  if (times.size() != sort->m_paths.size() || !m_pList->isEnabled()) return;
  std::unordered_map<std::string, std::optional<std::int64_t>> byPath;
  for (std::size_t i = 0; i < times.size(); ++i) byPath.emplace(sort->m_paths[i], times[i]);
  StorePendingCaption();
  // The list as it is now: a caption or group changed meanwhile stays, a photo added meanwhile is
  // read as well before the order is made.
  const ImageList before = Host().WorkList();
  std::vector<std::optional<std::int64_t>> ordered;
  ordered.reserve(before.size());
  for (const ImageEntry& entry : before) {
    auto it = byPath.find(entry.m_strPath);
    if (it == byPath.end()) {
      StartTimeSort(sort->m_order);
      return;
    }
    ordered.push_back(it->second);
  }
  ImageList list = before;
  SortImagesByTime(list, ordered);
  if (list == before) return;
  ShowList(list);
  m_pEdits->Record(tr("Sort"), before);
}

QByteArray CThumbPage::SplitterState() const {
  return m_pSplitter ? m_pSplitter->saveState() : m_splitterState;
}

void CThumbPage::RestoreSplitterState(const QByteArray& state) {
  m_splitterState = state;
  if (m_pSplitter) m_pSplitter->restoreState(state);
}

void CThumbPage::OnCaptionEdited() {
  if (m_bSettingCaption) return;
  // The row shows the caption as it is typed.
  if (m_captionRow.isValid()) m_pList->model()->setData(m_captionRow, CaptionLine(m_pCaption->toPlainText()));
  OnChange();
}

void CThumbPage::RebuildList() {
  if (!m_bInitialized) return;
  m_bRebuilding = true;
  m_pList->clear();
  m_pThumbnails->ClearPending();
  // A photo may have changed on disk since its pictures were made; rows and preview look again.
  m_pThumbnails->Refresh();
  m_pPreview->Loader()->Refresh();
  m_strPictureDir = ImageDirectory();
  QList<QTreeWidgetItem*> items;
  // A photo whose file is not there (deleted, or on a drive not mounted) stays in the gallery, marked:
  // builds leave it out until it is back.
  const std::string imageDir = ImageDirectory();
  const QIcon missing = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  for (const ImageEntry& entry : Host().WorkList()) {
    auto* item = new QTreeWidgetItem(
        QStringList{Q(entry.m_strPath), Q(entry.m_strGroup), CaptionLine(Q(entry.m_strCaption))});
    if (!ImageFileExists(entry.m_strPath, IsAbsolutePath(entry.m_strPath) ? std::string() : imageDir)) {
      item->setIcon(0, missing);
      item->setData(0, kMissingRole, true);
      item->setToolTip(0, tr("The file of this photo is missing. Builds leave the photo out until the file is "
                             "back; Remove takes it out of the gallery."));
    }
    items << item;
  }
  m_pList->addTopLevelItems(items);
  m_pList->clearSelection();
  // The selection change is not followed while rebuilding; the preview of the row selected goes too.
  m_pPreview->ShowPhoto({}, false);
  m_pList->resizeColumnToContents(0);
  m_pList->resizeColumnToContents(1);
  m_captionRow = QPersistentModelIndex();
  m_bRebuilding = false;
}

void CThumbPage::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (m_bRebuilding) return;
  // Rows leaving the selection first: the field's text goes into the image it belongs to.
  for (const QItemSelectionRange& range : deselected) {
    if (range.left() != 0) continue;
    if (m_pCaption->isEnabled() && !m_pList->IsDragging()) {
      const ImageList before = Host().WorkList();
      if (Host().SetImageCaption(m_strCaptionImage, S(m_pCaption->toPlainText()))) {
        Host().MarkModified();
        m_pEdits->Record(tr("Caption"), before);
      }
      m_pCaption->setEnabled(false);
    }
    m_captionRow = QPersistentModelIndex();
  }
  // The field shows the caption of the last row selected. Only that row is looked up: a select-all
  // of a large gallery would otherwise search the list once per row.
  int nLast = -1;
  for (const QItemSelectionRange& range : selected) {
    if (range.left() == 0) nLast = range.bottom();
  }
  if (nLast >= 0) {
    QTreeWidgetItem* item = m_pList->topLevelItem(nLast);
    const bool bMissing = item && item->data(0, kMissingRole).toBool();
    m_pPreview->ShowPhoto(bMissing ? Q(PicturePathOf(RowPath(nLast))) : RowPicturePath(nLast), bMissing);
    m_strCaptionImage = RowPath(nLast);
    m_captionRow = m_pList->model()->index(nLast, kCaptionColumn);
    SetCaptionText(Host().GetImageCaption(m_strCaptionImage));
    m_pCaption->setEnabled(true);
  }
  bool bAny = m_pList->selectionModel()->hasSelection();
  if (!bAny) m_pPreview->ShowPhoto({}, false);
  m_pRemove->setEnabled(bAny);
  m_pGroup->setEnabled(bAny);
}

// The caption needs no storing here, as DragStarting did that before the rows moved.
void CThumbPage::OnReorderDone() {
  // The rows took the drop's order as one block; the working list takes the same order, so each
  // entry keeps its caption without being looked up by its path.
  const std::vector<int>& order = m_pList->LastDropOrder();
  ImageList& work = Host().WorkList();
  const ImageList before = work;
  // order[i] is the old index of the row now at i. With A, B, C and C dragged to the top it is {2,
  // 0, 1}, which builds C, A, B. If the sizes differ the order cannot be applied, and the rows are
  // rebuilt from the unchanged list.
  if (order.size() == work.size()) {
    ImageList list;
    list.reserve(work.size());
    for (int from : order) list.push_back(std::move(work[from]));
    // The loop moved the entries out of the working list, so it must be replaced before anything
    // reads it; the undo copy was made earlier for the same reason.
    Host().ReplaceImages(list);
    // The rows are in that order already, with their marks.
    m_pList->clearSelection();
  } else {
    Host().RefreshImageList();
  }
  OnChange();
  m_pEdits->Record(tr("Move"), before);
}

// Web addresses in the drop are skipped, so a browser link yields no paths.
std::vector<std::string> CThumbPage::DroppedPaths(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths.push_back(S(url.toLocalFile()));
  return paths;
}

bool CThumbPage::IsProjectDrop(const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    if (Q(path).endsWith(QStringLiteral(".fwd"), Qt::CaseInsensitive)) return true;
  return DroppedImageFiles(paths).empty();
}

bool CThumbPage::DropFiles(const std::vector<std::string>& paths, int nRow) {
  if (!m_bInitialized || !m_pList->isEnabled()) return false;
  const std::vector<std::string> files = DroppedImageFiles(paths);
  if (files.empty()) return false;
  StorePendingCaption();
  const ImageList before = Host().WorkList();
  const auto source = static_cast<CaptionSource>(m_pCaptionsFrom->currentData().toInt());
  std::vector<NewImage> images;
  images.reserve(files.size());
  // Dropped photos start with no group.
  for (const std::string& file : files) images.push_back({file, ReadMetadataCaption(file, source), ""});
  InsertImages(Host().WorkList(), images, ImageDirectory(), nRow);
  Host().RefreshImageList();
  OnChange();
  m_pEdits->Record(tr("Drop"), before);
  return true;
}

void CThumbPage::OnAdd() {
  // Asked before anything is touched, so Cancel leaves the list and its history as they were.
  QStringList files = m_chooseFiles(m_pImageDir->text());
  if (files.isEmpty()) return;
  StorePendingCaption();
  const ImageList before = Host().WorkList();
  std::string imageDir = ImageDirectory();
  const auto source = static_cast<CaptionSource>(m_pCaptionsFrom->currentData().toInt());
  // A photo already in the list is not added again, so the caption it has stays.
  for (const QString& file : files) Host().AddImage(S(file), ReadMetadataCaption(S(file), source), imageDir);
  Host().RefreshImageList();
  OnChange();
  m_pEdits->Record(tr("Add"), before);
}

void CThumbPage::OnRemove() {
  StorePendingCaption();
  const ImageList before = Host().WorkList();
  std::vector<std::string> paths;
  // All the paths are collected before the first removal, so no row number is used once the list
  // starts to change.
  for (int row : SelectedRows()) paths.push_back(RowPath(row));
  for (const std::string& path : paths) Host().RemoveImage(path);
  Host().RefreshImageList();
  OnChange();
  m_pEdits->Record(tr("Remove"), before);
}

void CThumbPage::OnGroup() {
  std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  std::optional<QString> name = m_chooseGroup();
  if (!name) return;
  StorePendingCaption();
  const ImageList before = Host().WorkList();
  // Rows are still valid as keys here, because they are rebuilt only after the last photo has its
  // group.
  for (int row : rows) Host().SetImageGroup(RowPath(row), S(*name));
  Host().RefreshImageList();
  OnChange();
  m_pEdits->Record(tr("Group"), before);
}

void CThumbPage::OnBrowse() {
  std::string oldDir = ImageDirectory();
  if (std::optional<QString> chosen = m_chooseFolder(m_pImageDir->text())) {
    std::string dir = S(*chosen);
    if (!dir.empty()) dir = WithTrailingSeparator(dir);
    m_pImageDir->setText(Q(dir));
    StorePendingCaption();
    Host().RebaseImages(oldDir, dir);
    // Earlier steps name the photos against the old folder; undoing one now would mix the two.
    m_pEdits->Clear();
  }
  OnChange();
}

void CThumbPage::DoLoadFromDocument() {
  const CFolioweaveDoc& doc = Host().Document();
  m_pImageDir->setText(Q(doc.m_strImageDir));
  QRadioButton* location = doc.m_nCaptionLocation == 0   ? m_pBelow
                           : doc.m_nCaptionLocation == 1 ? m_pBeside
                                                         : m_pWithPicture;
  location->setChecked(true);
  m_pSeparatePages->setChecked(doc.m_bSeparatePages == 1);
  // A sort started on the list before is of no use to a list loaded anew; an undo that shows other
  // settings keeps it.
  if (!m_pEdits->Replaying()) CancelTimeSort();
  RebuildList();
  m_pEdits->Clear();
}

void CThumbPage::DoSaveToDocument() {
  CFolioweaveDoc& doc = Host().Document();
  doc.m_strImageDir = S(m_pImageDir->text());
  // If no button is checked, the document keeps the location it had.
  if (m_pBelow->isChecked()) {
    doc.m_nCaptionLocation = 0;
  } else if (m_pBeside->isChecked()) {
    doc.m_nCaptionLocation = 1;
  } else if (m_pWithPicture->isChecked()) {
    doc.m_nCaptionLocation = 2;
  }
  // A caption still being typed is applied too.
  if (!SelectedRows().empty()) Host().SetImageCaption(m_strCaptionImage, S(m_pCaption->toPlainText()));
  // Stored as 1 or 0, and loading ticks the box for exactly 1.
  doc.m_bSeparatePages = m_pSeparatePages->isChecked() ? 1 : 0;
}

void CThumbPage::DoUpdateControls() {
  bool bAny = !SelectedRows().empty();
  m_pGroup->setEnabled(bAny);
  m_pRemove->setEnabled(bAny);
  m_pCaption->setEnabled(bAny);
  // Clearing the field cannot blank a caption: with no row selected, neither StorePendingCaption
  // nor DoSaveToDocument writes the text back.
  if (!bAny) SetCaptionText("");
}

}  // namespace fw
