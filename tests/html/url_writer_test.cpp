#include "html/url_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_support.h"

namespace fw {
namespace {

std::string Url(const std::string& text) {
  std::ostringstream out;
  WriteUrl(out, text);
  return out.str();
}

std::string TypedUrl(const std::string& text) {
  std::ostringstream out;
  WriteTypedUrl(out, text);
  return out.str();
}

TEST(HtmlWriteUrl, TurnsBackslashesAndEncodesWhatBreaksALink) {
  struct Row {
    const char* m_pszText;
    const char* m_pszUrl;
  };
  const Row rows[] = {
      {"beach_th.jpg", "beach_th.jpg"},                          // plain names are untouched
      {"my photo-2_b.v1.jpg", "my photo-2_b.v1.jpg"},            // letters, digits, space . - _
      {"holiday\\beach_th.jpg", "holiday/beach_th.jpg"},         // backslash becomes slash
      {"..\\..\\holiday/beach.jpg", "../../holiday/beach.jpg"},  // mixed separators
      {"C:\\Photos\\beach.jpg", "C:/Photos/beach.jpg"},          // another drive, absolute
      {"my photo (1)+=;,.jpg", "my photo (1)+=;,.jpg"},          // other printable ASCII stays
      {"\xC3\xA9t\xC3\xA9.jpg", "%C3%A9t%C3%A9.jpg"},            // UTF-8 bytes, upper-case hex
      {"a#b.jpg", "a%23b.jpg"},                                  // "#" would cut the link
      {"50%.jpg", "50%25.jpg"},                                  // "%" would start an escape
      {"it's.jpg", "it%27s.jpg"},                                // "'" would end a script string
      {"\"q\"?.jpg", "%22q%22%3F.jpg"},                          // quote and query mark
      {"a&amp;b.jpg", "a%26amp;b.jpg"},                          // "&" would start an entity
      {"<b>.jpg", "%3Cb%3E.jpg"},                                // no markup from a name
      // A path that merely looks like a web address is a path all the same.
      {"http://example.com/a b?x=1#top", "./http://example.com/a b%3Fx=1%23top"},
      {"xy://\"><script>.jpg", "./xy://%22%3E%3Cscript%3E.jpg"},
      {"ab:c.jpg", "./ab:c.jpg"},      // read as the scheme "ab" otherwise
      {"C:/a:b.jpg", "C:/a:b.jpg"},    // a drive is left as it is
      {"sub/a:b.jpg", "sub/a:b.jpg"},  // only the first piece can be a scheme
      {"C://photos/#1.jpg", "C://photos/%231.jpg"},
      // A browser drops tabs and line breaks inside a URL and trims spaces at its ends.
      {"new\nline\r_th.jpg", "new%0Aline%0D_th.jpg"},
      {"tab\tx\x7F_th.jpg", "tab%09x%7F_th.jpg"},
      {" lead_th.jpg", "%20lead_th.jpg"},
      {"../trail.jpg ", "../trail.jpg%20"},
      {"  two  _th.jpg", "%20 two  _th.jpg"},  // only the end itself; inside, spaces stay
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(Url(row.m_pszText), row.m_pszUrl) << row.m_pszText;
}

// On this platform "\\" may be part of a picture's name; a page's link to it then keeps it as %5C,
// while a Windows project's "\\" between folders is a separator still.
TEST(HtmlWritePictureUrl, ABackslashInANameIsEncodedOneBetweenFoldersIsASlash) {
  test::TempDir dir;
  test::WriteFile(dir / "back\\slash.jpg", "x");
  test::WriteFile(dir / "sub/beach.jpg", "x");
  test::WriteFile(dir / "odd\\folder/in\\it.jpg", "x");
  const std::string thumbs = dir / "thumbs/";
  struct Row {
    std::string m_strPicture;
    const char* m_pszUrl;
  } rows[] = {
      {dir / "back\\slash.jpg", "../back%5Cslash.jpg"},
      {dir / "sub\\beach.jpg", "../sub/beach.jpg"},    // written on Windows
      {dir / "gone\\beach.jpg", "../gone/beach.jpg"},  // nothing as spelled: a separator
      {dir / "odd\\folder/in\\it.jpg", "../odd%5Cfolder/in%5Cit.jpg"},
      {dir / "a b#.jpg", "../a b%23.jpg"},  // encoded as before
      {dir / " lead\nline.jpg", "../ lead%0Aline.jpg"},
  };
  for (const Row& row : rows) {
    std::ostringstream out;
    WritePictureUrl(out, row.m_strPicture, thumbs);
    EXPECT_EQ(out.str(), row.m_pszUrl) << row.m_strPicture;
  }
}

TEST(HtmlWriteUrl, TypedWebAddressIsKeptAsTyped) {
  struct Row {
    const char* m_pszText;
    const char* m_pszUrl;
  };
  const Row rows[] = {
      {"http://example.com/a b?x=1#top", "http://example.com/a b?x=1#top"},  // a web address as typed
      {"https://h/caf\xC3\xA9", "https://h/caf\xC3\xA9"},                    // also its UTF-8
      {"file:///home/u/index.html", "file:///home/u/index.html"},            // any scheme
      {"http://host\\a.html", "http://host/a.html"},                         // backslashes still turn
      {"C://photos/#1.jpg", "C://photos/%231.jpg"},                          // a drive letter is no scheme
      {"../x://a#b", "../x://a%23b"},                                        // nor is a relative path
      {"../index&more.html", "../index%26more.html"},                        // a path is encoded
      {" ../back.html ", " ../back.html "},  // typed spaces at the ends are the browser's to trim
      {"../a\tb.html", "../a%09b.html"},
  };
  for (const Row& row : rows) EXPECT_EQ(TypedUrl(row.m_pszText), row.m_pszUrl) << row.m_pszText;
}

TEST(HtmlWriteUrl, SrcsetCandidatesEncodeSpacesAndCommas) {
  std::ostringstream out;
  WriteSrcsetUrl(out, " my trip, day 1#_th@2x.jpg,");
  EXPECT_EQ(out.str(), "%20my%20trip%2C%20day%201%23_th@2x.jpg%2C");
}

TEST(HtmlWriteUrl, AltTextEscapesTheQuoteAndAmpersand) {
  std::ostringstream out;
  WriteAltText(out, "holiday\\say \"hi\" & 50%.jpg");
  EXPECT_EQ(out.str(), "holiday\\say &quot;hi&quot; &amp; 50%.jpg");
}

TEST(HtmlNameAsText, NoNameBecomesMarkup) {
  struct Row {
    const char* m_pszName;
    const char* m_pszText;
  };
  const Row rows[] = {
      {"holiday/my photo-2_b.v1_th.html", "holiday/my photo-2_b.v1_th.html"},
      {"a -->b<script>_th.html", "a --&gt;b&lt;script&gt;_th.html"},
      {"</TITLE>_th.html", "&lt;/TITLE&gt;_th.html"},
      {"a&amp;b", "a&amp;amp;b"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(NameAsText(row.m_pszName), row.m_pszText) << row.m_pszName;
}

}  // namespace
}  // namespace fw
