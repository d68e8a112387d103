#include "ui/open_link.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "base/default_program.h"
#include "ui/string_conversion.h"

extern char** environ;

namespace fw {

namespace {

constexpr const char* kPlaceholders[] = {"%u", "%U", "%f", "%F"};

// The earliest of the placeholders, each in the form made by `form`; npos when none is there.
template <class Form>
size_t FindFirstPlaceholder(std::string_view line, Form form) {
  // npos is the largest size_t, so a placeholder that is not found never beats one that is.
  size_t best = std::string_view::npos;
  for (const char* code : kPlaceholders) {
    size_t at = line.find(form(code));
    if (at < best) best = at;
  }
  return best;
}

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// A desktop file's string escapes.
std::string Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char c = value[++i];
    switch (c) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += c;
        break;
    }
  }
  return out;
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty quoted word from no word at all: a "b c" '' gives three words, the last one
  // empty. Quoted and plain pieces that touch join into one word, so a"b c" gives ab c. An
  // unclosed quote runs to the end of the line.
  bool bInWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (bInWord) words.push_back(word);
      word.clear();
      bInWord = false;
    } else if (c == '"') {
      bInWord = true;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        word += line[i];
      }
    } else if (c == '\'') {
      bInWord = true;
      // Inside single quotes a backslash is an ordinary character, unlike in double quotes.
      for (++i; i < line.size() && line[i] != '\''; ++i) word += line[i];
    } else if (c == '\\' && i + 1 < line.size()) {
      bInWord = true;
      word += line[++i];
    } else {
      bInWord = true;
      word += c;
    }
  }
  if (bInWord) words.push_back(word);
  return words;
}

int ResultOfErrno(int nError) {
  switch (nError) {
    case ENOENT:
    case ENOTDIR:
      return kOpenFileNotFound;
    case EACCES:
    case EPERM:
      return kOpenAccessDenied;
    case ENOMEM:
    case EAGAIN:
      return kOpenOutOfResources;
    case ENOEXEC:
      return kOpenBadFormat;
    default:
      return kOpenUnknown;
  }
}

}  // namespace

// Whatever follows the placeholder is dropped: viewer "%u" --new with target T becomes viewer, two
// spaces and T, and SplitWords ignores the extra space. The quoted form is tried first so that the
// cut falls before the opening quote; cutting at the bare code would leave that quote unclosed.
// With no placeholder, cut is npos and substr keeps the whole line.
std::string AssembleOpenCommand(std::string_view commandLine, std::string_view target) {
  size_t cut =
      FindFirstPlaceholder(commandLine, [](const char* code) { return std::string("\"") + code + "\""; });
  if (cut == std::string_view::npos)
    cut = FindFirstPlaceholder(commandLine, [](const char* code) { return std::string(code); });
  std::string line(commandLine.substr(0, cut));
  line += ' ';
  line += target;
  return line;
}

std::string DesktopEntryExec(std::string_view desktopFile) {
  std::istringstream in{std::string(desktopFile)};
  std::string line;
  bool bInEntry = false;
  while (std::getline(in, line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '[') {
      // Any other group header switches matching off, so an Exec line in a later group is not
      // taken for the main one.
      bInEntry = text == "[Desktop Entry]";
      continue;
    }
    if (!bInEntry) continue;
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    // The value is trimmed before it is unescaped, so a trailing space written as \s survives.
    if (Trim(std::string_view(text).substr(0, eq)) == "Exec")
      return Unescape(Trim(std::string_view(text).substr(eq + 1)));
  }
  return {};
}

std::vector<std::string> XdgDataDirs() {
  std::vector<std::string> dirs;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (dataHome && *dataHome) {
    dirs.emplace_back(dataHome);
  } else if (home && *home) {
    dirs.push_back(std::string(home) + "/.local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
  std::istringstream in(list);
  std::string dir;
  // The order of the list is the search order in FindDesktopFile; empty entries, as in /a::/b, are
  // skipped.
  while (std::getline(in, dir, ':')) {
    if (!dir.empty()) dirs.push_back(dir);
  }
  return dirs;
}

std::optional<std::string> FindDesktopFile(const std::string& desktopId,
                                           const std::vector<std::string>& dataDirs) {
  // The id becomes part of a path, so one containing ".." is refused; an empty id, as when
  // xdg-mime prints nothing, finds no file.
  if (desktopId.empty() || desktopId.find("..") != std::string::npos) return std::nullopt;
  // An id with a dash may also name a file in a subfolder ("kde-app.desktop" as kde/app.desktop).
  std::vector<std::string> names{desktopId};
  if (size_t dash = desktopId.find('-'); dash != std::string::npos) {
    names.push_back(desktopId.substr(0, dash) + "/" + desktopId.substr(dash + 1));
  }
  // Directories form the outer loop, so either spelling of the name in an earlier directory wins
  // over both in a later one.
  for (const std::string& dir : dataDirs) {
    for (const std::string& name : names) {
      std::string path = dir + "/applications/" + name;
      if (access(path.c_str(), R_OK) == 0) return path;
    }
  }
  return std::nullopt;
}

// Blocks the caller while xdg-mime runs, up to five seconds for the start and five for the finish.
// Each failure on the way, including a file without an Exec value, gives nullopt.
std::optional<std::string> HtmlHandlerOpenCommand() {
  QProcess query;
  query.start(QStringLiteral("xdg-mime"),
              {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
  if (!query.waitForStarted(5000)) return std::nullopt;
  if (!query.waitForFinished(5000)) {
    query.kill();
    // Gives the killed process time to end before the QProcess is destroyed.
    query.waitForFinished(1000);
    return std::nullopt;
  }
  if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return std::nullopt;
  std::string id = Trim(query.readAllStandardOutput().toStdString());
  std::optional<std::string> file = FindDesktopFile(id, XdgDataDirs());
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string exec = DesktopEntryExec(text.str());
  if (exec.empty()) return std::nullopt;
  return exec;
}

int RunCommandLine(const std::string& commandLine) {
  std::vector<std::string> words = SplitWords(commandLine);
  if (words.empty()) return kOpenFileNotFound;
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change or go away before the spawn
  // call.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The program starts with no signal blocked, whatever this process blocks.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  // posix_spawnp searches PATH for a program name without a slash, and returns the error number
  // instead of setting errno.
  int nError = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (nError != 0) return ResultOfErrno(nError);
  // The browser outlives the click; someone must collect its exit so that it leaves no zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return kOpenOk;
}

namespace {

// Watches a started run from the event loop: its end through its pidfd where the system has one,
// else by looking every little while, and the patience as a timer.
void WatchRun(std::shared_ptr<DefaultProgramRun> run, OpenedFn done, int patienceMs) {
  // Not owned by a window: closing the About box must not stop watching an opener still starting
  // the browser. It goes once the answer is given; a run still going is then collected by the run.
  auto* watch = new QObject(qApp);
  auto answered = std::make_shared<bool>(false);
  auto answer = [watch, run, done, answered](bool bTaken) {
    if (*answered) return;
    *answered = true;
    watch->deleteLater();
    done(bTaken, bTaken ? QString() : Q(run->FailureText()));
  };
  // Whether the run has ended (and so been answered).
  auto check = [run, answer] {
    DefaultProgramRun::State state = run->Poll();
    if (state == DefaultProgramRun::State::kRunning) return false;
    answer(state == DefaultProgramRun::State::kOpened);
    return true;
  };
  if (run->EndDescriptor() >= 0) {
    auto* notifier = new QSocketNotifier(run->EndDescriptor(), QSocketNotifier::Read, watch);
    QObject::connect(notifier, &QSocketNotifier::activated, watch, [notifier, check] {
      // The run closes the descriptor once it has collected the exit, so the notifier stops first.
      notifier->setEnabled(false);
      if (!check()) notifier->setEnabled(true);
    });
  } else {
    auto* timer = new QTimer(watch);
    QObject::connect(timer, &QTimer::timeout, watch, check);
    timer->start(20);
  }
  QTimer::singleShot(patienceMs, watch, [answer] { answer(true); });
}

void StartAndWatch(bool bFile, const QString& target, OpenedFn done, int patienceMs) {
  auto run = std::make_shared<DefaultProgramRun>();
  std::string err;
  const bool bStarted = bFile ? run->StartFile(S(target), &err) : run->StartUrl(S(target), &err);
  if (!bStarted) {
    // Still from the event loop, as a started run's answer comes.
    QTimer::singleShot(0, qApp, [done, err] { done(false, Q(err)); });
    return;
  }
  WatchRun(std::move(run), std::move(done), patienceMs);
}

}  // namespace

void OpenWithDesktopOpener(const QString& target, OpenedFn done, int patienceMs) {
  StartAndWatch(false, QUrl::fromUserInput(target).toString(), std::move(done), patienceMs);
}

void OpenFileWithDesktopOpener(const QString& path, OpenedFn done, int patienceMs) {
  StartAndWatch(true, path, std::move(done), patienceMs);
}

// Several codes share one text: a missing program (2), a bad executable format (11) and no
// registered handler (31) all report that no application was found. kOpenUnknown (1) falls to the
// default text.
std::string HyperlinkErrorText(int nResult) {
  const char* reason = "Unknown error.";
  switch (nResult) {
    case 0:
    case 8:
      reason = "Insufficient memory or resources.";
      break;
    case 2:
    case 3:
    case 11:
    case 27:
    case 31:
      reason = "Unable to find an application to open the hyperlink.";
      break;
    case 5:
      reason = "Access denied.";
      break;
    case 26:
      reason = "A sharing violation has occurred.";
      break;
    default:
      break;
  }
  return std::string("Error occurred while opening hyperlink:\n\n") + reason;
}

}  // namespace fw
