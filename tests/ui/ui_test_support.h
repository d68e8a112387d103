#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>

#include "document/folioweave_doc.h"
#include "ui/folioweave_view.h"
#include "ui/gallery_page.h"

// Control names (fw::ControlName) as columns of data-driven tests.
Q_DECLARE_METATYPE(std::string_view)

class QAbstractButton;
class QWidget;

namespace fw::test {

// A document with a view over it, shown on the current platform, the Thumbnails page initialised.
// The pages' dialogs are answered by the members below instead of opening.
struct ViewFixture {
  ViewFixture();
  ~ViewFixture();

  // Photos in the temporary directory: name → a small JPEG written there.
  std::string MakePhoto(const std::string& relative);
  // The document's image directory is dir(), with the named photos listed.
  void UseGallery(const std::vector<std::string>& photos);

  std::string dir() const { return m_tmp.path().toStdString() + "/"; }
  bool ButtonEnabled(int nPage, ControlName id) const;
  QStringList Rows() const;  // "path|group" per row
  void SelectRows(const std::vector<int>& rows);
  void Click(int nPage, ControlName id);

  QTemporaryDir m_tmp;
  CFolioweaveDoc m_doc;
  CFolioweaveView* m_pView = nullptr;
  QStringList m_chosenFiles;
  std::optional<QString> m_chosenFolder;
  std::optional<QString> m_chosenGroup;
  std::vector<std::string> m_opened;  // pages View opened
};

// A PageHost without a view, for testing one page alone: it records the protocol calls.
class FakePageHost : public PageHost {
 public:
  CFolioweaveDoc& Document() override { return m_doc; }
  ImageList& WorkList() override { return m_workList; }
  void MarkModified() override { ++m_nMarked, m_bModified = true; }
  bool ApplyChanges() override { return ++m_nApplied > 0; }
  void DiscardChanges() override { ++m_nDiscarded; }
  void OnGenerate() override { ++m_nGenerated; }
  void OnViewGallery() override { ++m_nViewed; }
  bool IsSheetModified() const override { return m_bModified; }
  bool IsBuildInProgress() const override { return m_bBuilding; }
  void RefreshImageList() override { ++m_nRefreshed; }
  GallerySettings PageSettings() override {
    GallerySettings settings = m_doc;
    settings.m_images.clear();
    return settings;
  }
  void ShowPageSettings(const GallerySettings&) override {}

  CFolioweaveDoc m_doc;
  ImageList m_workList;
  bool m_bModified = false;
  bool m_bBuilding = false;
  int m_nMarked = 0;
  int m_nApplied = 0;
  int m_nDiscarded = 0;
  int m_nGenerated = 0;
  int m_nViewed = 0;
  int m_nRefreshed = 0;
};

// Runs the event loop until the condition holds or the time is up; whether it held.
bool WaitFor(const std::function<bool()>& condition, int nTimeoutMs = 20000);

// Answers the next modal dialog that appears by clicking its button with that object name or text.
// pPlain tells whether its text was shown as plain text (not taken for markup); pDetails gets a message
// box's informative and detailed texts, one line apart.
void AnswerNextModal(const QString& button, QString* pCaption = nullptr, QString* pText = nullptr,
                     bool* pPlain = nullptr, QString* pDetails = nullptr);

// Ends the process with a message unless disarmed within the time: a test whose UI thread could block
// fails instead of hanging.
class Watchdog {
 public:
  Watchdog(const char* pszWhat, int nTimeoutMs = 20000);
  ~Watchdog();

 private:
  struct State;
  State* m_pState;
};

}  // namespace fw::test
