#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/dib_image.h"
#include "sane_manager/data_source_manager.h"
#include "sane_test_config.h"
#include "twain/twain_session.h"

namespace fw {
namespace {

// Windows as a script: the selection answers m_nChoose, the source window is only recorded, and events
// point to a TW_UINT16 (0: not the source's).
class ScriptedUi : public ManagerUi {
 public:
  int ChooseSource(TW_HANDLE, const std::vector<SaneDeviceInfo>& devices, int current) override {
    m_listed = devices;
    m_nOffered = current;
    return m_nChoose;
  }
  bool ShowSource(TW_HANDLE, DataSourceManager&) override { return ++m_nShown, true; }
  void HideSource() override { ++m_nHidden; }
  bool TakeEvent(TW_MEMREF event, TW_UINT16* message) override {
    const TW_UINT16 posted = *static_cast<TW_UINT16*>(event);
    if (posted) *message = posted;
    return posted != 0;
  }

  int m_nChoose = -1;
  int m_nOffered = -2;
  int m_nShown = 0;
  int m_nHidden = 0;
  std::vector<SaneDeviceInfo> m_listed;
};

class SaneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ui = std::make_unique<ScriptedUi>();
    m_ui = ui.get();
    m_manager = std::make_unique<DataSourceManager>(std::move(ui));
    m_app = TwainSession::ApplicationIdentity();
  }

  TW_UINT16 Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return m_manager->Entry(&m_app, dest, dg, dat, msg, data);
  }
  TW_UINT16 Condition() {
    TW_STATUS status{};
    m_manager->Entry(&m_app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  void OpenManager() {
    TW_HANDLE parent = nullptr;
    ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
  }
  // Opens the default source (or the named one) and returns its identity.
  TW_IDENTITY OpenSource(const char* name = "") {
    TW_IDENTITY id{};
    std::strcpy(id.ProductName, name);
    EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &id), TWRC_SUCCESS);
    return id;
  }
  TW_UINT16 SetNative(TW_IDENTITY* source) {
    GlobalHandle container = GlobalAlloc(sizeof(TW_ONEVALUE));
    auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(container));
    value->ItemType = TWTY_UINT16;
    value->Item = TWSX_NATIVE;
    GlobalUnlock(container);
    TW_CAPABILITY cap{ICAP_XFERMECH, TWON_ONEVALUE, container};
    const TW_UINT16 rc = Call(source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(container);
    return rc;
  }
  TW_UINT16 Enable(TW_IDENTITY* source) {
    TW_USERINTERFACE ui{1, 0, nullptr};
    return Call(source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  }
  TW_UINT16 Event(TW_IDENTITY* source, TW_UINT16 posted, TW_UINT16* message) {
    TW_EVENT event{&posted, MSG_NULL};
    const TW_UINT16 rc = Call(source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    *message = event.TWMessage;
    return rc;
  }

  const test::SaneTestConfig& m_config = test::SaneTestConfig::Use();
  ScriptedUi* m_ui = nullptr;
  std::unique_ptr<DataSourceManager> m_manager;
  TW_IDENTITY m_app{};
};

TEST_F(SaneManagerTest, ListsTheTestDevicesAndKeepsTheChosenOneAsDefault) {
  OpenManager();
  EXPECT_NE(m_app.Id, 0u);
  std::vector<std::string> names;
  TW_IDENTITY id{};
  for (TW_UINT16 msg = MSG_GETFIRST; Call(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &id) == TWRC_SUCCESS;
       msg = MSG_GETNEXT) {
    names.push_back(id.ProductName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"test:0", "test:1"}));
  ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "test:0");
  EXPECT_STREQ(id.Manufacturer, "Noname");

  m_ui->m_nChoose = -1;
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_CANCEL);
  EXPECT_EQ(m_ui->m_listed.size(), 2u);
  EXPECT_EQ(m_ui->m_nOffered, 0);
  m_ui->m_nChoose = 1;
  ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "test:1");
  EXPECT_EQ(test::ReadFile(DataSourceManager::DefaultSourceFile()), "test:1\n");
  ASSERT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "test:1");
  const TW_IDENTITY opened = OpenSource();  // an empty name opens the default
  EXPECT_STREQ(opened.ProductName, "test:1");
}

TEST_F(SaneManagerTest, ScanArrivesAsAPackedDibOfTheRightSizeAndDepth) {
  // The test backend scans 80 x 100 mm; at 50 dpi that is 157 x 196 pixels (truncated).
  struct Case {
    const char* mode;
    int depth;       // the backend's "depth" option
    bool threePass;  // colour as three grey frames
    int dibBits;
    const char* why;
  } cases[] = {
      {"Color", 8, false, 24, "colour"},
      {"Color", 16, false, 24, "16-bit colour comes as 8 bits"},
      {"Color", 8, true, 24, "three-pass colour is put together"},
      {"Gray", 8, false, 8, "grey with a grey table"},
      {"Gray", 1, false, 1, "line art"},
  };
  OpenManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TW_IDENTITY source = OpenSource("test:0");
    ASSERT_EQ(SetNative(&source), TWRC_SUCCESS);
    ASSERT_EQ(Enable(&source), TWRC_SUCCESS);
    EXPECT_EQ(m_manager->State(), 5);

    // What the source's window does on Scan.
    SaneDevice& device = m_manager->Device();
    ASSERT_TRUE(device.SetMode(c.mode));
    ASSERT_TRUE(device.SetNumberOption("depth", c.depth));
    if (c.threePass) {
      ASSERT_TRUE(device.SetNumberOption("three-pass", 1));
    }
    ASSERT_TRUE(device.SetResolution(50));
    ScannedImage scanned;
    std::string why;
    ASSERT_EQ(device.Scan(&scanned, &why), SaneDevice::kScanned) << why;
    m_manager->ImageScanned(scanned.ToDib());

    TW_UINT16 message = MSG_NULL;
    ASSERT_EQ(Event(&source, MSG_XFERREADY, &message), TWRC_DSEVENT);
    EXPECT_EQ(message, MSG_XFERREADY);
    GlobalHandle dib = nullptr;
    ASSERT_EQ(Call(&source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
    TW_PENDINGXFERS pending{7, 0};
    EXPECT_EQ(Call(&source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);

    DibImage image;
    ASSERT_TRUE(image.Attach(dib));
    EXPECT_EQ(image.m_nWidth, 157);
    EXPECT_EQ(image.m_nHeight, 196);
    EXPECT_EQ(image.m_nBitsPerPixel, c.dibBits);
    std::vector<uint8_t> palette;
    auto raster = image.ToRasterImage(&palette, true);
    ASSERT_TRUE(raster);
    if (c.dibBits == 8) {
      EXPECT_EQ(palette.size(), 256u * 3);
    }
    if (c.dibBits == 1) {
      EXPECT_EQ(palette, (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
    }
    // The backend's default picture is solid black.
    if (c.dibBits < 24)
      raster = RasterImage::FromIndexed(*raster, palette.data(), static_cast<int>(palette.size() / 3));
    EXPECT_EQ(std::count(raster->m_pBits.get(), raster->m_pBits.get() + raster->m_nSize, 0), raster->m_nSize);

    TW_USERINTERFACE ui{255, 0, nullptr};
    EXPECT_EQ(Call(&source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
  }
  TW_HANDLE parent = nullptr;
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
  EXPECT_EQ(m_manager->State(), 1);
}

TEST_F(SaneManagerTest, RefusesWhatTheStateDoesNotAllow) {
  OpenManager();
  TW_IDENTITY missing{};
  std::strcpy(missing.ProductName, "test:9");
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &missing), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_NODS);
  TW_IDENTITY source = OpenSource();
  TW_IDENTITY second{};
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &second), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_MAXCONNECTIONS);
  TW_IDENTITY stranger = source;
  stranger.Id += 100;
  EXPECT_EQ(SetNative(&stranger), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_BADDEST);
  TW_UINT16 message = MSG_NULL;
  EXPECT_EQ(Event(&source, MSG_XFERREADY, &message), TWRC_NOTDSEVENT);  // not enabled: nothing posted
  ASSERT_EQ(Enable(&source), TWRC_SUCCESS);

  EXPECT_EQ(SetNative(&source), TWRC_FAILURE);  // capabilities are set before enabling
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_FAILURE);
  EXPECT_EQ(Condition(), TWCC_SEQERROR);
  EXPECT_EQ(Event(&source, 0, &message), TWRC_NOTDSEVENT);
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
  EXPECT_EQ(m_ui->m_nShown, 1);
  EXPECT_EQ(m_ui->m_nHidden, 0);

  // A transfer announced and never taken still lets the source be disabled and closed.
  m_manager->ImageScanned(GlobalAlloc(64));
  ASSERT_EQ(Event(&source, MSG_XFERREADY, &message), TWRC_DSEVENT);
  EXPECT_EQ(message, MSG_XFERREADY);
  EXPECT_EQ(m_manager->State(), 6);
  TW_USERINTERFACE ui{255, 0, nullptr};
  EXPECT_EQ(Call(&source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(m_ui->m_nHidden, 1);
  EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
}

// SANE's own front end, scanimage, scanning the same device with the same settings: width and height
// from the header of the PNM file it writes.
bool ScanimageSize(const std::string& args, int* width, int* height) {
  FILE* pipe = ::popen(("scanimage -d test:0 --format=pnm " + args + " 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  char line[256];
  int found = 0;
  for (int n = 0; found == 0 && n < 4 && std::fgets(line, sizeof(line), pipe); ++n) {
    if (line[0] != 'P' && line[0] != '#') found = std::sscanf(line, "%d %d", width, height);
  }
  while (std::fgets(line, sizeof(line), pipe)) {
  }
  return ::pclose(pipe) == 0 && found == 2;
}

TEST_F(SaneManagerTest, FramesHaveTheSizeScanimageGives) {
  if (std::system("command -v scanimage >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "scanimage (sane-utils) is missing";
  struct Case {
    const char* mode;
    int depth, dpi;
    bool handScanner;  // the height is known only at the end
  } cases[] = {
      {"Color", 8, 100, false}, {"Gray", 8, 37, false}, {"Gray", 1, 75, false}, {"Gray", 8, 40, true}};
  OpenManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.dpi));
    int width = 0, height = 0;
    ASSERT_TRUE(ScanimageSize(std::string("--mode ") + c.mode + " --depth " + std::to_string(c.depth) +
                                  " --resolution " + std::to_string(c.dpi) +
                                  (c.handScanner ? " --hand-scanner=yes" : ""),
                              &width, &height));
    TW_IDENTITY source = OpenSource("test:0");
    SaneDevice& device = m_manager->Device();
    ASSERT_TRUE(device.SetMode(c.mode));
    ASSERT_TRUE(device.SetNumberOption("depth", c.depth));
    ASSERT_TRUE(device.SetResolution(c.dpi));
    ASSERT_TRUE(device.SetNumberOption("hand-scanner", c.handScanner));
    ScannedImage scanned;
    std::string why;
    ASSERT_EQ(device.Scan(&scanned, &why), SaneDevice::kScanned) << why;
    DibImage image;
    ASSERT_TRUE(image.Attach(scanned.ToDib()));
    EXPECT_EQ(image.m_nWidth, width);
    EXPECT_EQ(image.m_nHeight, height);
    device.SetNumberOption("hand-scanner", 0);
    EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
  }
}

// A device that refuses to start gives the reason and no image. (Errors in the middle of a scan are not
// provoked here: the test backend then kills its reader thread asynchronously, which can leave the
// sanitizer's allocator locked and hang the test.)
TEST_F(SaneManagerTest, RefusedScanGivesTheReasonAndNoImage) {
  OpenManager();
  OpenSource("test:0");
  SaneDevice& device = m_manager->Device();
  ASSERT_TRUE(device.SetResolution(10));
  ASSERT_TRUE(device.SetStringOption("source", "Automatic Document Feeder"));
  ScannedImage scanned;
  std::string why;
  // The test backend's feeder holds ten sheets.
  for (int sheet = 0; sheet < 10; ++sheet) {
    ASSERT_EQ(device.Scan(&scanned, &why), SaneDevice::kScanned) << sheet;
  }
  EXPECT_EQ(device.Scan(&scanned, &why), SaneDevice::kFailed);
  EXPECT_EQ(why, "Document feeder out of documents");
  EXPECT_TRUE(scanned.m_data.empty());
  EXPECT_EQ(scanned.ToDib(), nullptr);
  // The backend keeps its options for the process; later tests want the flatbed.
  EXPECT_TRUE(device.SetStringOption("source", "Flatbed"));
}

TEST(SaneScannedImage, LineArtRowsArePaddedAndTheirTailCleared) {
  ScannedImage image;
  image.m_nWidth = 10;
  image.m_nHeight = 2;
  image.m_nDepth = 1;
  image.m_nBytesPerLine = 2;
  image.m_data = {0xff, 0xff, 0x80, 0x00};  // top row all black (and junk past pixel 10)
  GlobalHandle dib = image.ToDib();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(GlobalSize(dib), 40u + 8 + 2 * 4);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
  EXPECT_EQ((std::vector<uint8_t>(p + 48, p + 56)), (std::vector<uint8_t>{0x80, 0, 0, 0, 0xff, 0xc0, 0, 0}));
  GlobalUnlock(dib);
  GlobalFree(dib);
  image.m_data.resize(3);  // short data gives no DIB
  EXPECT_EQ(image.ToDib(), nullptr);
}

}  // namespace
}  // namespace fw
