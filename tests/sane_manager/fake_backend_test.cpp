// The manager against backends that misbehave as real ones do (fake_sane_backend.cpp, loaded through
// SANE's dll.conf): names alike for 33 characters, a device that refuses to open, a read that never
// returns, a feeder of three sheets; and the scan area as the helper sets it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "manager_fixture.h"

namespace fw {
namespace {

using test::SaneManagerTest;

const std::string kOfficeA = "fwfake:net:https://scanner-office.example/eSCL/a";
const std::string kOfficeB = "fwfake:net:https://scanner-office.example/eSCL/b";

helper::ScanSettings Gray(int dpi) {
  helper::ScanSettings s;
  s.m_strMode = "Gray";
  s.m_nResolution = dpi;
  s.m_strSource = "Flatbed";
  s.m_bArea = true;
  s.m_area = {0, 0, 20, 20};
  return s;
}

TEST_F(SaneManagerTest, OfTwoNamesAlikeFor33CharactersTheChosenOneOpens) {
  ASSERT_EQ(kOfficeA.substr(0, 33), kOfficeB.substr(0, 33));
  OpenManager();
  for (const std::string& chosen : {kOfficeB, kOfficeA}) {
    SCOPED_TRACE(chosen);
    m_ui->m_strChoose = chosen;
    TW_IDENTITY selected{};
    ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &selected), TWRC_SUCCESS);
    EXPECT_EQ(std::string(selected.ProductName), chosen.substr(0, 33));
    // Opened by the identity the selection gave, as the session does right after choosing...
    TW_IDENTITY source = selected;
    ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS) << Reason();
    EXPECT_EQ(m_manager->SourceName(), chosen);
    const test::PageResult page = ScanPage(m_manager->SourceName(), Gray(50));
    ASSERT_EQ(page.m_end, SaneHelperClient::kImage) << page.m_strWhy;
    EXPECT_EQ(page.m_image.m_data.at(0), chosen == kOfficeA ? 0x40 : 0x80);  // each device's own grey
    ASSERT_EQ(CloseSource(&source), TWRC_SUCCESS);
    // ...and as the default, by an empty name, as every later Acquire does.
    TW_IDENTITY byDefault = OpenSource();
    EXPECT_EQ(m_manager->SourceName(), chosen);
    ASSERT_EQ(CloseSource(&byDefault), TWRC_SUCCESS);
  }
  // An identity from elsewhere carries only the cut name, which fits both: refused, not guessed.
  TW_IDENTITY stranger{};
  std::strncpy(stranger.ProductName, kOfficeA.c_str(), 33);
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &stranger), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_NODS);
  EXPECT_NE(Reason().find("choose one in Select Source"), std::string::npos);
}

TEST_F(SaneManagerTest, ARefusingDeviceGivesSanesReason) {
  OpenManager();
  TW_IDENTITY denied{};
  std::strcpy(denied.ProductName, "fwfake:denied");
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &denied), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_OPERATIONERROR);
  EXPECT_EQ(Reason(), "fwfake:denied: Access to resource has been denied");
  EXPECT_EQ(Reason(), "");  // said once
  EXPECT_EQ(m_manager->State(), 3);
  TW_IDENTITY other = OpenSource(kOfficeA);
  EXPECT_EQ(CloseSource(&other), TWRC_SUCCESS);
}

TEST_F(SaneManagerTest, AReadThatNeverReturnsCostsOneScanNotTheProgram) {
  OpenManager();
  TW_IDENTITY source = OpenSource("fwfake:hang");
  SaneHelperClient& helper = m_manager->Helper();
  const pid_t stuck = helper.Pid();
  bool ended = false;
  SaneHelperClient::ScanEnd end = SaneHelperClient::kImage;
  helper.m_onScanned = [&](SaneHelperClient::ScanEnd e, ScannedImage&, const std::string&, bool) {
    end = e;
    ended = true;
  };
  helper.Scan("fwfake:hang", Gray(50));
  m_manager->Pump(200);
  ASSERT_FALSE(ended);
  ASSERT_TRUE(helper.Scanning());
  const auto asked = std::chrono::steady_clock::now();
  helper.Cancel();
  ASSERT_TRUE(test::PumpUntil(
      *m_manager, [&] { return ended; }, 5000));
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(end, SaneHelperClient::kCancelled);
  // The cancel is not waited for past its grace: the stuck helper is ended.
  EXPECT_LT(took, std::chrono::milliseconds(SaneHelperClient::kCancelGraceMs + 1000));
  EXPECT_EQ(helper.Pid(), -1);
  EXPECT_TRUE(test::PumpUntil(
      *m_manager, [&] { return ::kill(stuck, 0) != 0; }, 5000));
  helper.m_onScanned = nullptr;
  EXPECT_EQ(CloseSource(&source), TWRC_SUCCESS);

  // The next scan gets a helper of its own.
  TW_IDENTITY next = OpenSource(kOfficeB);
  EXPECT_NE(helper.Pid(), stuck);
  const test::PageResult page = ScanPage(kOfficeB, Gray(50));
  EXPECT_EQ(page.m_end, SaneHelperClient::kImage) << page.m_strWhy;
  EXPECT_EQ(CloseSource(&next), TWRC_SUCCESS);
}

// The tests' own bound on a page: a scan that hangs has its helper ended and is asked once more of a
// new helper, and the second hang is reported as such instead of waited out.
TEST_F(SaneManagerTest, APageThatHangsTwiceIsReportedAsHung) {
  OpenManager();
  TW_IDENTITY source = OpenSource("fwfake:hang");
  const test::PageResult page = ScanPage("fwfake:hang", Gray(50), 1000);
  EXPECT_EQ(page.m_end, SaneHelperClient::kFailed);
  EXPECT_EQ(page.m_strWhy, "the scan hung twice (no answer within 1000 ms each time)");
  EXPECT_EQ(m_manager->Helper().Pid(), -1);
  EXPECT_EQ(CloseSource(&source), TWRC_SUCCESS);
  TW_IDENTITY next = OpenSource(kOfficeB);
  EXPECT_EQ(ScanPage(kOfficeB, Gray(50)).m_end, SaneHelperClient::kImage);
  EXPECT_EQ(CloseSource(&next), TWRC_SUCCESS);
}

TEST_F(SaneManagerTest, AFeederOfThreeSheetsGivesThreePagesThenSaysItIsEmpty) {
  OpenManager();
  TW_IDENTITY source = OpenSource("fwfake:adf");
  helper::ScanSettings s = Gray(30);
  s.m_strSource = "Automatic Document Feeder";
  std::vector<int> pages;
  for (;;) {
    const test::PageResult page = ScanPage("fwfake:adf", s);
    s.m_bApply = false;  // as the window asks for every page after the first
    if (page.m_end != SaneHelperClient::kImage) {
      EXPECT_TRUE(page.m_bNoDocs) << page.m_strWhy;
      EXPECT_EQ(page.m_strWhy, "Document feeder out of documents");
      break;
    }
    pages.push_back(page.m_image.m_data.at(0));
    ASSERT_LE(pages.size(), 3u);
  }
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(CloseSource(&source), TWRC_SUCCESS);
}

// scanimage's size for the test backend with the same area, from its PNM header.
bool ScanimageSize(const std::string& args, int* width, int* height) {
  std::string pnm;
  if (!test::RunScanimage(args, &pnm)) return false;
  std::size_t at = 0;
  for (int line = 0; line < 4 && at < pnm.size(); ++line) {
    const std::size_t end = pnm.find('\n', at);
    const std::string text = pnm.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (text[0] != 'P' && text[0] != '#') return std::sscanf(text.c_str(), "%d %d", width, height) == 2;
    at = end == std::string::npos ? pnm.size() : end + 1;
  }
  return false;
}

TEST_F(SaneManagerTest, TheScanAreaIsHonoured) {
  OpenManager();
  struct Case {
    std::string device;
    helper::Area area;  // mm
    int dpi;
    int width, height;  // 0: as scanimage gives it
  } cases[] = {
      // 100 x 150 mm at 100 dpi: 393.7 x 590.5 pixels, truncated by the backend.
      {kOfficeA, {10, 20, 110, 170}, 100, 393, 590},
      {kOfficeA, {0, 0, 200, 300}, 30, 236, 354},
      {"test:0", {5, 10, 55, 90}, 75, 0, 0},
      {"test:0", {0, 0, 80, 100}, 50, 157, 196},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device + " at " + std::to_string(c.dpi));
    int width = c.width, height = c.height;
    if (width == 0) {
      if (std::system("command -v scanimage >/dev/null 2>&1") != 0) continue;
      char args[256];
      std::snprintf(args, sizeof(args), "--mode Gray --depth 8 --resolution %d -l %g -t %g -x %g -y %g",
                    c.dpi, c.area.m_dLeft, c.area.m_dTop, c.area.m_dRight - c.area.m_dLeft,
                    c.area.m_dBottom - c.area.m_dTop);
      ASSERT_TRUE(ScanimageSize(args, &width, &height));
    }
    TW_IDENTITY source = OpenSource(c.device);
    helper::ScanSettings s = Gray(c.dpi);
    s.m_area = c.area;
    const test::PageResult page = ScanPage(c.device, s);
    ASSERT_EQ(page.m_end, SaneHelperClient::kImage) << page.m_strWhy;
    EXPECT_EQ(page.m_image.m_nWidth, width);
    EXPECT_EQ(page.m_image.m_nHeight, height);
    EXPECT_EQ(CloseSource(&source), TWRC_SUCCESS);
  }
}

}  // namespace
}  // namespace fw
