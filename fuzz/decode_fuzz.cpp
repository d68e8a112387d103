// libFuzzer entry point for the build's decode path as a build meets a photo: the format from its
// first bytes, the header-only size and memory estimate, the streamed thumbnail (exact and fast),
// and the whole-file check a kept thumbnail gets, all under a memory budget that fits libFuzzer's
// limit. Each input is written to one scratch file, since these readers take paths as the build does.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/image_file.h"
#include "image/thumbnail_reader.h"

namespace {

constexpr int64_t kBudget = int64_t{256} << 20;

const std::string& ScratchFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/decode_fuzz.XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    return pattern;
  }();
  return path;
}

// A 64-wide thumbnail, its height following the picture as the build's default settings give, but
// held to 256 rather than 10000: a sliver of a picture enlarged to 64 x 10000 takes seconds under
// coverage instrumentation, and the resampler has tests of its own.
fw::ImageSize SixtyFourWide(fw::ImageSize picture) {
  if (picture.m_nWidth <= 0 || picture.m_nHeight <= 0) return picture;
  const int64_t height = int64_t{picture.m_nHeight} * 64 / picture.m_nWidth;
  return {64, static_cast<int>(std::clamp<int64_t>(height, 1, 256))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  const fw::ImageFormat format = fw::ImageFormatOf(path);
  fw::ThumbnailReader reader;
  reader.SetMemoryBudget(kBudget);
  fw::ImageSize picture;
  reader.ReadSize(path, format, &picture);
  const int64_t estimate = reader.EstimateMemory(path, format, SixtyFourWide);
  if (estimate < 0) std::abort();
  for (bool fast : {false, true}) {
    fw::ThumbnailReader::Result result = reader.Read(path, format, SixtyFourWide, fast);
    // A thumbnail is the size the sizer asked for.
    if (result.m_pThumbnail) {
      const fw::ImageSize wanted = SixtyFourWide(result.m_picture);
      if (result.m_pThumbnail->m_nWidth != wanted.m_nWidth ||
          result.m_pThumbnail->m_nHeight != wanted.m_nHeight)
        std::abort();
    }
  }
  for (fw::ImageFormat thumbnail : {fw::ImageFormat::kJpeg, fw::ImageFormat::kBmp})
    fw::ReadWholeImageFile(path, thumbnail, kBudget);
  return 0;
}
