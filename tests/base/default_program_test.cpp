#include "base/default_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace fw {
namespace {

using State = DefaultProgramRun::State;

// A fake xdg-open first on PATH: it writes its arguments, one a line, to argv.txt beside it and then
// runs the given body.
class FakeOpener {
 public:
  explicit FakeOpener(const std::string& body) {
    const std::string script = m_dir / "xdg-open";
    test::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + ArgvFile() + "'\n" + body + "\n");
    chmod(script.c_str(), 0700);
    const char* path = std::getenv("PATH");
    m_strOldPath = path ? path : "";
    setenv("PATH", (m_dir.path() + ":" + m_strOldPath).c_str(), 1);
  }
  ~FakeOpener() { setenv("PATH", m_strOldPath.c_str(), 1); }

  std::string ArgvFile() const { return m_dir / "argv.txt"; }
  // The count, then each argument, as the fake received them.
  std::string Received() const { return test::FileExists(ArgvFile()) ? test::ReadFile(ArgvFile()) : ""; }

 private:
  test::TempDir m_dir;
  std::string m_strOldPath;
};

constexpr int kBound = 20000;  // far beyond a shell script's run, so only a hang reaches it

TEST(DefaultProgramRunTest, TheExitStatusIsTheOutcome) {
  struct Case {
    const char* m_pszBody;
    State m_state;
    int m_nStatus;
    const char* m_pszWords;  // part of the plain-words failure
  };
  const Case kCases[] = {
      {"exit 0", State::kOpened, 0, ""},
      {"exit 3", State::kFailed, 3, "The desktop has no program to open it (xdg-open ended with status 3)."},
      {"exit 4", State::kFailed, 4, "The program that should open it failed"},
      {"exit 9", State::kFailed, 9, "xdg-open ended with status 9"},
      {"kill -TERM $$", State::kFailed, -1, "was stopped before it could open it"},
  };
  for (const Case& c : kCases) {
    FakeOpener opener(c.m_pszBody);
    DefaultProgramRun run;
    std::string err;
    ASSERT_TRUE(run.StartUrl("https://example.org/", &err)) << err;
    EXPECT_EQ(run.Wait(kBound), c.m_state) << c.m_pszBody;
    EXPECT_EQ(run.CurrentState(), c.m_state);
    if (c.m_state == State::kFailed) {
      EXPECT_EQ(run.ExitStatus(), c.m_nStatus) << c.m_pszBody;
      EXPECT_NE(run.FailureText().find(c.m_pszWords), std::string::npos) << run.FailureText();
    }
    EXPECT_EQ(opener.Received(), "1\nhttps://example.org/\n") << c.m_pszBody;
  }
}

TEST(DefaultProgramRunTest, TheTargetArrivesAsOneArgumentWhateverItHolds) {
  struct Case {
    bool m_bFile;
    const char* m_pszTarget;
    const char* m_pszReceived;
  };
  const Case kCases[] = {
      {false, "https://example.org/a b;c", "https://example.org/a b;c"},
      {false, "https://example.org/?q=1&r=$(touch pwned)`id`'\"|x",
       "https://example.org/?q=1&r=$(touch pwned)`id`'\"|x"},
      {true, "/tmp/my gallery; rm -rf ~/index.html", "/tmp/my gallery; rm -rf ~/index.html"},
      // A relative file name that would read as an option stays a file name.
      {true, "-help.html", "./-help.html"},
  };
  for (const Case& c : kCases) {
    FakeOpener opener("exit 0");
    DefaultProgramRun run;
    std::string err;
    ASSERT_TRUE(c.m_bFile ? run.StartFile(c.m_pszTarget, &err) : run.StartUrl(c.m_pszTarget, &err)) << err;
    EXPECT_EQ(run.Wait(kBound), State::kOpened);
    EXPECT_EQ(opener.Received(), std::string("1\n") + c.m_pszReceived + "\n") << c.m_pszTarget;
  }
  EXPECT_FALSE(test::FileExists("pwned"));
}

TEST(DefaultProgramRunTest, AnAddressThatReadsAsAnOptionIsRefused) {
  FakeOpener opener("exit 0");
  DefaultProgramRun run;
  std::string err;
  EXPECT_FALSE(run.StartUrl("--version", &err));
  EXPECT_NE(err.find("not a web address"), std::string::npos) << err;
  EXPECT_EQ(run.CurrentState(), State::kNotStarted);
  EXPECT_EQ(opener.Received(), "");
}

TEST(DefaultProgramRunTest, WithoutAnOpenerTheStartFailsWithAReason) {
  const char* path = std::getenv("PATH");
  const std::string old = path ? path : "";
  test::TempDir empty;
  setenv("PATH", empty.path().c_str(), 1);
  DefaultProgramRun run;
  std::string err;
  const bool bStarted = run.StartFile("/tmp/x.html", &err);
  setenv("PATH", old.c_str(), 1);
  EXPECT_FALSE(bStarted);
  EXPECT_EQ(err, "xdg-open, the desktop's opener, is not installed.");
  EXPECT_EQ(run.Poll(), State::kNotStarted);
}

// An opener that stays (it runs the browser itself) is still running when a bounded wait gives up;
// the caller decides what that means, and nothing waited beyond the bound.
TEST(DefaultProgramRunTest, ABoundedWaitReturnsWhileTheOpenerStays) {
  FakeOpener opener("exec sleep 60");
  DefaultProgramRun run;
  std::string err;
  ASSERT_TRUE(run.StartUrl("https://example.org/", &err)) << err;
  EXPECT_EQ(run.Wait(1), State::kRunning);
  EXPECT_EQ(run.Poll(), State::kRunning);
  ASSERT_GT(run.ProcessId(), 0);
  kill(run.ProcessId(), SIGKILL);
  EXPECT_EQ(run.Wait(kBound), State::kFailed);
  EXPECT_EQ(run.ExitStatus(), -1);
}

}  // namespace
}  // namespace fw
