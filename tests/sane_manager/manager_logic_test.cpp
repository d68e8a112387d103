// The manager's protocol with its helper process and SANE's test backend: listing in the background,
// the default source, the states, and pages handed over one transfer each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/dib_image.h"
#include "manager_fixture.h"

namespace fw {
namespace {

using test::SaneManagerTest;

// Drives the manager through its TWAIN entry point, with the real helper process and two SANE
// backends behind it. The tests follow an application's path: open the manager, wait for the list,
// open a source, enable it, take the pages, then disable and close in reverse order. State numbers
// mark that path: 1 is closed, 5 an enabled source, 6 a transfer announced. Pages are put in with
// ImagesScanned and reach the application only after an event has announced them. The names below
// are in the order the manager must list them, including devices that cannot be opened or read.
const std::vector<std::string> kAllDevices = {
    "test:0",
    "test:1",
    "fwfake:net:https://scanner-office.example/eSCL/a",
    "fwfake:net:https://scanner-office.example/eSCL/b",
    "fwfake:denied",
    "fwfake:hang",
    "fwfake:adf",
};

// Follows the list from the first request to a repeated one. Nothing here may pump before the
// early checks, or the answer could arrive and the failures they expect would not occur.
TEST_F(SaneManagerTest, ListsInTheBackgroundAndSaysSoUntilTheListIsIn) {
  TW_HANDLE parent = nullptr;
  ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
  // Nothing was waited for: the list cannot be in yet, since only Pump takes the helper's answer.
  EXPECT_FALSE(m_manager->Listed());
  TW_IDENTITY id{};
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_FAILURE);
  // The code and the words are both fetched after one failure, so asking for the first must leave
  // the second in place.
  EXPECT_EQ(Condition(), TWCC_STILLLISTING);
  EXPECT_EQ(Reason(), "The scanners are still being looked for; try again in a moment.");
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_STILLLISTING);
  ASSERT_TRUE(test::PumpUntil(*m_manager, [&] { return m_manager->Listed(); }));
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "test:0");

  // Closing the manager keeps the list: it is made once a run, and again only on request.
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
  ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
  // Opening again must not start another search; the default is then answered without any pumping.
  EXPECT_FALSE(m_manager->Helper().Listing());
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
  m_manager->Relist();
  // Listing() tells that a search is running, Listed() that a list is there to use. During a
  // repeated search both are true, so the wait below has to watch Listing().
  EXPECT_TRUE(m_manager->Helper().Listing());
  EXPECT_TRUE(m_manager->Listed());  // the old list serves until the new one is in
  ASSERT_TRUE(test::PumpUntil(*m_manager, [&] { return !m_manager->Helper().Listing(); }));
  EXPECT_EQ(m_manager->Devices().size(), kAllDevices.size());
}

TEST_F(SaneManagerTest, ListsTheDevicesAndKeepsTheChosenOneAsDefault) {
  OpenManager();
  EXPECT_NE(m_app.Id, 0u);
  std::vector<std::string> names;
  TW_IDENTITY id{};
  // The walk ends at the first call that does not succeed, which is how the end of the list shows.
  for (TW_UINT16 msg = MSG_GETFIRST; Call(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &id) == TWRC_SUCCESS;
       msg = MSG_GETNEXT) {
    names.push_back(id.ProductName);
  }
  // Identities keep 33 characters of a name.
  std::vector<std::string> cut;
  for (const std::string& name : kAllDevices) cut.push_back(name.substr(0, 33));
  EXPECT_EQ(names, cut);
  ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "test:0");
  EXPECT_STREQ(id.Manufacturer, "Noname");

  m_ui->m_strChoose = "";
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_CANCEL);
  // The selection is given the manager's full list and the current default, even when the user
  // then cancels.
  EXPECT_EQ(m_ui->m_listed.size(), kAllDevices.size());
  EXPECT_EQ(m_ui->m_strOffered, "test:0");
  m_ui->m_strChoose = "test:1";
  ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "test:1");
  // The choice is written to a file as the name and a newline; the checks after it show that the
  // running manager uses it at once.
  EXPECT_EQ(test::ReadFile(DataSourceManager::DefaultSourceFile()), "test:1\n");
  ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "test:1");
  TW_IDENTITY opened = OpenSource();  // an empty name opens the default
  EXPECT_STREQ(opened.ProductName, "test:1");
  EXPECT_EQ(m_manager->SourceName(), "test:1");
  // What the source window offers comes from the device.
  const helper::DeviceOptions& options = m_manager->SourceOptions();
  EXPECT_EQ(options.m_modes, (std::vector<std::string>{"Gray", "Color"}));
  EXPECT_TRUE(options.m_resolutions.m_bRange);
  EXPECT_TRUE(options.m_bArea);
  EXPECT_EQ(options.m_bed, (helper::Area{0, 0, 200, 200}));
  EXPECT_EQ(options.m_sources, (std::vector<std::string>{"Flatbed", "Automatic Document Feeder"}));
  EXPECT_EQ(CloseSource(&opened), TWRC_SUCCESS);
}

// Takes one page per mode all the way from the helper to the application. The source is opened and
// closed anew for each mode, so the second round also shows that the first left nothing behind to
// block it.
TEST_F(SaneManagerTest, ScanArrivesAsAPackedDibOfTheRightSizeAndDepth) {
  // The test backend scans 80 x 100 mm; at 50 dpi that is 157 x 196 pixels (truncated).
  struct Case {
    const char* mode;
    int dibBits;
  } cases[] = {{"Color", 24}, {"Gray", 8}};
  OpenManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TW_IDENTITY source = OpenSource("test:0");
    // Has to come before Enable: the manager refuses capabilities once the source is enabled.
    ASSERT_EQ(SetNative(&source), TWRC_SUCCESS);
    ASSERT_EQ(Enable(&source), TWRC_SUCCESS);
    EXPECT_EQ(m_manager->State(), 5);

    // What the source's window does on Scan.
    helper::ScanSettings settings;
    settings.m_strMode = c.mode;
    settings.m_nResolution = 50;
    settings.m_strSource = "Flatbed";
    settings.m_bArea = true;
    settings.m_area = {0, 0, 80, 100};
    // Goes to the helper directly, as the scripted window scans nothing itself. The page is not
    // yet known to the manager until ImagesScanned passes it on.
    test::PageResult page = ScanPage("test:0", settings);
    ASSERT_EQ(page.m_end, SaneHelperClient::kImage) << page.m_strWhy;
    m_manager->ImagesScanned({page.m_image.ToDib()});

    TW_UINT16 message = MSG_NULL;
    ASSERT_EQ(Event(&source, MSG_XFERREADY, &message), TWRC_DSEVENT);
    EXPECT_EQ(message, MSG_XFERREADY);
    GlobalHandle dib = nullptr;
    ASSERT_EQ(Call(&source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
    // Starts at 7 so that the 0 expected below must have been written by the manager.
    TW_PENDINGXFERS pending{7, 0};
    EXPECT_EQ(Call(&source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);

    DibImage image;
    ASSERT_TRUE(image.Attach(dib));
    // 80 / 25.4 * 50 = 157.48 and 100 / 25.4 * 50 = 196.85, both cut off rather than rounded.
    EXPECT_EQ(image.m_nWidth, 157);
    EXPECT_EQ(image.m_nHeight, 196);
    EXPECT_EQ(image.m_nBitsPerPixel, c.dibBits);

    EXPECT_EQ(Disable(&source), TWRC_SUCCESS);
    EXPECT_EQ(CloseSource(&source), TWRC_SUCCESS);
  }
  TW_HANDLE parent = nullptr;
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
  EXPECT_EQ(m_manager->State(), 1);
}

TEST_F(SaneManagerTest, EachPageOfABatchIsATransferOfItsOwn) {
  OpenManager();
  TW_IDENTITY source = OpenSource("test:0");
  ASSERT_EQ(Enable(&source), TWRC_SUCCESS);
  std::vector<GlobalHandle> pages;
  // The blocks hold no pictures; their sizes of 64, 128 and 192 bytes serve to tell the pages
  // apart.
  for (int i = 1; i <= 3; ++i) pages.push_back(GlobalAlloc(static_cast<std::size_t>(64 * i)));
  m_manager->ImagesScanned(pages);
  TW_UINT16 message = MSG_NULL;
  // One event announces the whole batch; the pages after the first are taken without another.
  ASSERT_EQ(Event(&source, MSG_XFERREADY, &message), TWRC_DSEVENT);
  ASSERT_EQ(message, MSG_XFERREADY);
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(Call(&source, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 3);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    GlobalHandle dib = nullptr;
    ASSERT_EQ(Call(&source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
    EXPECT_EQ(GlobalSize(dib), static_cast<std::size_t>(64 * i));  // in the order scanned
    // A page taken belongs to the application, which has to free it.
    GlobalFree(dib);
    ASSERT_EQ(Call(&source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    // ENDXFER reports what is still waiting: 2, 1, then 0. The manager stays in state 6 while
    // pages remain and falls back to 5 after the last, with the source still enabled.
    EXPECT_EQ(pending.Count, 3 - i);
    EXPECT_EQ(m_manager->State(), i < 3 ? 6 : 5);
  }
  // A reset drops the pages not taken.
  m_manager->ImagesScanned({GlobalAlloc(8), GlobalAlloc(8)});
  ASSERT_EQ(Event(&source, MSG_XFERREADY, &message), TWRC_DSEVENT);
  ASSERT_EQ(Call(&source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  EXPECT_EQ(m_manager->State(), 5);
  EXPECT_EQ(Disable(&source), TWRC_SUCCESS);
  EXPECT_EQ(CloseSource(&source), TWRC_SUCCESS);
}

// Walks up through the states and tries at each what is not allowed there. Every condition code is
// read right after its failure, before another call can replace it.
TEST_F(SaneManagerTest, RefusesWhatTheStateDoesNotAllow) {
  OpenManager();
  TW_IDENTITY missing{};
  std::strcpy(missing.ProductName, "test:9");
  // The name is not in the list, yet it is passed on to SANE, whose refusal becomes the reason.
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &missing), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_OPERATIONERROR);
  EXPECT_EQ(Reason(), "test:9: Invalid argument");  // SANE's own words
  TW_IDENTITY source = OpenSource();
  TW_IDENTITY second{};
  // The empty name would open the default; it fails because one source is open already.
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &second), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_MAXCONNECTIONS);
  TW_IDENTITY stranger = source;
  // Everything but the Id still matches, so this shows that the Id decides which source is meant.
  stranger.Id += 100;
  EXPECT_EQ(SetNative(&stranger), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADDEST);
  TW_UINT16 message = MSG_NULL;
  EXPECT_EQ(Event(&source, MSG_XFERREADY, &message), TWRC_NOTDSEVENT);  // not enabled: nothing posted
  ASSERT_EQ(Enable(&source), TWRC_SUCCESS);

  EXPECT_EQ(SetNative(&source), TWRC_FAILURE);  // capabilities are set before enabling
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EXPECT_EQ(CloseSource(&source), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EXPECT_EQ(Event(&source, 0, &message), TWRC_NOTDSEVENT);
  // The event counts as the source's even though it brings no news, so an application must look at
  // the message as well as the return code.
  EXPECT_EQ(Event(&source, MSG_XFERREADY, &message), TWRC_DSEVENT);
  EXPECT_EQ(message, MSG_NULL);  // no scan is waiting
  GlobalHandle dib = nullptr;
  EXPECT_EQ(Call(&source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EXPECT_EQ(Event(&source, MSG_CLOSEDSREQ, &message), TWRC_DSEVENT);
  EXPECT_EQ(message, MSG_CLOSEDSREQ);
  TW_HANDLE parent = nullptr;
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  // Shown once by Enable and not hidden since: the refused calls in between left the window alone.
  EXPECT_EQ(m_ui->m_nShown, 1);
  EXPECT_EQ(m_ui->m_nHidden, 0);

  // A transfer announced and never taken still lets the source be disabled and closed.
  m_manager->ImagesScanned({GlobalAlloc(64)});
  ASSERT_EQ(Event(&source, MSG_XFERREADY, &message), TWRC_DSEVENT);
  EXPECT_EQ(message, MSG_XFERREADY);
  EXPECT_EQ(m_manager->State(), 6);
  // Disabling is accepted from state 6 too, without a reset first, and hides the window.
  EXPECT_EQ(Disable(&source), TWRC_SUCCESS);
  EXPECT_EQ(m_ui->m_nHidden, 1);
  EXPECT_EQ(CloseSource(&source), TWRC_SUCCESS);
}

TEST_F(SaneManagerTest, AMissingHelperIsNoSourceWithAReason) {
  ::setenv("FOLIOWEAVE_SANE_HELPER", "/nonexistent/folioweave-sane-helper", 1);
  // A manager of its own, since the fixture's was built with the working helper. The variable is
  // set back before the manager is opened, so the path must be read during construction.
  DataSourceManager manager(std::make_unique<test::ScriptedUi>());
  ::setenv("FOLIOWEAVE_SANE_HELPER", SANE_HELPER_PATH, 1);
  TW_HANDLE parent = nullptr;
  ASSERT_EQ(manager.Entry(&m_app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
  // True without any pumping: a helper that cannot start counts as a finished, empty list with a
  // reason, so an application is not left waiting for one.
  EXPECT_TRUE(manager.Listed());
  EXPECT_TRUE(manager.Devices().empty());
  EXPECT_NE(manager.ListProblem().find("cannot be started"), std::string::npos) << manager.ListProblem();
  TW_IDENTITY id{};
  EXPECT_EQ(manager.Entry(&m_app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_FAILURE);
}

}  // namespace
}  // namespace fw
