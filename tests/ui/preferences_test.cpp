// The Preferences dialog: what it stores with QSettings and reads back, Cancel, and values a person
// edited by hand in the settings file.
#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include "ui/preferences_dialog.h"

using namespace fw;

// Lets the enum travel in a QVariant, which the data column and QFETCH in handEditedValues need.
// It has to stand at global scope, ahead of their first use.
Q_DECLARE_METATYPE(ExistingThumbnails)

class PreferencesTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test function and before every data row, so no test sees what another one
  // stored.
  void init() { QSettings().clear(); }
  void defaultsAreTodaysBehaviour();
  void okStoresWhatIsShownAndItComesBack();
  void cancelStoresNothing();
  void handEditedValues_data();
  void handEditedValues();
};

namespace {

// Finds a control by object name and type; a control of that name but another type counts as
// missing. qFatal ends the whole run, so callers use the result without a null check. The dialog
// keeps ownership.
template <class T>
T* Child(const QDialog& dialog, const char* name) {
  T* child = dialog.findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("the Preferences dialog has no %s", name);
  return child;
}

}  // namespace

// Nothing stored: Generate asks, as it always did, one job per core, exact thumbnails, no cleaning.
void PreferencesTest::defaultsAreTodaysBehaviour() {
  CPreferencesDialog dialog;
  QVERIFY(dialog.Settings() == ProgramSettings());
  QCOMPARE(Child<QComboBox>(dialog, "existingThumbnails")->currentIndex(), 0);
  QCOMPARE(Child<QSpinBox>(dialog, "jobs")->text(), Child<QSpinBox>(dialog, "jobs")->specialValueText());
  QVERIFY(!Child<QCheckBox>(dialog, "fast")->isChecked());
  QVERIFY(!Child<QCheckBox>(dialog, "clean")->isChecked());
  QVERIFY(!Child<QCheckBox>(dialog, "openFolder")->isChecked());
  QVERIFY(!Child<QCheckBox>(dialog, "applyFirst")->isChecked());
}

void PreferencesTest::okStoresWhatIsShownAndItComesBack() {
  {
    CPreferencesDialog dialog;
    Child<QComboBox>(dialog, "existingThumbnails")->setCurrentIndex(1);
    Child<QSpinBox>(dialog, "jobs")->setValue(3);
    Child<QCheckBox>(dialog, "fast")->click();
    Child<QCheckBox>(dialog, "clean")->click();
    Child<QCheckBox>(dialog, "openFolder")->click();
    Child<QCheckBox>(dialog, "applyFirst")->click();
    dialog.accept();
  }
  // Under the keys the builds read (Build/Clean and Build/Jobs are those of earlier versions).
  QSettings settings;
  QCOMPARE(settings.value("Build/ExistingThumbnails").toString(), QString("changed"));
  QCOMPARE(settings.value("Build/Jobs").toInt(), 3);
  QCOMPARE(settings.value("Build/Fast").toBool(), true);
  QCOMPARE(settings.value("Build/Clean").toBool(), true);
  QCOMPARE(settings.value("Build/OpenFolder").toBool(), true);
  QCOMPARE(settings.value("Build/ApplyFirst").toBool(), true);

  ProgramSettings expected;
  expected.m_existing = ExistingThumbnails::kRemakeChanged;
  expected.m_nJobs = 3;
  expected.m_bFast = expected.m_bClean = expected.m_bOpenFolder = expected.m_bApplyFirst = true;
  QVERIFY(ProgramSettings::Load() == expected);
  CPreferencesDialog again;
  QVERIFY(again.Settings() == expected);
  QCOMPARE(Child<QComboBox>(again, "existingThumbnails")->currentIndex(), 1);

  // And every choice of the box survives the trip.
  for (ExistingThumbnails choice :
       {ExistingThumbnails::kAsk, ExistingThumbnails::kRemakeChanged, ExistingThumbnails::kRemakeAll}) {
    expected.m_existing = choice;
    CPreferencesDialog dialog;
    dialog.SetSettings(expected);
    dialog.accept();
    QVERIFY(ProgramSettings::Load() == expected);
  }
}

void PreferencesTest::cancelStoresNothing() {
  CPreferencesDialog dialog;
  Child<QComboBox>(dialog, "existingThumbnails")->setCurrentIndex(2);
  Child<QCheckBox>(dialog, "clean")->click();
  dialog.reject();
  QVERIFY(QSettings().allKeys().isEmpty());
  QVERIFY(ProgramSettings::Load() == ProgramSettings());
}

// Each row stores one raw value under one key and names the settings Load has to make of it. The
// fields that the row leaves alone are expected at their defaults.
void PreferencesTest::handEditedValues_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QVariant>("stored");
  QTest::addColumn<int>("nJobs");
  QTest::addColumn<ExistingThumbnails>("existing");
  QTest::addColumn<bool>("bClean");
  const auto ask = ExistingThumbnails::kAsk;
  QTest::newRow("jobs no number") << "Build/Jobs" << QVariant("many") << 0 << ask << false;
  QTest::newRow("jobs below 0") << "Build/Jobs" << QVariant(-4) << 0 << ask << false;
  // Too large a number is cut to 64, while a negative one or a word falls back to 0, the default.
  QTest::newRow("jobs past the largest") << "Build/Jobs" << QVariant(100000) << 64 << ask << false;
  // A settings file may hand numbers back as text, so "12" has to count as 12.
  QTest::newRow("jobs as text") << "Build/Jobs" << QVariant("12") << 12 << ask << false;
  QTest::newRow("unknown choice") << "Build/ExistingThumbnails" << QVariant("sometimes") << 0 << ask << false;
  QTest::newRow("choice all") << "Build/ExistingThumbnails" << QVariant("all") << 0
                              << ExistingThumbnails::kRemakeAll << false;
  // Set from the File menu of earlier versions.
  QTest::newRow("clean from before") << "Build/Clean" << QVariant("true") << 0 << ask << true;
}

void PreferencesTest::handEditedValues() {
  QFETCH(QString, key);
  QFETCH(QVariant, stored);
  QFETCH(int, nJobs);
  QFETCH(ExistingThumbnails, existing);
  QFETCH(bool, bClean);
  QSettings().setValue(key, stored);
  const ProgramSettings loaded = ProgramSettings::Load();
  QCOMPARE(loaded.m_nJobs, nJobs);
  QVERIFY(loaded.m_existing == existing);
  QCOMPARE(loaded.m_bClean, bClean);
  CPreferencesDialog dialog;
  QVERIFY(dialog.Settings() == loaded);
}

QTEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
