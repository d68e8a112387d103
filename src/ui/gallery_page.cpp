#include "ui/gallery_page.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "document/setting_rules.h"
#include "ui/number_text.h"
#include "ui/page_host.h"

namespace fw {

CGalleryPage::CGalleryPage(PageHost& host, const QString& title, QWidget* parent)
    : QWidget(parent), m_host(host), m_strTitle(title) {}

void CGalleryPage::showEvent(QShowEvent* event) {
  EnsureInitialized();
  QWidget::showEvent(event);
}

void CGalleryPage::contextMenuEvent(QContextMenuEvent* event) {
  // childAt gives the innermost widget, so the walk goes outwards until a widget has help of its
  // own; a label without any shows the text of the box around it, if that has one.
  for (QWidget* w = childAt(event->pos()); w && w != this; w = w->parentWidget()) {
    if (!w->whatsThis().isEmpty()) {
      QWhatsThis::showText(event->globalPos(), w->whatsThis(), w);
      break;
    }
  }
  // Accepted even when no help was found, so that Qt does not pass the request on to the parent
  // widgets.
  event->accept();
}

// The order matters: CreateButtons needs the layout in place, LoadFromDocument returns at once
// unless m_bInitialized is set, and m_bLoading must last until the fields are filled.
// UpdateControls comes last because its rules read the loaded values.
void CGalleryPage::EnsureInitialized() {
  if (m_bInitialized) return;
  m_bLoading = true;
  auto* layout = new QVBoxLayout(this);
  m_pContent = new QWidget(this);
  layout->addWidget(m_pContent, 1);
  CreateButtons();
  CreateControls();
  m_bInitialized = true;
  LoadFromDocument();
  m_bLoading = false;
  UpdateControls();
}

void CGalleryPage::CreateButtons() {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto make = [&](const QString& text, ControlName name, int nTopic) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    RegisterControl(button, name, nTopic);
    row->addWidget(button);
    return button;
  };
  m_pApply = make(tr("Apply"), kIdApply, 0x400);
  m_pCancel = make(tr("Cancel"), kIdCancel, 0x401);
  // Both turn themselves off when pressed; a click on them leaves the focus in the field the person
  // was working in instead of handing it to whatever Qt finds next.
  m_pApply->setFocusPolicy(Qt::TabFocus);
  m_pCancel->setFocusPolicy(Qt::TabFocus);
  m_pGenerate = make(tr("Generate"), kIdGenerate, 0x402);
  m_pView = make(tr("View"), kIdView, 0x403);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  SetHelp({{kIdApply, tr("Puts the changes made on all three pages into the gallery. Generate and View "
                         "need them applied (or cancelled) first.")},
           {kIdCancel, tr("Throws away the changes made since the last Apply and shows the gallery's "
                          "values again.")},
           {kIdGenerate, tr("Makes the thumbnails and writes the gallery's web pages into the thumbnail "
                            "folder.")},
           {kIdView, tr("Does what Generate does, then opens the gallery in the web browser.")}});
  connect(m_pApply, &QPushButton::clicked, this, [this] { m_host.ApplyChanges(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { m_host.DiscardChanges(); });
  connect(m_pGenerate, &QPushButton::clicked, this, [this] { m_host.OnGenerate(); });
  connect(m_pView, &QPushButton::clicked, this, [this] { m_host.OnViewGallery(); });
}

// Only the first load runs with m_bLoading set. On a reload the text fields' change signals can
// reach MarkModified; the view's ClearModified after its loads takes that mark away again.
void CGalleryPage::LoadFromDocument() {
  if (!m_bInitialized) return;
  DoLoadFromDocument();
}

void CGalleryPage::SaveToDocument() {
  if (!m_bInitialized) return;
  DoSaveToDocument();
}

void CGalleryPage::UpdateControls() {
  if (!m_bInitialized) return;
  UpdateButtons();
  DoUpdateControls();
}

void CGalleryPage::UpdateButtons() {
  // Edits must be applied (or cancelled) before a build may start, and only one build at a time.
  // While a build reads the document nothing on the page can be edited, so nothing typed then is
  // refused later.
  bool bModified = m_host.IsSheetModified();
  bool bBuilding = m_host.IsBuildInProgress();
  bool bBuildable = (!bModified || m_host.BuildAppliesEdits()) && HasImages() && !bBuilding;
  // Generate and View first: a focused Apply that turns off hands the focus on to Generate.
  m_pContent->setEnabled(!bBuilding);
  m_pGenerate->setEnabled(bBuildable);
  m_pView->setEnabled(bBuildable);
  m_pApply->setEnabled(bModified && !bBuilding);
  m_pCancel->setEnabled(bModified && !bBuilding);
}

bool CGalleryPage::HasImages() const { return !m_host.WorkList().empty(); }

void CGalleryPage::OnChange() {
  if (!m_bLoading) m_host.MarkModified();
}

CGalleryPage::Problem CGalleryPage::FirstProblem() const {
  if (!m_bInitialized) return {};
  return DoFindProblem();
}

CGalleryPage::Problem CGalleryPage::CheckNumbers(std::initializer_list<NumberField> fields) {
  for (const NumberField& field : fields) {
    const SettingRule* rule = FindSettingRule(field.m_pszSetting);
    if (!rule) continue;
    // As SaveToDocument will read it.
    const long long nValue = AtoiText(field.m_pField->text());
    // Both limits are allowed: for a range of 1 to 100, 1 and 100 pass and 0 or 101 is reported.
    // Later fields are then not looked at.
    if (nValue >= rule->m_nMin && nValue <= rule->m_nMax) continue;
    QString range = tr("%1 to %2").arg(rule->m_nMin).arg(rule->m_nMax);
    return {field.m_pField, field.m_bPixels ? tr("%1 must be %2 pixels.").arg(field.m_strWords, range)
                                            : tr("%1 must be %2.").arg(field.m_strWords, range)};
  }
  return {};
}

void CGalleryPage::RegisterControl(QWidget* pControl, ControlName name, int nHelpTopic) {
  m_controls[name] = pControl;
  pControl->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  if (nHelpTopic != 0) m_helpTopics[name] = nHelpTopic;
}

void CGalleryPage::SetHelp(std::initializer_list<std::pair<ControlName, QString>> texts) {
  for (const auto& [name, text] : texts) {
    if (QWidget* control = Control(name)) control->setWhatsThis(text);
  }
}

std::vector<ControlName> CGalleryPage::ControlNames() const {
  std::vector<ControlName> names;
  for (const auto& entry : m_controls) names.push_back(entry.first);
  return names;
}

QWidget* CGalleryPage::Control(ControlName name) const {
  auto it = m_controls.find(name);
  return it == m_controls.end() ? nullptr : it->second;
}

int CGalleryPage::HelpTopic(ControlName name) const {
  auto it = m_helpTopics.find(name);
  return it == m_helpTopics.end() ? 0 : it->second;
}

}  // namespace fw
