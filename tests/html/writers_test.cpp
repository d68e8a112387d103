// What the golden galleries cannot show: files that cannot be created, and lists of unequal length.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/folioweave_doc.h"
#include "html/framed_writer.h"
#include "html/picture_page_writer.h"
#include "html/unframed_writer.h"
#include "test_support.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

int CountOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1)) ++count;
  return count;
}

// Two pages of one picture each, written into dir/thumbs/.
void MakeTwoPageGallery(CFolioweaveDoc& doc, const test::TempDir& dir) {
  doc.m_strImageDir = dir.path();
  doc.m_strThumbDir = dir.path() + "thumbs/";
  fs::create_directories(doc.m_strThumbDir);
  doc.m_bSeparatePages = 1;
  doc.m_groups = {"A", "B"};
  for (int i = 0; i < 2; ++i) {
    PictureRecord record;
    record.m_strPicturePath = dir.path() + "p" + std::to_string(i) + ".jpg";
    record.m_nPictureCx = record.m_nPictureCy = 100;
    record.m_strThumbRel = "p" + std::to_string(i) + "_th.jpg";
    record.m_strPageRel = "p" + std::to_string(i) + "_th.html";
    record.m_nThumbCx = record.m_nThumbCy = 64;
    record.m_nGroup = i;
    doc.m_pictures.push_back(record);
    doc.m_images.push_back({"p" + std::to_string(i) + ".jpg", "", ""});
  }
}

// A directory in the way of a page makes its creation fail.
void Block(const CFolioweaveDoc& doc, const std::string& name) {
  fs::create_directories(doc.m_strThumbDir + name);
}

TEST(HtmlWriters, UnframedSkipsAPageThatCannotBeCreatedAndStillOpensIt) {
  test::TempDir dir;
  CFolioweaveDoc doc;
  MakeTwoPageGallery(doc, dir);
  Block(doc, "gallery_page0.html");
  std::vector<std::string> opened;
  WriteUnframedGallery(doc, true, [&](const std::string& path) { opened.push_back(path); });
  EXPECT_TRUE(fs::is_directory(doc.m_strThumbDir + "gallery_page0.html"));
  EXPECT_NE(test::ReadFile(doc.m_strThumbDir + "gallery_page1.html").find("</HTML>\r\n"), std::string::npos);
  EXPECT_EQ(opened, std::vector<std::string>{doc.m_strThumbDir + "gallery_page0.html"});
}

TEST(HtmlWriters, FramedWritesEveryOtherFileInFull) {
  test::TempDir dir;
  CFolioweaveDoc doc;
  MakeTwoPageGallery(doc, dir);
  doc.m_bFrames = 1;
  doc.m_bNoFrames = 0;
  Block(doc, "gallery_header.html");
  Block(doc, "gallery_menu_page0.html");
  std::vector<std::string> opened;
  WriteFramedGallery(doc, true, [&](const std::string& path) { opened.push_back(path); });
  for (const char* name :
       {"gallery_menu_page1.html", "gallery_menu.html", "gallery_blank.html", "gallery_frames.html"})
    EXPECT_NE(test::ReadFile(doc.m_strThumbDir + name).find("</HTML>\r\n"), std::string::npos) << name;
  EXPECT_EQ(opened, std::vector<std::string>{doc.m_strThumbDir + "gallery_frames.html"});
}

TEST(HtmlWriters, PicturePageInAMissingFolderIsSkipped) {
  test::TempDir dir;
  CFolioweaveDoc doc;
  MakeTwoPageGallery(doc, dir);
  PictureRecord record = doc.m_pictures[0];
  record.m_strPageRel = "gone\\p0_th.html";
  WritePicturePage(doc, record, "caption");
  EXPECT_FALSE(fs::exists(doc.m_strThumbDir + "gone"));
}

// The value of every NAME="..." attribute in the page, in order.
std::vector<std::string> AttributeValues(const std::string& page, const std::string& name) {
  std::vector<std::string> values;
  const std::string open = " " + name + "=\"";
  for (std::size_t pos = page.find(open); pos != std::string::npos; pos = page.find(open, pos + 1)) {
    const std::size_t start = pos + open.size();
    values.push_back(page.substr(start, page.find('"', start) - start));
  }
  return values;
}

// File names hostile to markup: none may end the comment, close the title or leave an attribute.
TEST(HtmlWriters, FileNamesNeverBecomeMarkup) {
  struct Row {
    std::string m_strPageRel;  // from the image's name
    std::string m_strPicture;  // the image, below the page's folder /out/
    std::string m_strSrc;      // how the picture page's SRC must read it
  } rows[] = {
      {"a --><script>alert(1)<_th.html", "a --><b>.jpg", "a --%3E%3Cb%3E.jpg"},
      // A folder "x<" holding "TITLE>...": the page's name holds "</TITLE>".
      {"x</TITLE><script>alert(2)<_th.html", "a&amp;b.jpg", "a%26amp;b.jpg"},
      // A folder whose name ends in ":" reached with "//" once made the path look like a web address.
      {"p_th.html", "http://\"onerror=\"alert(3).jpg", "./http://%22onerror=%22alert(3).jpg"},
      {"my photo-2_b.v1_th.html", "my photo-2_b.v1.jpg",
       "my photo-2_b.v1.jpg"},  // plain names keep their bytes
  };
  for (const Row& row : rows) {
    CFolioweaveDoc doc;
    doc.m_strThumbDir = "/out/";
    doc.m_bFrames = 1;
    PictureRecord record;
    record.m_strPicturePath = "/out/" + row.m_strPicture;
    record.m_strPageRel = row.m_strPageRel;
    record.m_nPictureCx = record.m_nPictureCy = 10;
    if (row.m_strPageRel.find('/') != std::string::npos)
      record.m_strPicturePath = "/out/x</" + row.m_strPicture;
    std::string page;
    WritePicturePage(doc, record, "", [&](const HtmlPage& out, const std::string&) { page = out.Finish(); });
    const std::string comment = page.substr(0, page.find("\r\n"));
    ASSERT_EQ(comment.rfind("<!-- File: ", 0), 0u) << comment;
    EXPECT_EQ(comment.find("-->"), comment.size() - 3) << comment;  // only the comment's own end
    EXPECT_EQ(CountOf(page, "<TITLE>"), 1) << row.m_strPageRel;
    EXPECT_EQ(CountOf(page, "</TITLE>"), 1) << row.m_strPageRel;
    const std::size_t title = page.find("<TITLE>") + 7;
    const std::string titleText = page.substr(title, page.find("</TITLE>") - title);
    EXPECT_EQ(titleText.find_first_of("<>"), std::string::npos) << titleText;
    EXPECT_EQ(CountOf(page, "<script"), 0) << row.m_strPageRel;
    EXPECT_EQ(AttributeValues(page, "SRC"), std::vector<std::string>{row.m_strSrc});
    if (row.m_strPageRel == "my photo-2_b.v1_th.html") {
      EXPECT_EQ(comment, "<!-- File: my photo-2_b.v1_th.html -->");
      EXPECT_EQ(titleText, "my photo-2_b.v1_th.html");
    }
  }
}

TEST(HtmlWriters, WalkStopsAtTheShorterList) {
  test::TempDir dir;
  CFolioweaveDoc doc;
  MakeTwoPageGallery(doc, dir);
  doc.m_bSeparatePages = 0;
  doc.m_groups = {"Page 1"};
  doc.m_pictures[1].m_nGroup = 0;
  doc.m_bFrames = 1;
  for (std::size_t images : {2u, 1u}) {
    doc.m_images.resize(images);
    WriteUnframedGallery(doc, false, nullptr);
    WriteFramedGallery(doc, false, nullptr);
    const std::string gallery = test::ReadFile(doc.m_strThumbDir + "gallery.html");
    const std::string menu = test::ReadFile(doc.m_strThumbDir + "gallery_menu.html");
    EXPECT_EQ(CountOf(gallery, "<IMG"), static_cast<int>(images));
    EXPECT_EQ(CountOf(menu, "<IMG"), static_cast<int>(images));
  }
}

}  // namespace
}  // namespace fw
