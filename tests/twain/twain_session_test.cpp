#include "twain/twain_session.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/version.h"
#include "fake_dsm.h"
#include "test_support.h"

namespace fw {
namespace {

using test::FakeDsm;

// The defaulted comparison lets tests compare whole lists of boxes at once.
struct Box {
  std::string text, caption;
  bool operator==(const Box&) const = default;
};

// The flags are copied while the notice is being delivered; once ProcessEvent has returned, the
// session may have closed everything and they would no longer show the order.
struct Notice {
  bool hasDib;
  int managerOpen;  // the session's state when the notice arrived
  int sourceEnabled;
};

class RecordingHost : public TwainHost {
 public:
  explicit RecordingHost(TwainSession& session) : m_session(session) {}
  void ShowMessage(const std::string& text, const std::string& caption) override {
    m_boxes.push_back({text, caption});
  }
  bool AskOkCancel(const std::string& text, const std::string& caption) override {
    m_questions.push_back({text, caption});
    return m_bAnswerOk;
  }
  void SourceAvailabilityChanged(bool available) override { m_availability.push_back(available); }
  void ImageAcquired(GlobalHandle dib) override {
    m_notices.push_back({dib != nullptr, m_session.IsManagerOpen(), m_session.IsSourceEnabled()});
    if (dib) {
      m_nDibBytes = static_cast<int>(GlobalSize(dib));
      GlobalFree(dib);
    }
  }

  TwainSession& m_session;
  bool m_bAnswerOk = true;
  int m_nDibBytes = 0;
  std::vector<Box> m_boxes;
  std::vector<Box> m_questions;
  std::vector<Notice> m_notices;
  std::vector<bool> m_availability;  // every SourceAvailabilityChanged
};

// Variables, because ProcessEvent takes an address and the fake reads the number behind it.
TW_UINT16 kXferReady = MSG_XFERREADY;
TW_UINT16 kOwnEvent = 0;

class TwainSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(TwainSession::kManagerEnvironment);
    // Our own reference keeps the fake loaded, and its record alive, across the session's dlclose.
    m_hFake = ::dlopen(FAKE_DSM_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_hFake, nullptr) << ::dlerror();
    auto state = reinterpret_cast<FakeDsm* (*)()>(::dlsym(m_hFake, "FakeDsmState"));
    ASSERT_NE(state, nullptr);
    m_fake = state();
    // The record is static data of the library, so it would carry over from an earlier test if the
    // library had stayed loaded.
    m_fake->Reset();
    m_session.SetManagerPath(FAKE_DSM_PATH);
  }
  void TearDown() override {
    // Drops only the fixture's reference; a session that still holds its own keeps the library
    // loaded until it lets go.
    if (m_hFake) ::dlclose(m_hFake);
  }

  bool Start() { return m_session.Initialize(TwainSession::ApplicationIdentity(), &m_window, &m_host); }
  bool AllClosed() const {
    return !m_session.IsManagerOpen() && !m_session.IsSourceOpen() && !m_session.IsSourceEnabled() &&
           m_fake->m_nState == 1;
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : m_fake->m_calls) n += c == call;
    return n;
  }

  // Only its address is used, as the window passed to Initialize.
  int m_window = 0;
  void* m_hFake = nullptr;
  FakeDsm* m_fake = nullptr;
  TwainSession m_session;
  // Declared after m_session, whose reference it takes, and so destroyed before it.
  RecordingHost m_host{m_session};
};

TEST(TwainProtocol, IdentityIsAnnouncedAsVersion17) {
  const TW_IDENTITY id = TwainSession::ApplicationIdentity();
  EXPECT_EQ(id.ProtocolMajor, 1);
  EXPECT_EQ(id.ProtocolMinor, 7);
  EXPECT_EQ(TW_UINT32{id.SupportedGroups}, 3u);  // a copy: the field is 2-byte aligned
  const std::string product = std::string("Folioweave ") + kVersion;
  EXPECT_EQ(id.Version.MajorNum, kVersionMajor);
  EXPECT_EQ(id.Version.MinorNum, kVersionMinor);
  // Comparing with a std::string compares the characters. The literals below need EXPECT_STREQ,
  // since EXPECT_EQ on two character arrays would compare addresses.
  EXPECT_EQ(id.Version.Info, product);
  EXPECT_STREQ(id.Manufacturer, "Quillmoor Labs");
  EXPECT_STREQ(id.ProductFamily, "VADOV Uzirira");
  EXPECT_EQ(id.ProductName, product);
  EXPECT_EQ(id.Version.Language, 13);
  EXPECT_EQ(id.Version.Country, 1);
}

TEST(TwainProtocol, ManagerPathPrefersTheEnvironmentThenTheSetting) {
  ::unsetenv(TwainSession::kManagerEnvironment);
  TwainSession session;
  const std::string beside = session.ManagerPath();
  // Only the part after the last slash is compared, so the test does not depend on the directory.
  EXPECT_EQ(beside.substr(beside.rfind('/') + 1), "libfolioweave_sane_manager.so");
  session.SetManagerPath("/opt/dsm.so");
  EXPECT_EQ(session.ManagerPath(), "/opt/dsm.so");
  ::setenv(TwainSession::kManagerEnvironment, "/env/dsm.so", 1);
  EXPECT_EQ(session.ManagerPath(), "/env/dsm.so");
  ::setenv(TwainSession::kManagerEnvironment, "", 1);
  // An environment variable that is set but empty counts as unset, so the configured path is used
  // again.
  EXPECT_EQ(session.ManagerPath(), "/opt/dsm.so");
  ::unsetenv(TwainSession::kManagerEnvironment);
}

TEST_F(TwainSessionTest, WithoutAManagerEverythingIsInertAndSilent) {
  test::TempDir dir;
  test::WriteFile(dir / "not_a_library.so", "text");
  for (const std::string& path : {dir / "missing.so", dir / "not_a_library.so", dir.path()}) {
    TwainSession session;
    RecordingHost host(session);
    session.SetManagerPath(path);
    EXPECT_FALSE(session.Initialize(TwainSession::ApplicationIdentity(), &m_window, &host)) << path;
    session.SelectSourceCommand();
    session.AcquireCommand();
    EXPECT_FALSE(session.ProcessEvent(&kXferReady));
    session.ConfirmClose();
    EXPECT_TRUE(host.m_boxes.empty()) << path;
    EXPECT_TRUE(host.m_questions.empty()) << path;
    EXPECT_FALSE(session.IsSourceAvailable());
    EXPECT_FALSE(session.IsManagerLoaded());
  }
  EXPECT_TRUE(m_fake->m_calls.empty());
}

TEST_F(TwainSessionTest, ProbeAsksForTheDefaultSourceWithoutOpeningIt) {
  // Opening waits until the person asks: a busy default must not grey Acquire for the whole run.
  EXPECT_TRUE(Start());
  EXPECT_TRUE(m_session.IsSourceAvailable());
  EXPECT_FALSE(m_session.ProbePending());
  EXPECT_EQ(m_fake->m_calls, (std::vector<std::string>{"MSG_OPENDSM", "MSG_GETDEFAULT", "MSG_CLOSEDSM"}));
  EXPECT_EQ(m_host.m_availability, (std::vector<bool>{true}));
  EXPECT_TRUE(AllClosed());
  EXPECT_FALSE(m_session.IsManagerLoaded());
  EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(TwainSessionTest, ProbeWithoutASourceIsFalseAndSilent) {
  m_fake->m_bHasSource = false;
  EXPECT_FALSE(Start());
  // TWCC_NODS is a final answer, so it is reported to the host once, as false, where a manager
  // still listing reports nothing yet.
  EXPECT_EQ(m_host.m_availability, (std::vector<bool>{false}));
  EXPECT_TRUE(AllClosed());
  EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(TwainSessionTest, ProbeGoesOnWhileTheManagerIsStillListing) {
  m_fake->m_nListingAnswers = 2;
  EXPECT_FALSE(Start());
  EXPECT_TRUE(m_session.ProbePending());
  EXPECT_TRUE(m_host.m_availability.empty());
  EXPECT_TRUE(m_session.IsManagerOpen());  // kept open for the next question
  EXPECT_TRUE(m_session.ContinueProbe());
  EXPECT_FALSE(m_session.ContinueProbe());
  EXPECT_TRUE(m_session.IsSourceAvailable());
  EXPECT_EQ(m_host.m_availability, (std::vector<bool>{true}));
  EXPECT_EQ(Count("MSG_GETDEFAULT"), 3);
  EXPECT_EQ(Count("MSG_OPENDSM"), 1);
  EXPECT_TRUE(AllClosed());
  EXPECT_FALSE(m_session.ContinueProbe());  // over: asks nothing more
  EXPECT_EQ(Count("MSG_GETDEFAULT"), 3);
  EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(TwainSessionTest, ProbeSurvivesAnotherCommandClosingTheManager) {
  m_fake->m_nListingAnswers = 1;
  EXPECT_FALSE(Start());
  m_fake->m_bCancelSelection = true;
  m_session.SelectSourceCommand();  // cancelled: the probe goes on, though the command closed the manager
  EXPECT_FALSE(m_session.IsManagerOpen());
  EXPECT_TRUE(m_session.ProbePending());
  EXPECT_FALSE(m_session.ContinueProbe());
  EXPECT_TRUE(m_session.IsSourceAvailable());
  EXPECT_TRUE(AllClosed());
}

TEST_F(TwainSessionTest, ProbeWaitsWhileTheSelectionDialogRunsTheLoop) {
  // The probe's timer fires inside the dialog's loop; ending the probe there would close the manager
  // under the selection, which then calls a manager no longer loaded.
  m_fake->m_nListingAnswers = 1;
  EXPECT_FALSE(Start());
  int asked = 0;
  m_fake->m_onUserSelect = [&] { asked += m_session.ContinueProbe() ? 1 : 100; };
  for (bool cancel : {true, false}) {
    m_fake->m_bCancelSelection = cancel;
    m_session.SelectSourceCommand();
  }
  EXPECT_EQ(asked, 2);  // still pending both times
  m_fake->m_onUserSelect = nullptr;
  EXPECT_FALSE(m_session.ProbePending());  // the choice ended it
  EXPECT_TRUE(m_session.IsSourceAvailable());
  EXPECT_TRUE(AllClosed());
}

TEST_F(TwainSessionTest, RefusalsSayWhyAndTheChoiceOfAWorkingSourceEnablesAcquire) {
  m_fake->m_strRefuse = "Fake Scanner A";  // the default
  EXPECT_TRUE(Start());  // listed, so offered; its refusal is explained when the person acquires
  m_session.AcquireCommand();
  ASSERT_EQ(m_host.m_boxes.size(), 1u);
  EXPECT_EQ(m_host.m_boxes[0], (Box{"Operation: TWAIN Error\r\nReturn Code: TWRC_FAILURE\r\nCondition Code: "
                                    "TWCC_OPERATIONERROR\r\nReason: Access to resource has been denied",
                                    "Operation Status"}));
  EXPECT_TRUE(AllClosed());

  // Choosing a source checks it at once: a working one enables Acquire...
  m_host.m_boxes.clear();
  m_session.SelectSourceCommand();
  EXPECT_TRUE(m_host.m_boxes.empty());
  EXPECT_EQ(m_host.m_availability, (std::vector<bool>{true, true}));
  EXPECT_EQ(Count("MSG_OPENDS Fake Scanner B"), 1);
  EXPECT_TRUE(AllClosed());
  // ...and a refusing one says why and disables it.
  m_fake->m_strSelect = "Fake Scanner A";
  m_session.SelectSourceCommand();
  ASSERT_EQ(m_host.m_boxes.size(), 1u);
  EXPECT_NE(m_host.m_boxes[0].text.find("Reason: Access to resource has been denied"), std::string::npos);
  EXPECT_EQ(m_host.m_availability.back(), false);
  EXPECT_FALSE(m_session.IsSourceAvailable());
  EXPECT_TRUE(AllClosed());
}

TEST_F(TwainSessionTest, SelectSourceWhileASourceIsOpenChangesNothing) {
  Start();
  m_session.AcquireCommand();
  ASSERT_TRUE(m_session.IsSourceEnabled());
  const std::string before = m_session.SourceIdentity().ProductName;
  m_host.m_boxes.clear();
  m_session.SelectSourceCommand();
  ASSERT_GE(m_host.m_boxes.size(), 1u);
  EXPECT_EQ(
      m_host.m_boxes[0],
      (Box{"A TWAIN source is already open.\nClose source before selecting a new source.", "TWAIN Error"}));
  EXPECT_EQ(Count("MSG_USERSELECT"), 0);
  EXPECT_EQ(m_session.SourceIdentity().ProductName, before);
  EXPECT_TRUE(m_session.IsManagerOpen() && m_session.IsSourceEnabled());
  EXPECT_EQ(m_fake->m_nState, 5);
}

TEST_F(TwainSessionTest, SelectedSourceIsOpenedByTheNextAcquire) {
  Start();
  m_session.SelectSourceCommand();
  // Checked at once, then closed: the next Acquire opens the manager's default, which is the choice.
  EXPECT_EQ(Count("MSG_OPENDS Fake Scanner B"), 1);
  EXPECT_STREQ(m_session.SourceIdentity().ProductName, "");
  EXPECT_TRUE(AllClosed());
  m_session.AcquireCommand();
  EXPECT_EQ(m_fake->m_strOpened, "Fake Scanner B");
  EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(TwainSessionTest, CancelledSelectionShowsNothingAndKeepsTheSource) {
  Start();
  m_session.SelectSourceCommand();
  // The first selection made B the default. The cancelled one must not bring A back, so the
  // acquisition below has to open B.
  m_fake->m_bCancelSelection = true;
  m_session.SelectSourceCommand();
  EXPECT_TRUE(m_host.m_boxes.empty());
  EXPECT_TRUE(AllClosed());
  m_session.AcquireCommand();
  EXPECT_EQ(m_fake->m_strOpened, "Fake Scanner B");
}

TEST_F(TwainSessionTest, ThreeImagesGiveThreeNoticesAndTheLastComesAfterClosing) {
  Start();
  m_fake->m_nImagesPerScan = 3;
  m_session.AcquireCommand();
  ASSERT_TRUE(m_session.IsAcquiring());
  EXPECT_TRUE(m_session.ProcessEvent(&kXferReady));
  ASSERT_EQ(m_host.m_notices.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(m_host.m_notices[i].hasDib) << i;
  EXPECT_TRUE(m_host.m_notices[0].managerOpen && m_host.m_notices[0].sourceEnabled);
  EXPECT_TRUE(m_host.m_notices[1].managerOpen && m_host.m_notices[1].sourceEnabled);
  EXPECT_FALSE(m_host.m_notices[2].managerOpen);
  EXPECT_EQ(m_host.m_nDibBytes, 56);
  EXPECT_EQ(Count("DAT_IMAGENATIVEXFER"), 3);
  EXPECT_FALSE(m_session.IsAcquiring());
  EXPECT_TRUE(AllClosed());
  EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(TwainSessionTest, FailedOrCancelledTransferClosesAndNotifiesWithNothing) {
  for (TW_UINT16 result : {TWRC_CANCEL, TWRC_FAILURE}) {
    SCOPED_TRACE(result);
    // The fake is reset for each result, but the session and host are reused, which is why the
    // notices are cleared too.
    m_fake->Reset();
    m_host.m_notices.clear();
    m_fake->m_nTransferResult = result;
    Start();
    m_session.AcquireCommand();
    // Still true, although no image came: the event belonged to the source and must not be handled
    // again by the application.
    EXPECT_TRUE(m_session.ProcessEvent(&kXferReady));
    ASSERT_EQ(m_host.m_notices.size(), 1u);
    EXPECT_FALSE(m_host.m_notices[0].hasDib);
    EXPECT_TRUE(AllClosed());
  }
}

TEST_F(TwainSessionTest, TransferReadyOutsideAnAcquisitionIsRefused) {
  Start();
  ASSERT_TRUE(m_session.LoadManager() && m_session.OpenSource() && m_session.EnableSource());
  EXPECT_FALSE(m_session.IsAcquiring());
  EXPECT_TRUE(m_session.ProcessEvent(&kXferReady));
  EXPECT_EQ(m_host.m_boxes,
            (std::vector<Box>{{"Attempting to transfer in incorrect state.", "TWAIN Error"}}));
  EXPECT_EQ(Count("DAT_IMAGENATIVEXFER"), 0);
  EXPECT_TRUE(m_host.m_notices.empty());
}

TEST_F(TwainSessionTest, CloseRequestDisablesClosesAndEndsTheManager) {
  for (TW_UINT16 request : {MSG_CLOSEDSREQ, MSG_CLOSEDSOK}) {
    SCOPED_TRACE(request);
    m_fake->Reset();
    Start();
    m_session.AcquireCommand();
    // Drops the calls of the probe and the acquisition, so the list below holds only the shutdown.
    m_fake->m_calls.clear();
    EXPECT_TRUE(m_session.ProcessEvent(&request));
    // No other order works: the fake closes a source only in state 4 and the manager only in state
    // 3, so disabling has to come first.
    EXPECT_EQ(m_fake->m_calls, (std::vector<std::string>{"MSG_DISABLEDS", "MSG_CLOSEDS", "MSG_CLOSEDSM"}));
    EXPECT_TRUE(AllClosed());
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_FALSE(m_session.ProcessEvent(&request));  // nothing open: not even asked
    EXPECT_TRUE(m_host.m_notices.empty());
  }
}

TEST_F(TwainSessionTest, EventsOfTheApplicationAreNotTheSources) {
  Start();
  EXPECT_FALSE(m_session.ProcessEvent(&kOwnEvent));  // nothing open
  m_session.AcquireCommand();
  EXPECT_FALSE(m_session.ProcessEvent(&kOwnEvent));
  EXPECT_TRUE(m_session.IsSourceEnabled());
}

TEST_F(TwainSessionTest, ConfirmCloseAsksOnceWhateverIsOpen) {
  struct Case {
    int depth;  // 1 manager, 2 source, 3 enabled
    bool ok;
    const char* why;
  } cases[] = {
      {3, true, "source enabled, OK closes all"}, {3, false, "source enabled, Cancel keeps all"},
      {2, true, "source open, OK closes all"},    {2, false, "source open, Cancel keeps all"},
      {1, true, "manager open, OK closes it"},    {1, false, "manager open, Cancel keeps it"},
      {0, true, "nothing open, nothing asked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    m_fake->Reset();
    TwainSession session;
    RecordingHost host(session);
    session.SetManagerPath(FAKE_DSM_PATH);
    session.Initialize(TwainSession::ApplicationIdentity(), &m_window, &host);
    if (c.depth >= 1) session.LoadManager();
    if (c.depth >= 2) session.OpenSource();
    if (c.depth >= 3) session.EnableSource();
    host.m_bAnswerOk = c.ok;
    session.ConfirmClose();
    EXPECT_EQ(host.m_questions.size(), c.depth ? 1u : 0u);
    if (c.depth) {
      EXPECT_EQ(host.m_questions[0], (Box{"Close the TWAIN interface?", "Close message"}));
    }
    EXPECT_EQ(session.IsManagerOpen(), c.depth && !c.ok);
    EXPECT_EQ(m_fake->m_nState, c.ok || !c.depth ? 1 : c.depth + 2);
    EXPECT_TRUE(host.m_boxes.empty());
    // Leave nothing loaded for the next row.
    session.DisableSource();
    session.CloseSource();
    session.CloseManager();
  }
}

TEST_F(TwainSessionTest, AcquireAgainWhileEnabledKeepsTheRunningAcquisition) {
  Start();
  m_session.AcquireCommand();
  ASSERT_TRUE(m_session.IsSourceEnabled());
  m_session.AcquireCommand();
  EXPECT_EQ(m_host.m_boxes, (std::vector<Box>{{"Operation: TWAIN Error - Transfer Mech\r\nReturn Code: "
                                               "TWRC_FAILURE\r\nCondition Code: TWCC_SEQERROR",
                                               "Operation Status"},
                                              {"Source is Currently Enabled", "Cannot Close Source"}}));
  EXPECT_TRUE(m_session.IsSourceEnabled());
  EXPECT_EQ(m_fake->m_nState, 5);
  // The source's window is still up, and its scan still arrives.
  EXPECT_TRUE(m_session.ProcessEvent(&kXferReady));
  ASSERT_EQ(m_host.m_notices.size(), 1u);
  EXPECT_TRUE(m_host.m_notices[0].hasDib);
  EXPECT_TRUE(AllClosed());
}

TEST_F(TwainSessionTest, StatusBoxNamesUnknownCodesEmpty) {
  Start();
  m_session.SetConditionCodeForTest(999);
  m_session.ShowTwainMessage(TwainSession::kStatusBox, 77, "", "TWAIN Error");
  m_session.SetConditionCodeForTest(TWCC_CAPSEQERROR);
  m_session.ShowTwainMessage(TwainSession::kStatusBox, TWRC_DATANOTAVAILABLE, "", "TWAIN Error");
  m_session.ShowTwainMessage(TwainSession::kPlain, 0, std::string(2000, 'x'), std::string(300, 'c'));
  ASSERT_EQ(m_host.m_boxes.size(), 3u);
  EXPECT_EQ(m_host.m_boxes[0].text, "Operation: TWAIN Error\r\nReturn Code: \r\nCondition Code: ");
  EXPECT_EQ(
      m_host.m_boxes[1].text,
      "Operation: TWAIN Error\r\nReturn Code: TWRC_DATANOTAVAILABLE\r\nCondition Code: TWCC_CAPSEQERROR");
  EXPECT_EQ(m_host.m_boxes[2].text.size(), 1023u);
  EXPECT_EQ(m_host.m_boxes[2].caption.size(), 254u);
}

TEST_F(TwainSessionTest, FailedManagerCloseShowsAStatusBoxAndKeepsItOpen) {
  Start();
  m_session.LoadManager();
  m_fake->m_bFailCloseManager = true;
  EXPECT_FALSE(m_session.CloseManager());
  EXPECT_EQ(
      m_host.m_boxes,
      (std::vector<Box>{{"Operation: TWAIN Error\r\nReturn Code: TWRC_FAILURE\r\nCondition Code: TWCC_BUMMER",
                         "Operation Status"}}));
  EXPECT_TRUE(m_session.IsManagerOpen());
  m_fake->m_bFailCloseManager = false;
  EXPECT_TRUE(m_session.CloseManager());
}

}  // namespace
}  // namespace fw
