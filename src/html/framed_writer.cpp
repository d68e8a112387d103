#include "html/framed_writer.h"

#include "base/paths.h"
#include "html/cell_attributes.h"
#include "html/html_page.h"
#include "html/page_fragments.h"
#include "html/page_geometry.h"
#include "html/page_names.h"
#include "html/page_plan.h"
#include "html/url_writer.h"

namespace fw {

static void WriteTitlePage(const CFolioweaveDoc& doc, const ImageProbe& heading, const SavePageFn& save) {
  HtmlPage out;
  WriteOpeningLines(out, kHeaderPageName, PageKind::kTitlePage);
  WriteHead(out, PageKind::kTitlePage, doc.m_strTitle, doc);
  WriteBodyTag(out, doc, doc.m_strThumbDir, false);
  WriteHeading(out, doc, heading);
  WriteClosingLines(out, PageKind::kTitlePage);
  save(out, doc.m_strThumbDir + kHeaderPageName);
}

static void WriteMenuTableStart(std::ostream& out, uint32_t menuWidth) {
  out << "\t<TABLE WIDTH=" << menuWidth << " CELLPADDING=0 CELLSPACING=0 COLS=1 BORDER=0>\n";
}

// The pages are saved in the thumbnail directory, so the link is made relative to that directory.
static void WritePreviousPageReference(std::ostream& out, const CFolioweaveDoc& doc) {
  WriteTypedUrl(out, MakeRelativePath(doc.m_strPrevPage, doc.m_strThumbDir));
}

static void WriteMenuRow(std::ostream& out, const CFolioweaveDoc& doc, const PictureRecord& record,
                         const std::string& caption) {
  // The vertical spacing is added to the row height: a known thumbnail height of 90 with a spacing
  // of 10 gives 100. A height counted as zero leaves just the spacing.
  const uint32_t height = KnownSizeOrZero(record.m_nThumbCy) + static_cast<uint32_t>(doc.m_nVertSpacing);
  out << "\t\t<TR HEIGHT=" << height << " VALIGN=" << VertAlignText(doc.m_nVertAlign)
      << " ALIGN=" << HorzAlignText(doc.m_nHorzAlign) << "><TD><A HREF=\"";
  WriteUrl(out, record.m_strPageRel);
  // The anchor opened here is closed inside WriteLinkedThumbnail, so the row itself ends only the
  // cell.
  out << "\" TARGET=\"PicWindow\">";
  WriteLinkedThumbnail(out, doc.m_nCaptionLocation, record, caption);
  out << "</TD></TR>\n";
}

static void WriteMenu(const CFolioweaveDoc& doc, int page, uint32_t menuWidth, const SavePageFn& save) {
  const std::string name = MenuFileName(doc, page);
  const bool bIndex = doc.GroupCount() > 1;
  HtmlPage out;
  WriteOpeningLines(out, name, PageKind::kMenu);
  WriteHead(out, PageKind::kMenu, doc.m_strTitle + PageNameSuffix(doc, page), doc);
  WriteBodyTag(out, doc, doc.m_strThumbDir, false);
  WriteMenuTableStart(out, menuWidth);
  if (bIndex)
    out << "\t\t<TR><TD><A HREF=\"" << kMenuPageName << "\" TARGET=\"MenuWindow\">Back</A></TD></TR>\n";
  for (std::size_t i : PageRecordIndices(doc, page))
    WriteMenuRow(out, doc, doc.m_pictures[i], doc.m_images[i].m_strCaption);
  if (bIndex) {
    out << "\t\t<TR><TD><BR><A HREF=\"" << kMenuPageName << "\" TARGET=\"MenuWindow\">Back</A></TD></TR>\n";
  } else if (!doc.m_strPrevPage.empty()) {
    out << "\t\t<TR><TD><BR><A HREF=\"";
    WritePreviousPageReference(out, doc);
    out << "\" TARGET=\"_top\">Back</A></TD></TR>\n";
  }
  WriteClosingLines(out, PageKind::kMenu);
  save(out, doc.m_strThumbDir + name);
}

static void WriteMenuIndex(const CFolioweaveDoc& doc, uint32_t menuWidth, const SavePageFn& save) {
  const bool bBack = !doc.m_strPrevPage.empty();
  HtmlPage out;
  WriteOpeningLines(out, kMenuPageName, PageKind::kMenuIndex);
  WriteHead(out, PageKind::kMenuIndex, doc.m_strTitle, doc);
  WriteBodyTag(out, doc, doc.m_strThumbDir, false);
  WriteMenuTableStart(out, menuWidth);
  if (bBack) {
    out << "\t\t<TR><TD><A HREF=\"";
    WritePreviousPageReference(out, doc);
    out << "\" TARGET=\"_top\">Back</A><BR><BR></TD></TR>\n";
  }
  for (int page = 0; page < doc.GroupCount(); ++page) {
    const std::size_t first = FirstRecordOfPage(doc, page);
    if (first >= WalkedRecordCount(doc)) continue;  // a page without pictures has nothing to show it by
    const PictureRecord& record = doc.m_pictures[first];
    out << "\t\t<TR><TD><A HREF=\"" << NumberedMenuPageName(page) << "\" TARGET=\"MenuWindow\"><IMG SRC=\"";
    WriteUrl(out, record.m_strThumbRel);
    out << "\"";
    WriteSizeAttributes(out, record.m_nThumbCx, record.m_nThumbCy);
    out << " BORDER=1 ALT=\"";
    WriteAltText(out, record.m_strThumbRel);
    out << "\"><BR>" << PageName(doc, page) << "</A><BR><BR></TD></TR>\n";
  }
  if (bBack) {
    out << "\t\t<TR><TD><A HREF=\"";
    WritePreviousPageReference(out, doc);
    out << "\" TARGET=\"_top\">Back</A></TD></TR>\n";
  }
  WriteClosingLines(out, PageKind::kMenuIndex);
  save(out, doc.m_strThumbDir + kMenuPageName);
}

// Fills the picture frame until a menu row is clicked.
static void WriteBlankPage(const CFolioweaveDoc& doc, const SavePageFn& save) {
  HtmlPage out;
  WriteOpeningLines(out, kBlankPageName, PageKind::kBlankPage);
  WriteHead(out, PageKind::kBlankPage, doc.m_strTitle, doc);
  WriteBodyTag(out, doc, doc.m_strThumbDir, true);
  WriteClosingLines(out, PageKind::kBlankPage);
  save(out, doc.m_strThumbDir + kBlankPageName);
}

static void WriteFramesetPage(const CFolioweaveDoc& doc, int titleHeight, uint32_t menuWidth,
                              const SavePageFn& save) {
  HtmlPage out;
  WriteOpeningLines(out, kFramesPageName, PageKind::kFramesetPage);
  WriteHead(out, PageKind::kFramesetPage, doc.m_strTitle, doc);
  out << "\n<!-- Create the Title Frame -->\n";
  // The outer set gives the title a fixed row; the nested set takes the remaining row and splits
  // it into menu and picture columns.
  out << "<FRAMESET ROWS=" << titleHeight << ",*>\n";
  out << "<FRAME SRC=\"" << kHeaderPageName << "\" MARGINHEIGHT=0 MARGINWIDTH=0 SCROLLING=\"NO\" NORESIZE>\n";
  out << "\n<!-- Create the menu frame -->\n";
  out << "<FRAMESET COLS=" << MenuFrameWidth(menuWidth) << ",*>\n";
  out << "<FRAME SRC=\"" << kMenuPageName
      << "\" NAME=\"MenuWindow\" MARGINHEIGHT=0 MARGINWIDTH=0 SCROLLING=\"YES\" NORESIZE>\n";
  // The names MenuWindow and PicWindow must match the TARGET values in the menus; a browser opens
  // a new window for a name it does not find.
  out << "<FRAME SRC=\"" << kBlankPageName << "\" NAME=\"PicWindow\" NORESIZE>\n";
  WriteClosingLines(out, PageKind::kFramesetPage);
  save(out, doc.m_strThumbDir + kFramesPageName);
}

void WriteFramedGallery(const CFolioweaveDoc& doc, bool bView, const OpenFileFn& open,
                        const SavePageFn& save) {
  const ImageProbe heading = ProbeHeading(doc);
  WriteTitlePage(doc, heading, save);
  const uint32_t menuWidth = MenuWidth(doc);
  for (int page = 0; page < PageCount(doc); ++page) WriteMenu(doc, page, menuWidth, save);
  if (doc.GroupCount() > 1) WriteMenuIndex(doc, menuWidth, save);
  WriteBlankPage(doc, save);
  WriteFramesetPage(doc, TitleFrameHeight(doc, heading), menuWidth, save);
  if (bView && !doc.m_bNoFrames && open) open(doc.m_strThumbDir + kFramesPageName);
}

}  // namespace fw
