#include "html/unframed_writer.h"

#include "base/paths.h"
#include "html/cell_attributes.h"
#include "html/html_page.h"
#include "html/page_fragments.h"
#include "html/page_geometry.h"
#include "html/page_names.h"
#include "html/page_plan.h"
#include "html/url_writer.h"

namespace fw {

static void WriteNavigationBar(std::ostream& out, const CFolioweaveDoc& doc, int page) {
  const bool bPageLinks = doc.GroupCount() > 1;
  const bool bBack = !doc.m_strPrevPage.empty();
  if (!((doc.m_bSeparatePages && bPageLinks) || bBack)) return;
  out << "\t<TABLE CELLPADDING=0 CELLSPACING=12 COLS=" << doc.GroupCount() + (bBack ? 1 : 0)
      << " BORDER=0>\n\t\t<TR>\n";
  if (bPageLinks) {
    for (int i = 0; i < doc.GroupCount(); ++i) {
      out << "\t\t\t<TD>";
      if (i == page)
        out << "<B>" << PageName(doc, i) << "</B>";
      else
        out << "<A HREF=\"" << NumberedUnframedPageName(i) << "\">" << PageName(doc, i) << "</A>";
      out << "</TD>\n";
    }
  }
  if (bBack) {
    out << "\t\t\t<TD><A HREF=\"";
    WriteTypedUrl(out, MakeRelativePath(doc.m_strPrevPage, doc.m_strThumbDir));
    out << "\">Back</A></TD>\n";
  }
  out << "\t\t</TR>\n\t</TABLE>\n";
}

static void WriteCell(std::ostream& out, const CFolioweaveDoc& doc, const PictureRecord& record,
                      const std::string& caption) {
  // The picture page with the caption below the picture, else the picture itself.
  auto writeTarget = [&] {
    // Linking to m_strPageRel relies on the picture page having been written. NeedsPicturePages
    // asks for those pages in the classic style when captions are at location 2 or the image
    // control is 2, the two cases that link to them here.
    if (doc.m_nCaptionLocation == 2)
      WriteUrl(out, record.m_strPageRel);
    else
      WritePictureUrl(out, record.m_strPicturePath, doc.m_strThumbDir);
  };
  out << "\t\t\t<TD><A HREF=\"";
  switch (doc.m_nImageControl) {
    case 1:
      writeTarget();
      // The fixed target name makes later clicks reuse the same window.
      out << "\" TARGET=\"open_picture\">";
      break;
    case 2: {
      // The window is the picture plus a margin: 800 by 600 opens at 848 by 632, or 848 by 664
      // when a caption is shown below. An unknown size counts as 0 and gives 48 by 32 without a
      // caption.
      const uint32_t windowCx = KnownSizeOrZero(record.m_nPictureCx) + 48;
      const uint32_t windowCy =
          KnownSizeOrZero(record.m_nPictureCy) + (doc.m_nCaptionLocation == 2 && !caption.empty() ? 64 : 32);
      out << "Javascript:OpenWindow('";
      WriteScriptUrl(out, record.m_strPageRel);
      out << "', " << windowCx << ", " << windowCy << ")\">";
      break;
    }
    default:
      writeTarget();
      out << "\">";
      break;
  }
  WriteLinkedThumbnail(out, doc.m_nCaptionLocation, record, caption);
  out << "</TD>\n";
}

static void WriteThumbnailTable(std::ostream& out, const CFolioweaveDoc& doc, int page) {
  const std::vector<std::size_t> indices = PageRecordIndices(doc, page);
  // The count depends on this page's thumbnails alone, so pages of one gallery can differ in
  // columns. It is at least 1, which the remainders below need.
  const uint32_t columns =
      ColumnCount(TableWidth(doc), WidestThumbnail(doc.m_pictures, indices), doc.m_nHorzSpacing);
  out << "\t<TABLE WIDTH=" << TableWidth(doc) << " CELLPADDING=0 CELLSPACING=0 COLS=" << columns
      << " BORDER=" << doc.m_nBorder << ">\n";

  static const char* const kEmptyCell = "\t\t\t<TD><BR></TD>\n";
  uint64_t n = 0;  // cells written, centring cells included
  for (std::size_t k = 0; k < indices.size(); ++k) {
    if (n > 0 && n % columns == 0) out << "\t\t</TR>\n";
    // A row starts whenever n is a multiple of the column count. For 7 pictures in 5 columns, the
    // second row starts at k = 5 with 2 left: one empty cell, two pictures, then two empty cells
    // from the last loop bring n to 10.
    if (n % columns == 0) {
      const std::size_t left = indices.size() - k;
      const std::size_t rowEnd = left < columns ? indices.size() : k + columns;
      out << "\t\t<TR HEIGHT=" << RowHeight(doc.m_pictures, indices, k, rowEnd, doc.m_nVertSpacing)
          << " VALIGN=" << VertAlignText(doc.m_nVertAlign) << " ALIGN=" << HorzAlignText(doc.m_nHorzAlign)
          << ">\n";
      // These cells must be counted in n, or the row would run past its last column. They cannot
      // fill the row, because at least one picture is still to come.
      for (uint32_t c = CentringCells(columns, left); c > 0; --c, ++n) out << kEmptyCell;
    }
    WriteCell(out, doc, doc.m_pictures[indices[k]], doc.m_images[indices[k]].m_strCaption);
    ++n;
  }
  for (; n % columns != 0; ++n) out << kEmptyCell;
  // A page without pictures (a gallery whose images are all missing) has no row to close.
  if (n > 0) out << "\t\t</TR>\n";
}

void WriteUnframedGallery(const CFolioweaveDoc& doc, bool bView, const OpenFileFn& open,
                          const SavePageFn& save) {
  // The heading is the same on every page, so it is probed once before the loop.
  const ImageProbe heading = ProbeHeading(doc);
  for (int page = 0; page < PageCount(doc); ++page) {
    const std::string name = UnframedPageName(doc, page);
    HtmlPage out;
    WriteOpeningLines(out, name, PageKind::kUnframedGallery);
    WriteHead(out, PageKind::kUnframedGallery, doc.m_strTitle + PageNameSuffix(doc, page), doc);
    out << "\n<!-- Main body of " << name << " -->\n";
    WriteBodyTag(out, doc, doc.m_strThumbDir, false);
    WriteHeading(out, doc, heading);
    WriteNavigationBar(out, doc, page);
    WriteThumbnailTable(out, doc, page);
    WriteClosingLines(out, PageKind::kUnframedGallery);
    save(out, doc.m_strThumbDir + name);
  }
  // An empty open function is accepted and skips this step.
  if (bView && open) open(doc.m_strThumbDir + UnframedPageName(doc, 0));
}

}  // namespace fw
