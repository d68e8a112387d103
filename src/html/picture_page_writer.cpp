/*
 * Decides whether separate picture pages are needed and writes one such page. The page is built in
 * memory in document order, from opening lines to closing lines, and is passed to save only when
 * complete.
 */
#include "html/picture_page_writer.h"

#include "base/paths.h"
#include "html/html_page.h"
#include "html/page_fragments.h"
#include "html/url_writer.h"

namespace fw {

bool NeedsPicturePages(const GallerySettings& settings) {
  // The modern writer makes its own, once every neighbour of a picture is known.
  if (settings.m_nPageStyle == 1) return false;
  return settings.m_nImageControl == 2 || settings.m_nCaptionLocation == 2 || settings.m_bFrames;
}

void WritePicturePage(const CFolioweaveDoc& doc, const PictureRecord& record, const std::string& caption,
                      const SavePageFn& save) {
  const std::string path = doc.m_strThumbDir + record.m_strPageRel;
  const PathParts parts = SplitPath(path);
  // The picture link must be relative to the folder the page itself lies in, which differs from
  // m_strThumbDir when m_strPageRel contains a folder.
  const std::string baseDir = parts.m_strDrive + parts.m_strDir;

  HtmlPage out;
  WriteOpeningLines(out, record.m_strPageRel, PageKind::kPicturePage);
  // The title is a file name, never markup.
  WriteHead(out, PageKind::kPicturePage, NameAsText(record.m_strPageRel), doc);
  WriteBodyTag(out, doc, baseDir, false);
  out << "<CENTER><IMG SRC=\"";
  WritePictureUrl(out, record.m_strPicturePath, baseDir);
  out << "\" WIDTH=" << static_cast<uint32_t>(record.m_nPictureCx)
      << " HEIGHT=" << static_cast<uint32_t>(record.m_nPictureCy) << " BORDER=0 ALT=\"\">";
  // An empty caption leaves out the line break too; WriteCell uses the same condition when it
  // sizes the window.
  if (doc.m_nCaptionLocation == 2 && !caption.empty()) out << "\n<BR>\n\t" << caption << "\n";
  WriteClosingLines(out, PageKind::kPicturePage);
  save(out, path);
}

}  // namespace fw
