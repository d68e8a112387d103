// The modern page style: its file plan, its text helpers and the pages it writes.

#include "html/modern_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "html/modern_files.h"
#include "test_support.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

// The search resumes one character after the last match began, so overlapping matches count: "aa"
// is found twice in "aaa".
int CountOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1)) ++count;
  return count;
}

// The largest web picture has a long edge of m_nWebSize or the picture's own, whichever is
// smaller, and the next ones halve it while the result is large enough. For 4000 by 3000 at 2048
// the height is 3000 * 2048 / 4000 = 1536, then come 1024 by 768 and 512 by 384; 256 is no longer
// planned. The number in a name is the width, for a portrait picture too.
TEST(ModernFiles, WebSizesFollowThePictureAndNeverEnlargeIt) {
  struct Row {
    int webSize, pictureCx, pictureCy;
    std::vector<std::string> names;  // the web pictures, largest first, with their sizes
  } rows[] = {
      {2048, 4000, 3000, {"a_th_w2048.jpg 2048x1536", "a_th_w1024.jpg 1024x768", "a_th_w512.jpg 512x384"}},
      // Portrait: the long edge is the height.
      {2048, 3000, 4000, {"a_th_w1536.jpg 1536x2048", "a_th_w768.jpg 768x1024", "a_th_w384.jpg 384x512"}},
      // Smaller than the web size: its own size, then halves down to the smallest edge.
      {2048, 1280, 1024, {"a_th_w1280.jpg 1280x1024", "a_th_w640.jpg 640x512"}},
      {2048, 300, 200, {"a_th_w300.jpg 300x200"}},
      // A panorama keeps a side of at least one pixel.
      {1000, 100000, 10, {"a_th_w1000.jpg 1000x1", "a_th_w500.jpg 500x1"}},
      {0, 4000, 3000, {}},     // the originals are shown
      {2048, -1, -1, {}},      // the picture did not decode
  };
  for (const Row& r : rows) {
    GallerySettings s;
    s.m_nWebSize = r.webSize;
    const ModernFiles files = PlanModernFiles(s, "a_th.jpg", 64, 48, r.pictureCx, r.pictureCy);
    std::vector<std::string> names;
    for (const ModernFile& f : files.m_web)
      names.push_back(f.m_strRel + " " + std::to_string(f.m_nCx) + "x" + std::to_string(f.m_nCy));
    EXPECT_EQ(names, r.names) << r.pictureCx << "x" << r.pictureCy;
    // Depends on the thumbnail size alone, twice 64 by 48, so it is the same for each row, even
    // where the picture did not decode.
    EXPECT_EQ(files.m_thumb2x.m_strRel, "a_th@2x.jpg");
    EXPECT_EQ(files.m_thumb2x.m_nCx, 128);
    EXPECT_EQ(files.m_thumb2x.m_nCy, 96);
  }
  GallerySettings s;
  // Below a subfolder and with a BMP thumbnail; an unknown thumbnail size gives no 2x file.
  EXPECT_EQ(PlanModernFiles(s, "trip/b_th.bmp", 10, 5, 20, 10).m_thumb2x.m_strRel, "trip/b_th@2x.bmp");
  // Web pictures are JPEG files even when the thumbnail is a BMP, while the 2x thumbnail keeps the
  // thumbnail's extension.
  EXPECT_EQ(PlanModernFiles(s, "trip/b_th.bmp", 10, 5, 20, 10).m_web[0].m_strRel, "trip/b_th_w20.jpg");
  EXPECT_TRUE(PlanModernFiles(s, "b_th.jpg", -1, -1, 20, 10).m_thumb2x.m_strRel.empty());
}

TEST(ModernText, CaptionTextAndAttributes) {
  const std::pair<const char*, const char*> captions[] = {
      {"Sunset <b>bold</b>", "Sunset bold"},
      {"  two\n lines\t<br>here ", "two lines here"},
      {"<img src=x onerror=alert(1)>", ""},
      {"a<b", "a"},  // an unclosed tag runs to the end, as a browser takes it
      // A "<" that opens no tag is text: a browser shows it.
      {"Below 5 < x and y > 3 <3", "Below 5 < x and y > 3 <3"},
      {"Trip <&> 2026 <", "Trip <&> 2026 <"},
      {"a</b>c<!-- note -->d<?x?>e", "a c d e"},  // what does open a tag still goes
      {"Fish &amp; chips", "Fish &amp; chips"},
  };
  for (auto [caption, text] : captions) EXPECT_EQ(CaptionText(caption), text) << caption;
  const std::pair<const char*, const char*> attributes[] = {
      {"Say \"cheese\"", "Say &quot;cheese&quot;"},
      {"a < b > c", "a &lt; b &gt; c"},
      {"Fish & chips", "Fish &amp; chips"},
      {"Caf&eacute; &#233; &#x;", "Caf&eacute; &#233; &amp;#x;"},
      {"R&D;", "R&D;"},
      {"&", "&amp;"},
  };
  for (auto [text, written] : attributes) {
    std::ostringstream out;
    WriteAttributeText(out, text);
    EXPECT_EQ(out.str(), written) << text;
  }
}

// Pictures in dir/thumbs/, one page per entry of `groups` (an empty list: one page).
struct ModernGallery {
  explicit ModernGallery(int pictures, std::vector<std::string> groups = {}) {
    doc.m_strImageDir = dir.path() + "photos/";
    doc.m_strThumbDir = dir.path() + "photos/thumbs/";
    doc.m_nPageStyle = 1;
    fs::create_directories(doc.m_strThumbDir + "sub");
    doc.m_groups = groups;
    doc.m_bSeparatePages = groups.empty() ? 0 : 1;
    for (int i = 0; i < pictures; ++i) {
      const std::string n = std::to_string(i);
      PictureRecord record;
      record.m_strPicturePath = doc.m_strImageDir + "p" + n + ".jpg";
      record.m_nPictureCx = 4000;
      record.m_nPictureCy = 3000;
      record.m_strThumbRel = "p" + n + "_th.jpg";
      record.m_strPageRel = "p" + n + "_th.html";
      record.m_nThumbCx = 64;
      record.m_nThumbCy = 48;
      record.m_nGroup = groups.empty() ? 0 : i % static_cast<int>(groups.size());
      doc.m_pictures.push_back(record);
      doc.m_images.push_back({"p" + n + ".jpg", "", ""});
    }
  }
  void Write() {
    WriteModernGallery(
        doc, true, [&](const std::string& path) { opened.push_back(path); },
        [&](const HtmlPage& page, const std::string& path) { pages[path.substr(doc.m_strThumbDir.size())] = page.Finish(); });
  }
  test::TempDir dir;
  CFolioweaveDoc doc;
  std::map<std::string, std::string> pages;  // by name below the thumbnail directory
  std::vector<std::string> opened;
};

TEST(ModernWriter, OnePageGalleryWithPicturePages) {
  // Fourteen pictures reach past the twelfth figure, after which images load lazily.
  ModernGallery g(14);
  g.doc.m_images[0].m_strCaption = "The <b>harbour</b> & \"boats\"";
  g.doc.m_nCaptionLocation = 0;
  g.doc.m_nImageControl = 1;
  // A picture below a subfolder; one that did not decode.
  g.doc.m_pictures[1].m_strThumbRel = "sub/p1_th.jpg";
  g.doc.m_pictures[1].m_strPageRel = "sub/p1_th.html";
  // A size of -1 marks a picture that did not decode; the thumbnail gets the same mark.
  g.doc.m_pictures[2].m_nPictureCx = g.doc.m_pictures[2].m_nPictureCy = -1;
  g.doc.m_pictures[2].m_nThumbCx = g.doc.m_pictures[2].m_nThumbCy = -1;
  g.Write();

  // View opens the index alone, however many pages were written.
  EXPECT_EQ(g.opened, std::vector<std::string>{g.doc.m_strThumbDir + "index.html"});
  EXPECT_TRUE(g.pages.count("gallery.css"));
  EXPECT_FALSE(g.pages.count("gallery.html"));
  EXPECT_FALSE(g.pages.count("p2_th.html"));  // no picture, no picture page
  // The index and the style sheet, then 13 picture pages. Counted before the lookups below,
  // because operator[] would add an empty page for a name that is missing.
  EXPECT_EQ(g.pages.size(), 2u + 13u);
  const std::string& index = g.pages["index.html"];
  // From position 0 rfind can match only at the very start, so this tests a prefix.
  EXPECT_EQ(index.rfind("<!DOCTYPE html>\r\n", 0), 0u);
  for (const char* piece : {"<html lang=\"en\">", "<meta charset=\"utf-8\">",
                            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
                            "<link rel=\"stylesheet\" href=\"gallery.css\">"})
    EXPECT_NE(index.find(piece), std::string::npos) << piece;
  // ALT from the caption's text, escaped; the caption's markup kept below the thumbnail.
  EXPECT_NE(index.find(
                "<a href=\"p0_th.html\" target=\"open_picture\"><img src=\"p0_th.jpg\" srcset=\"p0_th.jpg "
                "1x, p0_th@2x.jpg 2x\" width=\"64\" height=\"48\" alt=\"The harbour &amp; &quot;boats&quot;\""
                "></a>\r\n<figcaption>The <b>harbour</b> & \"boats\"</figcaption>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("alt=\"p3.jpg\""), std::string::npos);  // no caption: the file name
  // Anchors count from 1 and the file names here from 0, so picture 2 has the anchor p3. Without a
  // thumbnail the figure links to the picture itself by name.
  EXPECT_NE(index.find("<figure id=\"p3\" class=\"missing\"><a href=\"../p2.jpg\">p2.jpg</a>"), std::string::npos);
  EXPECT_EQ(CountOf(index, "loading=\"lazy\""), 2);  // the 13th and 14th figures
  EXPECT_EQ(CountOf(index, "<img "), 13);
  EXPECT_EQ(CountOf(index, "<script"), 0);

  // Neighbours skip the picture that did not decode; the subfolder's page climbs back.
  const std::string& sub = g.pages["sub/p1_th.html"];
  EXPECT_NE(sub.find("<link rel=\"stylesheet\" href=\"../gallery.css\">"), std::string::npos);
  EXPECT_NE(sub.find("<a id=\"prev\" rel=\"prev\" href=\"../p0_th.html\">"), std::string::npos);
  EXPECT_NE(sub.find("<a id=\"next\" rel=\"next\" href=\"../p3_th.html\">"), std::string::npos);
  EXPECT_NE(sub.find("<a id=\"index\" href=\"../index.html#p2\">"), std::string::npos);
  // Goes from the smallest to the largest, the reverse of the order in PlanModernFiles. The files
  // lie beside the page, so the names carry no "sub/".
  EXPECT_NE(sub.find("srcset=\"p1_th_w512.jpg 512w, p1_th_w1024.jpg 1024w, p1_th_w2048.jpg 2048w\""),
            std::string::npos)
      << sub;
  const std::string& first = g.pages["p0_th.html"];
  EXPECT_EQ(CountOf(first, "rel=\"prev\""), 0);
  EXPECT_NE(first.find("<link rel=\"next\" href=\"sub/p1_th.html\">"), std::string::npos);
  EXPECT_NE(first.find("<figcaption>The <b>harbour</b>"), std::string::npos);
  // A title cannot hold elements, so it takes the caption's plain text, while the caption under
  // the picture keeps its markup.
  EXPECT_NE(first.find("<title>Title - The harbour &amp; &quot;boats&quot;</title>"), std::string::npos);
  EXPECT_EQ(CountOf(g.pages["p13_th.html"], "rel=\"next\""), 0);
  // The link to the original needs m_bLinkOriginals, which the next test sets.
  EXPECT_EQ(CountOf(first, "Original"), 0);
}

TEST(ModernWriter, OriginalsLinkedOrShown) {
  ModernGallery g(2);
  g.doc.m_bLinkOriginals = 1;
  g.doc.m_strPrevPage = "http://example.org/";
  g.Write();
  EXPECT_NE(g.pages["p0_th.html"].find("<a href=\"../p0.jpg\">Original (4000 &times; 3000)</a>"), std::string::npos);
  EXPECT_NE(g.pages["p0_th.html"].find("<a href=\"http://example.org/\">Back</a>"), std::string::npos);
  EXPECT_NE(g.pages["index.html"].find("<a href=\"http://example.org/\">Back</a>"), std::string::npos);

  ModernGallery originals(2);
  // With web size 0 no web pictures are planned, so the page shows the original at its full size
  // and has no srcset to offer.
  originals.doc.m_nWebSize = 0;
  originals.Write();
  const std::string& page = originals.pages["p1_th.html"];
  EXPECT_NE(page.find("<img src=\"../p1.jpg\" width=\"4000\" height=\"3000\" alt=\"p1.jpg\">"), std::string::npos);
  EXPECT_EQ(CountOf(page, "srcset"), 0);
  EXPECT_EQ(CountOf(page, "Original"), 0);
}

// A srcset candidate ends at a space, so a name with one would lose its 2x and larger pictures.
TEST(ModernWriter, SrcsetKeepsNamesWithSpacesAndCommasWhole) {
  ModernGallery g(1);
  g.doc.m_pictures[0].m_strThumbRel = "my trip, day 1_th.jpg";
  g.doc.m_pictures[0].m_strPageRel = "my trip, day 1_th.html";
  g.Write();
  EXPECT_NE(g.pages["index.html"].find("<img src=\"my trip, day 1_th.jpg\" srcset=\"my%20trip%2C%20day%201_th.jpg 1x, "
                                       "my%20trip%2C%20day%201_th@2x.jpg 2x\""),
            std::string::npos)
      << g.pages["index.html"];
  const std::string& page = g.pages["my trip, day 1_th.html"];
  EXPECT_NE(page.find("<img src=\"my trip, day 1_th_w1024.jpg\" srcset=\"my%20trip%2C%20day%201_th_w512.jpg 512w, "
                      "my%20trip%2C%20day%201_th_w1024.jpg 1024w, my%20trip%2C%20day%201_th_w2048.jpg 2048w\""),
            std::string::npos)
      << page;
}

TEST(ModernWriter, ManyPagesLinkTheirNeighboursAndAnIndex) {
  struct Row {
    int pages;
    // Up to kMaxListedPages a page links to each of the others, one fewer than there are pages.
    // Beyond that it has three links, to the previous page, the next page and the index, whether
    // there are 200 pages or just one too many.
    int linksOnAPage;  // page links on the bar of a middle page
  } rows[] = {{3, 2}, {kMaxListedPages, kMaxListedPages - 1}, {kMaxListedPages + 1, 3}, {200, 3}};
  for (const Row& r : rows) {
    std::vector<std::string> names;
    // Names count from 1 and page files from 0, so gallery_page1.html is "Day <2>". The angle
    // brackets show that names are escaped where they are written.
    for (int i = 0; i < r.pages; ++i) names.push_back("Day <" + std::to_string(i + 1) + ">");
    // Two pictures for each page, dealt in turn: page 1 holds pictures 1 and r.pages + 1.
    ModernGallery g(2 * r.pages, names);
    g.Write();
    const std::string& index = g.pages["index.html"];
    EXPECT_EQ(CountOf(index, "<figure>"), r.pages);
    // The number in brackets is how many pictures the page holds.
    EXPECT_NE(index.find("<a href=\"gallery_page1.html\">Day &lt;2&gt;</a> (2)"), std::string::npos);
    const std::string& middle = g.pages["gallery_page1.html"];
    EXPECT_EQ(CountOf(middle, "<a href=\"gallery_page") + CountOf(middle, "rel=\"prev\" href=\"gallery_page") +
                  CountOf(middle, "rel=\"next\" href=\"gallery_page") + CountOf(middle, "href=\"index.html\""),
              r.linksOnAPage)
        << r.pages;
    EXPECT_NE(middle.find("<title>Title - Day &lt;2&gt;</title>"), std::string::npos);
    // Each picture's Index link leads to its own page.
    const std::string second = std::to_string(r.pages + 1);  // on page 1
    // The anchor counts from 1 through the whole gallery and not from the start of the page: with
    // 3 pages, p4_th.html leads to gallery_page1.html#p5.
    EXPECT_NE(g.pages["p" + second + "_th.html"].find("href=\"gallery_page1.html#p" + std::to_string(r.pages + 2) + "\""),
              std::string::npos)
        << r.pages;
    // The index, the style sheet, one page for each group and one for each picture: with 3 groups
    // 1 + 1 + 3 + 6 = 11.
    EXPECT_EQ(g.pages.size(), 1u + 1u + static_cast<std::size_t>(r.pages) + 2u * r.pages);
  }
}

TEST(ModernWriter, StyleSheetFromThePageSettings) {
  ModernGallery g(1);
  // Colours hold red in the highest of three bytes, so this reads #102030 in the style sheet. The
  // border below takes the text colour.
  g.doc.m_crBackground = 0x102030;
  g.doc.m_crText = 0xF0F0F0;
  g.doc.m_nHorzAlign = 2;
  // CSS gives the gap between rows first, so the vertical spacing comes before the horizontal one.
  g.doc.m_nVertSpacing = 7;
  g.doc.m_nHorzSpacing = 9;
  g.doc.m_nBorder = 2;
  g.Write();
  const std::string& css = g.pages["gallery.css"];
  for (const char* piece : {"background: #102030", "color: #f0f0f0", "justify-content: center", "gap: 7px 9px",
                            "border: min(2px, 1rem) solid #f0f0f0", "max-height: calc(100vh - 3rem)"})
    EXPECT_NE(css.find(piece), std::string::npos) << piece;
}

}  // namespace
}  // namespace fw
