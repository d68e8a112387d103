// The newer formats, each made by the tool Debian ships for it (ImageMagick, cwebp, heif-enc, tiffcp, or
// libheif's own encoder), must give the thumbnail that the same picture gives as a BMP, within what the
// codec loses. A row whose tool is missing is skipped with the reason.
#include "image/picture_formats.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "image/image_file.h"
#include "image/thumbnail_reader.h"
#include "test_support.h"

namespace fw {
namespace {

bool Have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command in which $D stands for the directory and $F for the fixture.
bool Shell(std::string command, const std::string& dir, const std::string& fixture) {
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"$D/", dir}, {"$F", fixture}, {" ( ", " \\( "}, {" ) ", " \\) "}})
    for (size_t at = command.find(from); at != std::string::npos; at = command.find(from, at + to.size()))
      command.replace(at, from.size(), to);
  return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

// Light brown, so that composited alpha differs from both black and white.
constexpr uint32_t kBackground = 0xC0A080;
constexpr const char* kBackgroundName = "'#C0A080'";

// A picture whose halves, corners and edges all differ, so that a turn or a mirror shows: a gradient
// from red to blue across, a white block at the top left and a green one at the bottom.
std::string PictureArgs(int width, int height) {
  const std::string size = std::to_string(height) + "x" + std::to_string(width);
  const int w = width, h = height;
  return "-size " + size + " gradient:red-blue -rotate 90 -fill white -draw 'rectangle " +
         std::to_string(w / 16) + "," + std::to_string(h / 16) + " " + std::to_string(w / 3) + "," +
         std::to_string(h / 3) + "' -fill lime -draw 'rectangle " + std::to_string(w / 2) + "," +
         std::to_string(h * 3 / 4) + " " + std::to_string(w - 2) + "," + std::to_string(h - 2) + "'";
}

// The same picture with an alpha channel that falls from opaque at the left to clear at the right.
std::string AlphaArgs(int width, int height, const std::string& depth) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  return PictureArgs(width, height) + " ( -size " + std::to_string(height) + "x" + std::to_string(width) +
         " gradient:white-black -rotate -90 ) -alpha off -compose copy_opacity -composite -depth " + depth;
}

struct Thumb {
  ImageSize m_picture;
  std::vector<uint8_t> m_pixels;
  int m_nWidth = 0;
  int m_nHeight = 0;
};

// The thumbnail at a quarter of the picture's size, read as a build reads it.
bool MakeThumb(const std::string& path, Thumb* thumb, std::string* why) {
  ThumbnailReader reader;
  DecodeOptions options;
  options.m_crBackground = kBackground;
  reader.SetDecodeOptions(options);
  auto result = reader.Read(
      path, ImageFormatOf(path),
      [](ImageSize p) {
        return ImageSize{p.m_nWidth / 4, p.m_nHeight / 4};
      },
      false);
  if (!result.m_error.IsOk() || !result.m_pThumbnail) {
    *why = result.m_error.m_strText;
    return false;
  }
  thumb->m_picture = {result.m_picture.m_nWidth, result.m_picture.m_nHeight};
  thumb->m_nWidth = result.m_pThumbnail->m_nWidth;
  thumb->m_nHeight = result.m_pThumbnail->m_nHeight;
  const uint8_t* p = result.m_pThumbnail->Row(0);
  thumb->m_pixels.assign(p, p + size_t(thumb->m_nWidth) * thumb->m_nHeight * 3);
  return true;
}

// Encodes an R, G, B picture read from a PNG with libheif's own HEVC encoder, with an orientation
// written as HEIF's transforms (irot, imir), as phones store it.
bool EncodeHeicInProcess(const std::string& rgbPath, int width, int height, heif_orientation orientation,
                         const std::string& out, std::string* why) {
  std::FILE* file = std::fopen(rgbPath.c_str(), "rb");
  if (!file) return false;
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  const bool read = std::fread(rgb.data(), 1, rgb.size(), file) == rgb.size();
  std::fclose(file);
  if (!read) return false;
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
    *why = "libheif has no HEVC encoder here";
    heif_context_free(context);
    return false;
  }
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_encoder_set_parameter(encoder, "preset", "ultrafast");
  heif_image* image = nullptr;
  heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < height; ++y)
    std::memcpy(plane + size_t(stride) * y, &rgb[size_t(width) * 3 * y], size_t(width) * 3);
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = orientation;
  const bool ok =
      heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok &&
      heif_context_write_to_file(context, out.c_str()).code == heif_error_Ok;
  heif_encoding_options_free(options);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
  if (!ok) *why = "libheif could not encode the picture";
  return ok;
}

// x265 keeps some of its memory to the end of the process, which the leak checker would report; the
// encoder runs in a child process of its own.
bool EncodeHeicWithOrientation(const std::string& rgbPath, int width, int height,
                               heif_orientation orientation, const std::string& out, std::string* why) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(EncodeHeicInProcess(rgbPath, width, height, orientation, out, why) ? 0 : 1);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = "libheif's HEVC encoder (x265) could not encode the fixture";
    return false;
  }
  return true;
}

struct Case {
  const char* m_szName;
  const char* m_szTool;  // the tool the fixture needs
  // Makes DIR/fixture.EXT and DIR/reference.bmp (the same picture, alpha flattened over the background).
  std::string m_strMake;
  const char* m_szExt;
  int m_nMaxDiff;      // the largest difference of any thumbnail sample
  double m_dMeanDiff;  // and the mean
};

constexpr int kW = 96, kH = 64;

TEST(ImagePictureFormats, ThumbnailsMatchTheSamePictureAsBmp) {
  if (!Have("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string picture = PictureArgs(kW, kH);
  const std::string flatten = std::string(" -background ") + kBackgroundName + " -flatten -alpha off ";
  const std::string ref = "$D/reference.bmp";
  // ImageMagick writes the reference from its own reading of the fixture where the fixture is lossless
  // and its pixels cannot come from an 8-bit picture (16 bits, a palette, grey); from the picture itself
  // otherwise.
  const Case cases[] = {
      {"8-bit PNG", "convert", "convert " + picture + " PNG24:$F && convert $F BMP3:" + ref, "png", 0, 0},
      {"16-bit PNG", "convert",
       "convert " + picture + " -depth 16 -blur 0x3 PNG48:$F && convert $F -depth 8 BMP3:" + ref, "png", 1,
       0.5},
      {"8-bit PNG with alpha", "convert",
       "convert " + AlphaArgs(kW, kH, "8") + " PNG32:$F && convert $F" + flatten + "BMP3:" + ref, "png", 1,
       0.5},
      {"16-bit PNG with alpha", "convert",
       "convert " + AlphaArgs(kW, kH, "16") + " -blur 0x2 PNG64:$F && convert $F -depth 8" + flatten +
           "BMP3:" + ref,
       "png", 2, 0.5},
      {"palette PNG", "convert", "convert " + picture + " -colors 64 PNG8:$F && convert $F BMP3:" + ref,
       "png", 0, 0},
      {"grey PNG", "convert",
       "convert " + picture + " -colorspace gray -depth 8 PNG:$F && convert $F -type truecolor BMP3:" + ref,
       "png", 0, 0},
      {"lossy WebP", "cwebp",
       "convert " + picture +
           " PNG24:$D/p.png && cwebp -quiet -q 95 $D/p.png -o $F && convert $D/p.png BMP3:" + ref,
       "webp", 40, 3.0},
      {"lossless WebP", "cwebp",
       "convert " + picture +
           " PNG24:$D/p.png && cwebp -quiet -lossless $D/p.png -o $F && convert $D/p.png BMP3:" + ref,
       "webp", 0, 0},
      {"WebP with alpha", "cwebp",
       "convert " + AlphaArgs(kW, kH, "8") +
           " PNG32:$D/p.png && cwebp -quiet -lossless -exact $D/p.png -o $F && "
           "convert $D/p.png" +
           flatten + "BMP3:" + ref,
       "webp", 1, 0.5},
      {"animated WebP: its first frame", "img2webp",
       "convert " + picture +
           " PNG24:$D/p.png && convert -size 96x64 xc:black PNG24:$D/black.png && "
           "img2webp -lossless $D/p.png $D/black.png -o $F && convert $D/p.png BMP3:" +
           ref,
       "webp", 0, 0},
      {"WebP turned by its EXIF Orientation", "exiftool",
       "convert " + picture +
           " -rotate -90 -quality 95 $D/p.jpg && exiftool -q -overwrite_original -n "
           "-Orientation=6 $D/p.jpg && cwebp -quiet -lossless -metadata exif $D/p.jpg -o $F && "
           "convert $D/p.jpg -rotate 90 BMP3:" +
           ref,
       "webp", 1, 0.5},
      {"AVIF", "heif-enc",
       "convert " + picture +
           " -quality 98 $D/p.jpg && heif-enc -q 90 -A $D/p.jpg -o $F && convert $D/p.jpg BMP3:" + ref,
       "avif", 128, 4.0},
      {"TIFF, R, G, B", "convert", "convert " + picture + " -compress none TIFF:$F && convert $F BMP3:" + ref,
       "tif", 0, 0},
      {"TIFF, grey", "convert",
       "convert " + picture +
           " -colorspace gray -compress none TIFF:$F && convert $F -type truecolor BMP3:" + ref,
       "tif", 1, 0.6},
      {"TIFF, 16 bits", "convert",
       "convert " + picture + " -depth 16 -blur 0x3 TIFF:$F && convert $F -depth 8 BMP3:" + ref, "tiff", 1,
       0.5},
      {"TIFF, LZW (tiffcp)", "tiffcp",
       "convert " + picture +
           " -compress none TIFF:$D/p.tif && tiffcp -c lzw $D/p.tif $F && convert $D/p.tif BMP3:" + ref,
       "tif", 0, 0},
      {"TIFF, two pages", "convert",
       "convert " + picture +
           " ( -size 96x64 xc:black ) -compress zip TIFF:$F && convert '$F[0]' BMP3:" + ref,
       "tif", 0, 0},
      {"PNG turned by its eXIf Orientation", "exiftool",
       "convert " + picture +
           " -rotate -90 PNG24:$F && exiftool -q -overwrite_original -n -Orientation=6 $F && "
           "convert $F -rotate 90 BMP3:" +
           ref,
       "png", 0, 0},
      {"TIFF turned by its Orientation (8)", "convert",
       "convert " + picture +
           " -rotate 90 -orient LeftBottom -compress none TIFF:$F && convert $F -rotate -90 "
           "-orient TopLeft BMP3:" +
           ref,
       "tif", 0, 0},
      {"TIFF with alpha", "convert",
       "convert " + AlphaArgs(kW, kH, "8") + " TIFF:$F && convert $F" + flatten + "BMP3:" + ref, "tif", 1,
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_szName);
    if (!Have(c.m_szTool)) {
      std::printf("[  SKIPPED ] %s: %s is not installed\n", c.m_szName, c.m_szTool);
      continue;
    }
    test::TempDir dir;
    const std::string fixture = dir / (std::string("fixture.") + c.m_szExt);
    ASSERT_TRUE(Shell(c.m_strMake, dir.path(), fixture)) << c.m_strMake;
    ImageSize header;
    ASSERT_TRUE(ThumbnailReader().ReadSize(fixture, ImageFormatOf(fixture), &header).IsOk());
    EXPECT_EQ(header.m_nWidth, kW);
    EXPECT_EQ(header.m_nHeight, kH);
    Thumb got, want;
    std::string why;
    ASSERT_TRUE(MakeThumb(fixture, &got, &why)) << why;
    ASSERT_TRUE(MakeThumb(dir / "reference.bmp", &want, &why)) << why;
    EXPECT_EQ(got.m_picture.m_nWidth, kW);
    EXPECT_EQ(got.m_picture.m_nHeight, kH);
    ASSERT_EQ(got.m_nWidth, want.m_nWidth);
    ASSERT_EQ(got.m_nHeight, want.m_nHeight);
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < got.m_pixels.size(); ++i) {
      const int d = std::abs(int(got.m_pixels[i]) - int(want.m_pixels[i]));
      worst = std::max(worst, d);
      sum += d;
    }
    EXPECT_LE(worst, c.m_nMaxDiff);
    EXPECT_LE(sum / double(got.m_pixels.size()), c.m_dMeanDiff);
  }
}

// A phone's photograph: 12 MP HEIC, stored landscape with a turn of 90 degrees in its transforms.
TEST(ImagePictureFormats, PhoneHeicIsTurnedByItsTransforms) {
  if (!Have("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  constexpr int kShownW = 3024, kShownH = 4032;
  test::TempDir dir;
  const std::string reference = dir / "reference.bmp";
  ASSERT_TRUE(Shell("convert " + PictureArgs(kShownW, kShownH) + " BMP3:" + reference + " && convert " +
                        reference + " -rotate -90 -depth 8 rgb:$D/stored.rgb",
                    dir.path(), ""));
  std::string why;
  const std::string fixture = dir / "phone.HEIC";
  if (!EncodeHeicWithOrientation(dir / "stored.rgb", kShownH, kShownW, heif_orientation_rotate_90_cw, fixture,
                                 &why))
    GTEST_SKIP() << why;
  ImageSize size;
  ASSERT_TRUE(ThumbnailReader().ReadSize(fixture, ImageFormatOf(fixture), &size).IsOk());
  EXPECT_EQ(size.m_nWidth, kShownW);
  EXPECT_EQ(size.m_nHeight, kShownH);
  Thumb got, want;
  ASSERT_TRUE(MakeThumb(fixture, &got, &why)) << why;
  ASSERT_TRUE(MakeThumb(reference, &want, &why)) << why;
  EXPECT_EQ(got.m_picture.m_nWidth, kShownW);
  EXPECT_EQ(got.m_picture.m_nHeight, kShownH);
  ASSERT_EQ(got.m_pixels.size(), want.m_pixels.size());
  double sum = 0;
  int worst = 0;
  for (size_t i = 0; i < got.m_pixels.size(); ++i) {
    const int d = std::abs(int(got.m_pixels[i]) - int(want.m_pixels[i]));
    worst = std::max(worst, d);
    sum += d;
  }
  EXPECT_LE(sum / double(got.m_pixels.size()), 2.0);
  EXPECT_LE(worst, 40);
}

// Bytes that are no picture, or a picture cut short, fail with a reason and never crash.
TEST(ImagePictureFormats, DamagedFilesFailWithAReason) {
  if (!Have("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  test::TempDir dir;
  for (const char* ext : {"png", "webp", "tif"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir / (std::string("x.") + ext);
    ASSERT_TRUE(Shell("convert " + PictureArgs(kW, kH) + " " + path, dir.path(), path));
    std::string bytes = test::ReadFile(path);
    // Up to the picture's first bytes nothing can be shown; later cuts may keep a whole picture (the
    // metadata after it lost) but must never crash and, when they fail, say why.
    for (size_t keep :
         {size_t{0}, size_t{7}, size_t{40}, bytes.size() / 4, bytes.size() / 2, bytes.size() - 10}) {
      const std::string cut = bytes.substr(0, keep);
      std::string why;
      auto image = DecodePicture(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), {}, &why);
      if (keep <= 40) {
        EXPECT_EQ(image, nullptr) << keep;
      }
      if (!image) {
        EXPECT_FALSE(why.empty()) << keep;
      }
    }
    // Flipped bytes anywhere.
    for (size_t at = 0; at < bytes.size(); at += 97) {
      std::string flipped = bytes;
      flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
      std::string why;
      if (!DecodePicture(reinterpret_cast<const uint8_t*>(flipped.data()), flipped.size(), {}, &why)) {
        EXPECT_FALSE(why.empty()) << at;
      }
    }
  }
}

// A picture larger than the decode's budget is refused before its pixels are allocated.
TEST(ImagePictureFormats, BudgetRefusesLargePictures) {
  if (!Have("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  test::TempDir dir;
  for (const char* ext : {"png", "webp", "tif"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir / (std::string("x.") + ext);
    ASSERT_TRUE(Shell("convert " + PictureArgs(kW, kH) + " " + path, dir.path(), path));
    const std::string bytes = test::ReadFile(path);
    DecodeOptions options;
    options.m_nMaxImageBytes = int64_t{kW} * kH * 3;  // less than the working memory
    std::string why;
    EXPECT_EQ(DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options, &why),
              nullptr);
    EXPECT_EQ(why, "The picture is too large to decode");
    options.m_nMaxImageBytes = int64_t{kW} * kH * 16;
    EXPECT_NE(DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options, &why),
              nullptr);
  }
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

// A kept thumbnail asks only for the picture's size: a PNG whose pixels are cut off still tells it,
// though it no longer decodes.
TEST(ImagePictureFormats, SizeReadNeedsOnlyTheHeader) {
  if (!Have("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  test::TempDir dir;
  struct Row {
    const char* name;
    const char* tool;
    std::string make;
  } rows[] = {
      {"x.png", "convert", "convert -size 300x200 plasma: -seed 1 $F"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!Have(row.tool)) continue;
    const std::string path = dir / row.name;
    ASSERT_TRUE(Shell(row.make, dir.path(), path));
    const std::string whole = test::ReadFile(path);
    test::WriteFile(path, whole.substr(0, whole.size() * 3 / 4));
    ImageSize size;
    ASSERT_TRUE(ThumbnailReader().ReadSize(path, ImageFormatOf(path), &size).IsOk());
    EXPECT_EQ(size.m_nWidth, 300);
    EXPECT_EQ(size.m_nHeight, 200);
    EXPECT_EQ(ReadColourImageFile(path, ImageFormatOf(path)), nullptr);
  }
}

}  // namespace
}  // namespace fw
