// The hyperlink: its fallback command line, the desktop file it comes from, the open order, the
// error texts, and the control's colours, tool tip and fitting. No browser is started.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "document/folioweave_doc.h"
#include "ui/folioweave_view.h"
#include "ui/hyperlink_static.h"
#include "ui/open_link.h"
#include "ui_test_support.h"

using namespace fw;

class HyperlinkTest : public QObject {
  Q_OBJECT

 private slots:
  void assembleOpenCommand_data();
  void assembleOpenCommand();
  void desktopEntryExec_data();
  void desktopEntryExec();
  void findDesktopFile();
  void errorText_data();
  void errorText();
  void runCommandLine_data();
  void runCommandLine();
  void openOrder_data();
  void openOrder();
  void failedClickBeepsAndExplains();
  void successfulClickShowsVisited();
  void openerExitStatusCounts_data();
  void openerExitStatusCounts();
  void viewSaysWhyAPageDidNotOpen();
  void attachTakesTextAsTarget();
  void setTargetUpdatesToolTip();
  void fitRectToText_data();
  void fitRectToText();
};

// The command is cut at the placeholder, and a space and the target are then added. The blank
// before the placeholder stays, so "firefox-esr %u" gives two spaces before the target, while
// "app\"%u\"" gives one. Whatever follows the placeholder is dropped, as --new is in the second
// row.
void HyperlinkTest::assembleOpenCommand_data() {
  QTest::addColumn<QString>("commandLine");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("expected");
  const QString t = "https://folioweave.org/";
  QTest::newRow("bare placeholder: cut there, space, target") << "firefox-esr %u" << t << "firefox-esr  " + t;
  QTest::newRow("quoted placeholder: cut before its quote")
      << "\"/opt/web browser\" \"%U\" --new" << t << "\"/opt/web browser\"  " + t;
  QTest::newRow("quoted wins over an earlier bare one") << "app --x=%f \"%F\"" << t << "app --x=%f  " + t;
  QTest::newRow("file placeholder") << "viewer %F" << t << "viewer  " + t;
  QTest::newRow("no placeholder: space and target appended")
      << "browser --private" << t << "browser --private " + t;
  QTest::newRow("quoted, no space before it") << "app\"%u\"" << t << "app " + t;
  QTest::newRow("target stays unquoted") << "b %u"
                                         << "/tmp/my page.html"
                                         << "b  /tmp/my page.html";
  QTest::newRow("empty command line") << "" << t << " " + t;
}

void HyperlinkTest::assembleOpenCommand() {
  QFETCH(QString, commandLine);
  QFETCH(QString, target);
  QFETCH(QString, expected);
  QCOMPARE(QString::fromStdString(AssembleOpenCommand(commandLine.toStdString(), target.toStdString())),
           expected);
}

// Only the Exec key inside the [Desktop Entry] group counts, wherever that group stands in the
// file. TryExec and Exec[de] are different keys, and blanks around the equals sign are dropped.
// When nothing is found the result is an empty string, not an error.
void HyperlinkTest::desktopEntryExec_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("exec");
  QTest::newRow("plain") << "[Desktop Entry]\nName=Web\nExec=firefox-esr %u\n"
                         << "firefox-esr %u";
  QTest::newRow("actions group ignored")
      << "[Desktop Entry]\nExec=chromium %U\n[Desktop Action new-window]\nExec=chromium --new-window\n"
      << "chromium %U";
  QTest::newRow("action before the entry")
      << "[Desktop Action x]\nExec=wrong\n[Desktop Entry]\nExec=right %u\n"
      << "right %u";
  QTest::newRow("localised and TryExec keys skipped")
      << "[Desktop Entry]\nTryExec=b\nExec[de]=falsch\nExec = b %u\n"
      << "b %u";
  // In the file this is a backslash followed by s, which desktop files use for a space. The quotes
  // stay in the result, since they still mark the program's path as one word for the code that
  // splits the command later.
  QTest::newRow("string escapes") << "[Desktop Entry]\nExec=\"/opt/my\\sapp\" %u\n"
                                  << "\"/opt/my app\" %u";
  QTest::newRow("no Exec") << "[Desktop Entry]\nName=Nothing\n"
                           << "";
  QTest::newRow("not a desktop file") << "garbage\n\x01\x02"
                                      << "";
}

void HyperlinkTest::desktopEntryExec() {
  QFETCH(QString, file);
  QFETCH(QString, exec);
  QCOMPARE(QString::fromStdString(DesktopEntryExec(file.toStdString())), exec);
}

void HyperlinkTest::findDesktopFile() {
  QTemporaryDir home, system;
  // The folders have to exist first, because QFile::open creates a missing file but not the
  // directories above it.
  QDir(home.path()).mkpath("applications");
  QDir(system.path()).mkpath("applications/kde");
  QFile(system.path() + "/applications/web.desktop").open(QIODevice::WriteOnly);
  QFile(system.path() + "/applications/kde/browser.desktop").open(QIODevice::WriteOnly);
  // The order of this list is the order of search, so the home folder goes ahead of the system
  // one.
  std::vector<std::string> dirs{home.path().toStdString(), system.path().toStdString()};
  // Only the system folder has the file at this point; the same lookup is repeated after the home
  // folder gets its own copy. With value_or a missing file shows up as a failed comparison instead
  // of reading an empty optional.
  QCOMPARE(FindDesktopFile("web.desktop", dirs).value_or(""),
           system.path().toStdString() + "/applications/web.desktop");
  QFile(home.path() + "/applications/web.desktop").open(QIODevice::WriteOnly);
  // The user's own file comes first.
  QCOMPARE(FindDesktopFile("web.desktop", dirs).value_or(""),
           home.path().toStdString() + "/applications/web.desktop");
  // A hyphen in the name can stand for a subfolder: kde-browser.desktop is found as
  // kde/browser.desktop.
  QCOMPARE(FindDesktopFile("kde-browser.desktop", dirs).value_or(""),
           system.path().toStdString() + "/applications/kde/browser.desktop");
  QVERIFY(!FindDesktopFile("missing.desktop", dirs));
  QVERIFY(!FindDesktopFile("", dirs));
  QVERIFY(!FindDesktopFile("../../etc/passwd", dirs));
}

// Result codes are grouped by the text they lead to. The "other" rows take numbers next to the
// known ones, such as 1, 4 and 32, and a negative one, so that a range test in place of exact
// codes would be noticed.
void HyperlinkTest::errorText_data() {
  QTest::addColumn<int>("nResult");
  QTest::addColumn<QString>("reason");
  const QString memory = "Insufficient memory or resources.";
  const QString noApp = "Unable to find an application to open the hyperlink.";
  for (int n : {0, 8}) QTest::addRow("%d", n) << n << memory;
  for (int n : {2, 3, 11, 27, 31}) QTest::addRow("%d", n) << n << noApp;
  QTest::newRow("5") << 5 << "Access denied.";
  QTest::newRow("26") << 26 << "A sharing violation has occurred.";
  for (int n : {1, 4, 32, -1}) QTest::addRow("other %d", n) << n << "Unknown error.";
}

void HyperlinkTest::errorText() {
  QFETCH(int, nResult);
  QFETCH(QString, reason);
  QCOMPARE(QString::fromStdString(HyperlinkErrorText(nResult)),
           "Error occurred while opening hyperlink:\n\n" + reason);
}

// The result tells whether the program could be started, not what it did. /dev/null exists but
// cannot be executed, which gives access denied, whereas a missing program and a line of nothing
// but blanks both give file not found. The double space in the first two rows is what
// AssembleOpenCommand leaves before a target.
void HyperlinkTest::runCommandLine_data() {
  QTest::addColumn<QString>("commandLine");
  QTest::addColumn<int>("nResult");
  QTest::newRow("a program that exists") << "true  ignored words" << kOpenOk;
  QTest::newRow("no such program") << "/nonexistent/folioweave-browser  x" << kOpenFileNotFound;
  QTest::newRow("nothing to run") << "   " << kOpenFileNotFound;
  QTest::newRow("not a program") << "/dev/null x" << kOpenAccessDenied;
  // Shell syntax is only words: this runs "true" with four arguments, never a second command.
  QTest::newRow("no shell") << "true ; /nonexistent/x" << kOpenOk;
}

void HyperlinkTest::runCommandLine() {
  QFETCH(QString, commandLine);
  QFETCH(int, nResult);
  QCOMPARE(RunCommandLine(commandLine.toStdString()), nResult);
}

// nRunResult matters only in the last two rows, where a command is run. The first row offers a
// command on purpose, to show that it is not even asked for once the desktop has opened the link.
void HyperlinkTest::openOrder_data() {
  QTest::addColumn<bool>("bDesktopOpens");
  QTest::addColumn<std::optional<std::string>>("command");
  QTest::addColumn<int>("nRunResult");
  QTest::addColumn<QString>("expectedRun");  // empty: nothing run
  QTest::addColumn<int>("nExpected");
  QTest::newRow("desktop handler opens it")
      << true << std::optional<std::string>("b %u") << 0 << "" << kOpenOk;
  QTest::newRow("no HTML handler: the desktop's failure")
      << false << std::optional<std::string>() << 0 << "" << kOpenNoAssociation;
  QTest::newRow("fallback runs the handler's command")
      << false << std::optional<std::string>("web \"%u\"") << kOpenOk << "web  https://x.org/" << kOpenOk;
  QTest::newRow("fallback fails: its reason")
      << false << std::optional<std::string>("web %u") << kOpenFileNotFound << "web  https://x.org/"
      << kOpenFileNotFound;
}

void HyperlinkTest::openOrder() {
  QFETCH(bool, bDesktopOpens);
  QFETCH(std::optional<std::string>, command);
  QFETCH(int, nRunResult);
  QFETCH(QString, expectedRun);
  QFETCH(int, nExpected);
  CHyperlinkStatic link("https://x.org/");
  QStringList calls;
  link.m_openWithDesktop = [&](const QString& target, OpenedFn done) {
    calls << "desktop " + target;
    done(bDesktopOpens, bDesktopOpens ? QString() : QString("no program"));
  };
  link.m_htmlOpenCommand = [&] {
    calls << "query";
    return command;
  };
  link.m_runCommand = [&](const std::string& line) {
    calls << "run " + QString::fromStdString(line);
    return nRunResult;
  };
  int nResult = -1;
  link.OpenLink("https://x.org/", [&](int n) { nResult = n; });
  QCOMPARE(nResult, nExpected);
  QCOMPARE(calls.value(0), QString("desktop https://x.org/"));
  QCOMPARE(calls.contains("query"), !bDesktopOpens);
  QCOMPARE(calls.value(2), expectedRun.isEmpty() ? QString() : "run " + expectedRun);
}

void HyperlinkTest::failedClickBeepsAndExplains() {
  QWidget parent;
  CHyperlinkStatic link("https://folioweave.org/", &parent);
  link.AttachToText();
  link.m_openWithDesktop = [](const QString&, OpenedFn done) {
    done(false, "The desktop has no program to open it (xdg-open ended with status 3).");
  };
  link.m_htmlOpenCommand = [] { return std::optional<std::string>("b %u"); };
  link.m_runCommand = [](const std::string&) { return 31; };
  QStringList messages;
  link.m_showError = [&](const QString& m) { messages << m; };
  parent.show();
  link.MarkVisited(true);
  QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
  // What the desktop's opener said follows, in its words.
  QCOMPARE(messages, QStringList{"Error occurred while opening hyperlink:\n\n"
                                 "Unable to find an application to open the hyperlink.\n\n"
                                 "The desktop has no program to open it (xdg-open ended with status 3)."});
  // A failed click clears the visited state again.
  QVERIFY(!link.m_bVisited);
  QCOMPARE(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void HyperlinkTest::successfulClickShowsVisited() {
  QWidget parent;
  CHyperlinkStatic link("https://folioweave.org/", &parent);
  link.AttachToText();
  QStringList opened;
  link.m_openWithDesktop = [&](const QString& target, OpenedFn done) {
    opened << target;
    done(true, {});
  };
  link.m_showError = [](const QString&) { QFAIL("no error expected"); };
  parent.show();
  QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
  QCOMPARE(opened, QStringList{"https://folioweave.org/"});
  QVERIFY(link.m_bVisited);
  QCOMPARE(link.CurrentColor(), QColor(85, 26, 139));
  QCOMPARE(link.palette().color(QPalette::WindowText), QColor(85, 26, 139));
  // Hovering shows the hover colour, leaving the visited colour again.
  link.m_colorHover = QColor(200, 0, 0);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(&link, &enter);
  QCOMPARE(link.palette().color(QPalette::WindowText), QColor(200, 0, 0));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&link, &leave);
  QCOMPARE(link.palette().color(QPalette::WindowText), QColor(85, 26, 139));
  // A right click opens nothing.
  QTest::mouseClick(&link, Qt::RightButton, {}, QPoint(2, 2));
  QCOMPARE(opened.size(), 1);
}

void HyperlinkTest::openerExitStatusCounts_data() {
  QTest::addColumn<QString>("script");  // the xdg-open on the PATH
  QTest::addColumn<bool>("bVisited");
  QTest::addColumn<QString>("words");  // the opener's failure, in the message
  QTest::newRow("opens") << "exit 0" << true << "";
  QTest::newRow("starts, finds no application")
      << "exit 3" << false << "The desktop has no program to open it (xdg-open ended with status 3).";
  QTest::newRow("starts, the action fails")
      << "exit 4" << false << "The program that should open it failed (xdg-open ended with status 4).";
  // An opener that stays while the browser runs has taken the link.
  // (Its output goes elsewhere, so that the test run does not wait for it to end.)
  QTest::newRow("stays running") << "exec sleep 30 >/dev/null 2>&1" << true << "";
}

// The desktop's opener starts and then says it opened nothing: the click is a failure, with its
// message and the opener's reason, not a visited link. The address reaches it as one argument.
void HyperlinkTest::openerExitStatusCounts() {
  QFETCH(QString, script);
  QFETCH(bool, bVisited);
  QFETCH(QString, words);
  QTemporaryDir bin;
  QFile opener(bin.path() + "/xdg-open");
  QVERIFY(opener.open(QIODevice::WriteOnly));
  opener.write(
      ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + bin.path() + "/argv.txt'\n" + script + "\n").toUtf8());
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toUtf8() + ":" + path);
  QWidget parent;
  const QString target = "https://folioweave.org/a gallery;rm -rf x";
  CHyperlinkStatic link(target, &parent);
  link.AttachToText();
  link.m_htmlOpenCommand = [] { return std::optional<std::string>(); };
  QStringList messages;
  link.m_showError = [&](const QString& m) { messages << m; };
  link.m_openWithDesktop = [&](const QString& address, OpenedFn done) {
    OpenWithDesktopOpener(address, std::move(done), 500);
  };
  parent.show();
  if (!bVisited) link.MarkVisited(true);
  QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
  const bool bAnswered =
      fw::test::WaitFor([&] { return link.m_bVisited == bVisited && messages.size() == (bVisited ? 0 : 1); });
  qputenv("PATH", path);
  QVERIFY(bAnswered);
  QFile argv(bin.path() + "/argv.txt");
  QVERIFY(argv.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(argv.readAll()), "1\n" + target + "\n");
  if (!bVisited)
    QCOMPARE(messages.value(0),
             "Error occurred while opening hyperlink:\n\n"
             "Unable to find an application to open the hyperlink.\n\n" +
                 words);
}

// The view opens a written page or folder with the same opener; one that fails is said, with the
// page's path whole as its one argument.
void HyperlinkTest::viewSaysWhyAPageDidNotOpen() {
  QTemporaryDir bin;
  QFile opener(bin.path() + "/xdg-open");
  QVERIFY(opener.open(QIODevice::WriteOnly));
  opener.write(
      ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + bin.path() + "/argv.txt'\nexit 3\n").toUtf8());
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toUtf8() + ":" + path);
  CFolioweaveDoc doc;
  CFolioweaveView view(doc);
  const QString page = bin.path() + "/my gallery; x/index.html";
  QString caption, text;
  fw::test::AnswerNextModal("OK", &caption, &text);
  view.OpenPage(page);
  const bool bSaid = fw::test::WaitFor([&] { return !text.isEmpty(); });
  qputenv("PATH", path);
  QVERIFY(bSaid);
  QCOMPARE(text, "Cannot open " + page +
                     ".\n\nThe desktop has no program to open it (xdg-open ended with status 3).");
  QFile argv(bin.path() + "/argv.txt");
  QVERIFY(argv.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(argv.readAll()), "1\n" + page + "\n");
}

void HyperlinkTest::attachTakesTextAsTarget() {
  QWidget parent;
  CHyperlinkStatic link("https://folioweave.org/", &parent);
  link.setGeometry(10, 10, 400, 60);
  link.AttachToText();
  QCOMPARE(link.m_strTarget, QString("https://folioweave.org/"));
  QCOMPARE(link.toolTip(), QString("https://folioweave.org/"));
  QVERIFY(link.font().underline());
  QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
  // A left-aligned control wider than its text shrinks to the text from its top-left corner.
  QFontMetrics fm(link.font());
  QCOMPARE(link.geometry(), QRect(10, 10, fm.horizontalAdvance(link.text()), fm.height()));

  // An empty text takes the target.
  CHyperlinkStatic empty("", &parent);
  empty.m_strTarget = "mailto:someone@example.org";
  empty.AttachToText();
  QCOMPARE(empty.text(), QString("mailto:someone@example.org"));
}

void HyperlinkTest::setTargetUpdatesToolTip() {
  QWidget parent;
  CHyperlinkStatic link("Our web site", &parent);
  link.AttachToText();
  QCOMPARE(link.toolTip(), QString("Our web site"));
  link.SetTarget("https://folioweave.org/about");
  QCOMPARE(link.toolTip(), QString("https://folioweave.org/about"));
  QCOMPARE(link.text(), QString("Our web site"));
}

void HyperlinkTest::fitRectToText_data() {
  QTest::addColumn<QRect>("rect");
  QTest::addColumn<int>("nAlign");
  QTest::addColumn<QRect>("expected");
  QTest::newRow("left, top") << QRect(10, 20, 200, 40) << int(Qt::AlignLeft | Qt::AlignTop)
                             << QRect(10, 20, 60, 14);
  // The text is 60 by 14 in every row. Here 200 - 60 leaves 140, half of it goes to each side, and
  // the left edge moves from 10 to 80.
  QTest::newRow("centred shrinks around its centre")
      << QRect(10, 20, 200, 40) << int(Qt::AlignHCenter | Qt::AlignTop) << QRect(80, 20, 60, 14);
  // The right edge stays put: 10 + 200 - 60 gives a left edge of 150.
  QTest::newRow("right keeps its right edge")
      << QRect(10, 20, 200, 40) << int(Qt::AlignRight | Qt::AlignTop) << QRect(150, 20, 60, 14);
  // The same halving applied to the height: 40 - 14 leaves 26, so the top moves down by 13, from
  // 20 to 33.
  QTest::newRow("vertically centred")
      << QRect(10, 20, 200, 40) << int(Qt::AlignLeft | Qt::AlignVCenter) << QRect(10, 33, 60, 14);
  // 121 - 60 leaves 61, and half of that is cut to 30. Both sides move in by 30, so the result is
  // 61 wide, one pixel more than the text.
  QTest::newRow("odd difference truncated")
      << QRect(0, 0, 61 + 60, 14) << int(Qt::AlignHCenter | Qt::AlignTop) << QRect(30, 0, 61, 14);
}

void HyperlinkTest::fitRectToText() {
  QFETCH(QRect, rect);
  QFETCH(int, nAlign);
  QFETCH(QRect, expected);
  QCOMPARE(CHyperlinkStatic::FitRectToText(rect, QSize(60, 14), Qt::Alignment(nAlign)), expected);
}

QTEST_MAIN(HyperlinkTest)
#include "hyperlink_test.moc"
