// The modern style's cost per stage over the JPEGs named on the command line, as the build spends it on
// one photo: the streamed decode to the largest web picture, the cascade to the smaller web pictures
// and the two thumbnails, each JPEG encode and the file writes; beside them, the classic build's one
// step (the streamed decode to the thumbnail) and its encode. Prints milliseconds summed over the files.
//   modern_probe [--web N] [--quality Q] [--thumb W] [--out DIR] FILE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "html/modern_files.h"
#include "image/image_file.h"
#include "image/thumbnail_reader.h"
#include "pipeline/modern_outputs.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Totals {
  double m_classicRead = 0, m_classicEncode = 0;
  double m_read = 0, m_cascade = 0, m_thumbEncode = 0, m_write = 0;
  std::vector<double> m_webEncode = std::vector<double>(fw::kMaxWebSizes);
  std::vector<double> m_webBytes = std::vector<double>(fw::kMaxWebSizes);
  double m_thumbBytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int web = 2048, quality = 85, thumbWidth = 64;
  std::string out;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (std::strcmp(argv[i], "--web") == 0 && more)
      web = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--quality") == 0 && more)
      quality = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--thumb") == 0 && more)
      thumbWidth = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--out") == 0 && more)
      out = argv[++i];
    else
      files.emplace_back(argv[i]);
  }
  fw::GallerySettings settings;
  settings.m_nWebSize = web;
  const auto thumbOf = [&](fw::ImageSize p) {
    return fw::ImageSize{thumbWidth,
                         std::max(1, static_cast<int>(int64_t{p.m_nHeight} * thumbWidth / p.m_nWidth))};
  };
  Totals t;
  for (const std::string& file : files) {
    fw::ThumbnailReader reader;
    Clock::time_point start = Clock::now();
    fw::ThumbnailReader::Result classic = reader.Read(file, fw::ImageFormat::kJpeg, thumbOf, false);
    t.m_classicRead += Ms(start);
    if (!classic.m_pThumbnail) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), classic.m_error.m_strText.c_str());
      continue;
    }
    std::string bytes;
    start = Clock::now();
    fw::EncodeThumbnail(*classic.m_pThumbnail, fw::ImageFormat::kJpeg, 80, &bytes);
    t.m_classicEncode += Ms(start);

    fw::ImageSize thumb;
    fw::ModernFiles plan;
    const auto largestOf = [&](fw::ImageSize p) {
      thumb = thumbOf(p);
      plan = fw::PlanModernFiles(settings, "p.jpg", thumb.m_nWidth, thumb.m_nHeight, p.m_nWidth, p.m_nHeight);
      fw::ImageSize largest{plan.m_thumb2x.m_nCx, plan.m_thumb2x.m_nCy};
      if (!plan.m_web.empty() && plan.m_web[0].m_nCx > largest.m_nWidth)
        largest = {plan.m_web[0].m_nCx, plan.m_web[0].m_nCy};
      return largest;
    };
    start = Clock::now();
    fw::ThumbnailReader::Result decoded = reader.Read(file, fw::ImageFormat::kJpeg, largestOf, false);
    t.m_read += Ms(start);
    if (!decoded.m_pThumbnail) continue;

    std::vector<fw::ImageSize> sizes;
    for (const fw::ModernFile& w : plan.m_web) sizes.push_back({w.m_nCx, w.m_nCy});
    sizes.push_back({plan.m_thumb2x.m_nCx, plan.m_thumb2x.m_nCy});
    sizes.push_back(thumb);
    std::vector<std::unique_ptr<fw::RasterImage>> images(sizes.size());
    std::vector<std::unique_ptr<fw::RasterImage>*> slots;
    for (auto& image : images) slots.push_back(&image);
    start = Clock::now();
    fw::MakeFromOneDecode(std::move(decoded.m_pThumbnail), sizes, slots);
    t.m_cascade += Ms(start);

    std::vector<std::string> encoded(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
      if (!images[i]) continue;
      const bool isWeb = i < plan.m_web.size();
      start = Clock::now();
      fw::EncodeThumbnail(*images[i], fw::ImageFormat::kJpeg, isWeb ? quality : 80, &encoded[i]);
      (isWeb ? t.m_webEncode[i] : t.m_thumbEncode) += Ms(start);
      (isWeb ? t.m_webBytes[i] : t.m_thumbBytes) += static_cast<double>(encoded[i].size());
    }
    if (!out.empty()) {
      start = Clock::now();
      for (std::size_t i = 0; i < encoded.size(); ++i)
        fw::WriteEncodedFile(encoded[i], out + "/probe" + std::to_string(i) + ".jpg", out);
      t.m_write += Ms(start);
    }
  }
  double webEncode = 0;
  std::printf("classic: read to thumbnail %.0f ms, encode %.0f ms\n", t.m_classicRead, t.m_classicEncode);
  std::printf("modern:  read to largest %.0f ms, cascade %.0f ms, thumbnails' encode %.0f ms (%.0f KiB)\n",
              t.m_read, t.m_cascade, t.m_thumbEncode, t.m_thumbBytes / 1024);
  for (int i = 0; i < fw::kMaxWebSizes; ++i) {
    std::printf("         web picture %d encode %.0f ms (%.0f KiB)\n", i, t.m_webEncode[i], t.m_webBytes[i] / 1024);
    webEncode += t.m_webEncode[i];
  }
  std::printf("         writes %.0f ms; modern total %.0f ms\n", t.m_write,
              t.m_read + t.m_cascade + t.m_thumbEncode + webEncode + t.m_write);
  return 0;
}
