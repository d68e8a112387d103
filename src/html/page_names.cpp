#include "html/page_names.h"

#include "base/paths.h"

namespace fw {

void NameUnnamedPages(CFolioweaveDoc& doc) {
  for (int i = 0; i < doc.GroupCount(); ++i) {
    if (doc.m_groups[static_cast<std::size_t>(i)].empty())
      doc.m_groups[static_cast<std::size_t>(i)] = "Page " + std::to_string(i + 1);
  }
}

std::string PicturePagePath(const std::string& thumbPath) {
  PathParts parts = SplitPath(thumbPath);
  return parts.m_strDrive + parts.m_strDir + parts.m_strBase + ".html";
}

std::string PageName(const CFolioweaveDoc& doc, int page) {
  if (page < 0 || page >= static_cast<int>(doc.m_groups.size())) return "";
  return doc.m_groups[static_cast<std::size_t>(page)];
}

std::string PageNameSuffix(const CFolioweaveDoc& doc, int page) {
  if (doc.m_bSeparatePages && doc.GroupCount() > 1) return " - " + PageName(doc, page);
  return "";
}

std::string NumberedUnframedPageName(int page) { return "gallery_page" + std::to_string(page) + ".html"; }

std::string UnframedPageName(const CFolioweaveDoc& doc, int page) {
  return doc.GroupCount() < 2 ? kGalleryPageName : NumberedUnframedPageName(page);
}

std::string NumberedMenuPageName(int page) { return "gallery_menu_page" + std::to_string(page) + ".html"; }

std::string MenuFileName(const CFolioweaveDoc& doc, int page) {
  return doc.GroupCount() < 2 ? kMenuPageName : NumberedMenuPageName(page);
}

std::vector<std::string> GalleryPageNames(const CFolioweaveDoc& doc, int pageCount) {
  std::vector<std::string> names;
  const bool single = pageCount < 2;
  if (doc.m_nPageStyle == 1) {
    names.push_back("index.html");
    for (int i = 0; !single && i < pageCount; ++i) names.push_back(NumberedUnframedPageName(i));
    return names;
  }
  if (doc.m_bNoFrames) {
    if (single) names.push_back(kGalleryPageName);
    for (int i = 0; !single && i < pageCount; ++i) names.push_back(NumberedUnframedPageName(i));
  }
  if (doc.m_bFrames) {
    names.insert(names.end(), {kHeaderPageName, kMenuPageName, kBlankPageName, kFramesPageName});
    for (int i = 0; !single && i < pageCount; ++i) names.push_back(NumberedMenuPageName(i));
  }
  return names;
}

std::string ViewPagePath(const CFolioweaveDoc& doc) {
  if (doc.m_nPageStyle == 1) return doc.m_strThumbDir + "index.html";
  if (doc.m_bNoFrames) return doc.m_strThumbDir + UnframedPageName(doc, 0);
  if (doc.m_bFrames) return doc.m_strThumbDir + kFramesPageName;
  return "";
}

}  // namespace fw
