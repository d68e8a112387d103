// The desktop program's image list at scale: the UI-thread time of opening N photos, of a select-all
// (Ctrl+A), of dragging one row five places, the longest step of scrolling through the list, the longest
// step while a sort by date taken reads the photos (and the wait for it), of Apply and of its undo, on
// the offscreen platform. bench/scale.sh prints it.
//   list_bench N [IMAGE_DIR]   (the photos are IMAGE_DIR/photos/img000000.jpg ...; without IMAGE_DIR they
//                              are missing files, which the list marks)
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/folioweave_doc.h"
#include "ui/drag_list_ctrl.h"
#include "ui/folioweave_view.h"
#include "ui/list_edits.h"
#include "ui/thumb_page.h"

using namespace fw;

namespace {

double Ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string dir = argc > 2 ? std::string(argv[2]) + "/" : std::string("/nonexistent-folioweave-bench/");
  CFolioweaveDoc doc;
  doc.m_strImageDir = dir;
  doc.m_strThumbDir = dir + "thumbs/";
  char name[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "photos/img%06d.jpg", i);
    doc.m_images.push_back({name, "caption " + std::to_string(i), ""});
  }
  CFolioweaveView view(doc);
  view.resize(900, 700);
  view.show();
  QElapsedTimer timer;
  timer.start();
  view.OnInitialUpdate();
  QApplication::processEvents();
  const double openMs = Ms(timer);

  CDragListCtrl* list = view.ThumbPage()->List();
  timer.restart();
  list->selectAll();
  QApplication::processEvents();
  const double selectMs = Ms(timer);
  list->clearSelection();
  QApplication::processEvents();

  // One row picked up and dropped five rows further down.
  const int row = 2;
  list->scrollToTop();
  list->setCurrentItem(list->topLevelItem(row), 0,
                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QApplication::processEvents();
  const std::string moved = view.WorkList()[row].m_strPath;
  timer.restart();
  if (!list->BeginDrag(list->visualItemRect(list->topLevelItem(row)).center())) {
    std::fprintf(stderr, "list_bench: the drag did not start\n");
    return 1;
  }
  list->HighlightRow(row + 5);
  list->Drop();
  // ReorderDone is queued: the drag is over once the working list has taken the new order.
  while (view.WorkList()[row + 5].m_strPath != moved) QApplication::processEvents();
  QApplication::processEvents();
  const double dragMs = Ms(timer);
  if (view.WorkList()[row + 5].m_strCaption != "caption " + std::to_string(row)) {
    std::fprintf(stderr, "list_bench: the moved photo lost its caption\n");
    return 1;
  }
  // Scrolling from the top to the bottom a page at a time, each page painted, while the pictures are
  // made in the background: the longest step (up to 2,000 pages, spread over the list).
  QScrollBar* bar = list->verticalScrollBar();
  const int pages = std::max(1, (bar->maximum() + bar->pageStep() - 1) / std::max(1, bar->pageStep()));
  const int steps = std::min(pages, 2000);
  double worstMs = 0;
  for (int i = 0; i <= steps; ++i) {
    timer.restart();
    bar->setValue(static_cast<int>(static_cast<int64_t>(bar->maximum()) * i / steps));
    list->viewport()->repaint();
    QApplication::processEvents();
    worstMs = std::max(worstMs, Ms(timer));
  }
  // Sorting by date taken: the headers are read on a worker, so the UI thread's longest step while they
  // are read stays that of an idle window; then the whole wait until the order is in.
  CThumbPage& page = *view.ThumbPage();
  double sortWorstMs = 0;
  QElapsedTimer total;
  total.start();
  timer.restart();
  page.OnSort(ListOrder::kDateTaken);
  while (page.IsSorting()) {
    sortWorstMs = std::max(sortWorstMs, Ms(timer));
    timer.restart();
    QApplication::processEvents();
  }
  sortWorstMs = std::max(sortWorstMs, Ms(timer));
  const double sortMs = Ms(total);
  // Apply of the pages, which is one step of the undo history, and its undo.
  timer.restart();
  view.ApplyChanges();
  const double applyMs = Ms(timer);
  timer.restart();
  page.Edits().Undo();
  QApplication::processEvents();
  const double undoMs = Ms(timer);
  std::printf(
      "open %d %.1f\nselect-all %d %.1f\ndrag %d %.1f\nscroll-worst-step %d %.1f\nsort-date-worst-step %d "
      "%.1f\nsort-date-wait %d %.1f\napply %d %.1f\nundo-apply %d %.1f\n",
      n, openMs, n, selectMs, n, dragMs, n, worstMs, n, sortWorstMs, n, sortMs, n, applyMs, n, undoMs);
  return 0;
}
