#pragma once

#include <QWidget>
#include <initializer_list>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace fw {

class PageHost;

// A control's name on its page: its Qt object name, its key for help and for tests. Each page's
// names are constants beside the page (kId...), readable words, never numbers.
using ControlName = std::string_view;

// The four buttons every page carries.
inline constexpr ControlName kIdApply = "pageApply";
inline constexpr ControlName kIdCancel = "pageCancel";
inline constexpr ControlName kIdGenerate = "pageGenerate";
inline constexpr ControlName kIdView = "pageView";

// The base of the sheet's three pages. A page creates its controls the first time it is shown
// (m_bInitialized), fills them with m_bLoading set so that the notices of the filling are not
// taken for user edits, and never writes the document except in SaveToDocument (Apply).
//
// Subclasses put their controls into Content() in CreateControls() and register each one with its
// name and help topic. LoadFromDocument, SaveToDocument and UpdateControls do nothing until
// the page is initialised; they call the Do... hooks.
//
// Threads: the UI thread only.
class CGalleryPage : public QWidget {
  Q_OBJECT

 public:
  CGalleryPage(PageHost& host, const QString& title, QWidget* parent = nullptr);

  const QString& Title() const { return m_strTitle; }

  // Creates the controls now if the page has not been shown yet (the first showing does it too).
  void EnsureInitialized();
  bool IsInitialized() const { return m_bInitialized; }

  void LoadFromDocument();
  void SaveToDocument();
  // The page's enable rules, including the common rule for the four buttons.
  void UpdateControls();

  // A change made by the user: marks the sheet modified unless the page is filling its controls.
  void OnChange();

  // The first field whose value its setting's rule does not allow, with a sentence in the page's own
  // words ("Width must be 1 to 10000 pixels."); no field before initialisation or when all are right.
  struct Problem {
    QWidget* m_pField = nullptr;
    QString m_strText;
  };
  Problem FirstProblem() const;

  // The control registered with that name, or null (also before initialisation).
  QWidget* Control(ControlName name) const;
  template <class T>
  T* ControlAs(ControlName name) const {
    return qobject_cast<T*>(Control(name));
  }
  // The help topic number of a control (the numbers a help file is keyed by stay fixed); 0 when it
  // has none.
  int HelpTopic(ControlName name) const;
  // Every registered control's name, in name order.
  std::vector<ControlName> ControlNames() const;

 protected:
  virtual void CreateControls() = 0;
  virtual void DoLoadFromDocument() = 0;
  virtual void DoSaveToDocument() = 0;
  // The page's own rules; the button rule is applied before it.
  virtual void DoUpdateControls() {}
  // Whether Generate and View may be offered: the working list is not empty.
  virtual bool HasImages() const;
  // The page's checks, in the order of its fields; FirstProblem runs them once the page exists.
  virtual Problem DoFindProblem() const { return {}; }

  // A number field and the setting whose range it must keep, named as the page names it.
  struct NumberField {
    QLineEdit* m_pField;
    const char* m_pszSetting;  // the setting rule's name
    QString m_strWords;        // "Width", "Vertical spacing"
    bool m_bPixels;            // the range is in pixels
  };
  static Problem CheckNumbers(std::initializer_list<NumberField> fields);

  // Records a control's name (it becomes its object name) and help topic number.
  void RegisterControl(QWidget* pControl, ControlName name, int nHelpTopic = 0);
  // The sentences What's This, F1 and the context menu show for registered controls, by name. A
  // control without one shows no help rather than a number.
  void SetHelp(std::initializer_list<std::pair<ControlName, QString>> texts);

  QWidget* Content() const { return m_pContent; }
  PageHost& Host() const { return m_host; }

  void showEvent(QShowEvent* event) override;
  // A context-menu request over a control shows its help.
  void contextMenuEvent(QContextMenuEvent* event) override;

  bool m_bInitialized = false;
  bool m_bLoading = false;

 private:
  void CreateButtons();
  void UpdateButtons();

  PageHost& m_host;
  QString m_strTitle;
  QWidget* m_pContent = nullptr;
  QPushButton* m_pApply = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pGenerate = nullptr;
  QPushButton* m_pView = nullptr;
  // The names are the constants' own text, which lives as long as the program.
  std::map<ControlName, QWidget*> m_controls;
  std::map<ControlName, int> m_helpTopics;
};

}  // namespace fw
