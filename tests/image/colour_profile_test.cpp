// Colour profiles: a thumbnail carries its source's ICC profile unchanged (and the pixels stay the
// resampler's), or, converted to sRGB, carries none and has the pixels Little CMS's transform gives.
#include "image/colour_profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"
#include "image/thumbnail_reader.h"
#include "test_support.h"

namespace fw {
namespace {

// Display P3, as phones tag their photographs: P3 primaries, D65 white, the sRGB tone curve.
std::string DisplayP3Profile() {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
  const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

// A 64 x 48 picture of saturated and middle colours, which a change of primaries moves.
std::unique_ptr<RasterImage> Swatches() {
  auto image = std::make_unique<RasterImage>();
  uint8_t* p = image->Allocate(64, 48, 3, 24);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x, p += 3) {
      p[0] = static_cast<uint8_t>(x < 32 ? 230 : 40 + x);
      p[1] = static_cast<uint8_t>(y < 24 ? 60 : 150 + y);
      p[2] = static_cast<uint8_t>((x + y) * 2);
    }
  return image;
}

bool HasIccMarker(const std::string& jpeg) { return jpeg.find("ICC_PROFILE") != std::string::npos; }

ThumbnailReader::Sizer Half() {
  return [](ImageSize p) { return ImageSize{p.m_nWidth / 2, p.m_nHeight / 2}; };
}

TEST(ImageColourProfile, ThumbnailOfP3JpegCarriesTheProfile) {
  test::TempDir dir;
  const std::string p3 = DisplayP3Profile();
  ASSERT_GT(p3.size(), 128u);
  auto picture = Swatches();
  picture->m_strIccProfile = p3;
  ASSERT_TRUE(JpegWriter(95).Write(*picture, dir / "p3.jpg"));
  picture->m_strIccProfile.clear();
  ASSERT_TRUE(JpegWriter(95).Write(*picture, dir / "plain.jpg"));

  // Streamed (the JPEG path) and turned through a whole decode alike.
  for (bool fast : {false, true}) {
    ThumbnailReader reader;
    auto tagged = reader.Read(dir / "p3.jpg", ImageFormat::kJpeg, Half(), fast);
    auto plain = reader.Read(dir / "plain.jpg", ImageFormat::kJpeg, Half(), fast);
    ASSERT_TRUE(tagged.m_pThumbnail && plain.m_pThumbnail);
    EXPECT_EQ(tagged.m_pThumbnail->m_strIccProfile, p3);
    EXPECT_TRUE(plain.m_pThumbnail->m_strIccProfile.empty());
    // The profile travels beside the pixels and changes none of them.
    ASSERT_EQ(tagged.m_pThumbnail->m_nSize, plain.m_pThumbnail->m_nSize);
    EXPECT_EQ(0, std::memcmp(tagged.m_pThumbnail->Row(0), plain.m_pThumbnail->Row(0),
                             static_cast<size_t>(tagged.m_pThumbnail->m_nSize)));

    ASSERT_TRUE(WriteThumbnailFile(*tagged.m_pThumbnail, dir / "p3_th.jpg", ImageFormat::kJpeg, 75).IsOk());
    ASSERT_TRUE(WriteThumbnailFile(*plain.m_pThumbnail, dir / "plain_th.jpg", ImageFormat::kJpeg, 75).IsOk());
    JpegReader back;
    auto written = back.Read(dir / "p3_th.jpg");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->m_strIccProfile, p3);
    // Without a profile the thumbnail is what it always was: no marker at all.
    EXPECT_FALSE(HasIccMarker(test::ReadFile(dir / "plain_th.jpg")));
  }
}

TEST(ImageColourProfile, ProfileForOtherDataIsNotCopied) {
  test::TempDir dir;
  auto picture = Swatches();
  // A grey profile (as a black-and-white photograph has) says nothing about three channels.
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(grey, nullptr, &size);
  picture->m_strIccProfile.assign(size, '\0');
  cmsSaveProfileToMem(grey, picture->m_strIccProfile.data(), &size);
  cmsCloseProfile(grey);
  cmsFreeToneCurve(curve);
  ASSERT_TRUE(WriteThumbnailFile(*picture, dir / "t.jpg", ImageFormat::kJpeg, 75).IsOk());
  EXPECT_FALSE(HasIccMarker(test::ReadFile(dir / "t.jpg")));
}

TEST(ImageColourProfile, SrgbConversionMatchesLittleCms) {
  const std::string p3 = DisplayP3Profile();
  auto image = Swatches();
  image->m_strIccProfile = p3;
  // The transform done here independently, with the same intent.
  std::vector<uint8_t> expected(image->Row(0), image->Row(0) + image->m_nSize);
  cmsHPROFILE source = cmsOpenProfileFromMem(p3.data(), static_cast<cmsUInt32Number>(p3.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  ASSERT_NE(transform, nullptr);
  cmsDoTransform(transform, expected.data(), expected.data(), static_cast<cmsUInt32Number>(64 * 48));
  cmsDeleteTransform(transform);
  cmsCloseProfile(source);
  cmsCloseProfile(srgb);

  const std::vector<uint8_t> before(image->Row(0), image->Row(0) + image->m_nSize);
  std::string why;
  ASSERT_TRUE(ConvertToSrgb(*image, &why)) << why;
  EXPECT_TRUE(image->m_strIccProfile.empty());
  const std::vector<uint8_t> after(image->Row(0), image->Row(0) + image->m_nSize);
  EXPECT_EQ(after, expected);
  EXPECT_NE(after, before);  // P3 colours do move in sRGB
}

TEST(ImageColourProfile, SrgbConversionWithoutOrWithBadProfile) {
  struct Row {
    const char* name;
    std::string profile;
    bool ok;
  } rows[] = {
      {"no profile: nothing changes", "", true},
      {"bytes that are no profile: dropped, pixels kept", std::string(300, 'x'), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto image = Swatches();
    image->m_strIccProfile = row.profile;
    const std::vector<uint8_t> before(image->Row(0), image->Row(0) + image->m_nSize);
    std::string why;
    EXPECT_EQ(ConvertToSrgb(*image, &why), row.ok);
    EXPECT_EQ(why.empty(), row.ok);
    EXPECT_TRUE(image->m_strIccProfile.empty());
    EXPECT_EQ(std::vector<uint8_t>(image->Row(0), image->Row(0) + image->m_nSize), before);
  }
}

// The newer formats keep their embedded profile as well (PNG's iCCP, TIFF's tag, WebP's ICCP chunk).
TEST(ImageColourProfile, NewerFormatsKeepTheirProfile) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  test::TempDir dir;
  const std::string p3 = DisplayP3Profile();
  test::WriteFile(dir / "p3.icc", p3);
  const std::string made = "convert -size 32x24 gradient:red-blue -profile " + dir / "p3.icc" + " ";
  struct Row {
    const char* ext;
    std::string command;
  } rows[] = {
      {"png", made + dir / "x.png"},
      {"tif", made + dir / "x.tif"},
      {"webp", made + "PNG:" + dir / "w.png" + " && cwebp -quiet -metadata icc " + dir / "w.png" + " -o " +
                   dir / "x.webp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ext);
    if (std::system(("(" + row.command + ") >/dev/null 2>&1").c_str()) != 0) {
      std::printf("[  SKIPPED ] %s: the fixture could not be made\n", row.ext);
      continue;
    }
    ImageError error;
    const std::string path = dir / (std::string("x.") + row.ext);
    auto image = ReadColourImageFile(path, ImageFormatOf(path), &error);
    ASSERT_NE(image, nullptr) << error.m_strText;
    EXPECT_EQ(image->m_strIccProfile, p3);
  }
}

}  // namespace
}  // namespace fw
