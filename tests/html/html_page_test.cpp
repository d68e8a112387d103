/*
 * Checks how HtmlPage turns streamed text into the bytes of a page: its line ends, its charset
 * declaration and the saved file. MarkHead is called straight after "<HEAD>" is written, because
 * that position is where Finish puts a declaration.
 */
#include "html/html_page.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace fw {
namespace {

TEST(HtmlPage, EveryLineBreakBecomesCrLf) {
  HtmlPage page;
  page << "<HEAD>";
  page.MarkHead();
  page << "\nlf\ncrlf\r\ncr\rend\n\n";
  EXPECT_EQ(page.Finish(), "<HEAD>\r\nlf\r\ncrlf\r\ncr\r\nend\r\n\r\n");
}

TEST(HtmlPage, DeclaresUtf8AfterHeadOnlyWithHighBytes) {
  // The declaration brings its own line break, so a head that goes on with a newline shows two in
  // a row.
  const std::string meta = std::string(kCharsetMeta) + "\r\n";
  struct Row {
    const char* m_pszBefore;
    const char* m_pszAfter;
    std::string m_strPage;
  } rows[] = {
      {"<!-- a -->\n", "<TITLE>T</TITLE></HEAD>\n", "<!-- a -->\r\n<HEAD><TITLE>T</TITLE></HEAD>\r\n"},
      {"<!-- a -->\n", "\n<TITLE>Caf\xC3\xA9</TITLE>\n",
       "<!-- a -->\r\n<HEAD>" + meta + "\r\n<TITLE>Caf\xC3\xA9</TITLE>\r\n"},
      {"<!-- \xC3\xA9.html -->\n", "<TITLE>T</TITLE>\n",  // a high byte before the head counts too
       "<!-- \xC3\xA9.html -->\r\n<HEAD>" + meta + "<TITLE>T</TITLE>\r\n"},
  };
  for (const Row& row : rows) {
    HtmlPage page;
    page << row.m_pszBefore << "<HEAD>";
    page.MarkHead();
    page << row.m_pszAfter;
    EXPECT_EQ(page.Finish(), row.m_strPage);
  }
}

TEST(HtmlPage, SaveEmptiesAnExistingFileAndReportsOneThatCannotBeCreated) {
  test::TempDir dir;
  // Longer than the 7 bytes saved over it, so leftovers of the old file would show.
  test::WriteFile(dir / "page.html", std::string(100, 'x'));
  HtmlPage page;
  page << "short\n";
  EXPECT_TRUE(page.Save(dir / "page.html"));
  EXPECT_EQ(test::ReadFile(dir / "page.html"), "short\r\n");
  // A missing folder is reported, not created.
  EXPECT_FALSE(page.Save(dir / "no/such/dir/page.html"));
}

}  // namespace
}  // namespace fw
