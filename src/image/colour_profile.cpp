/*
 * Rewrites an image's pixels in place from its embedded profile to sRGB, one row at a time. The
 * profile is taken off the image first, then a Little CMS context, two profiles and a transform
 * are built in turn, each held by an owner that frees it on any return. Every failure is reported
 * before the first row is touched, so a false result means unchanged pixels.
 */
#include "image/colour_profile.h"

#include <lcms2.h>

#include <memory>
#include <vector>

namespace fw {

namespace {

// Little CMS profile and transform handles are both void pointers; separate deleters make them
// distinct owner types.
struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// Little CMS reports through a process-wide handler; each conversion has its own context so that
// nothing is printed and nothing is shared between build threads.
struct ContextDeleter {
  void operator()(cmsContext context) const { cmsDeleteContext(context); }
};

void Quiet(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

bool ConvertToSrgb(RasterImage& image, std::string* error) {
  if (image.m_strIccProfile.empty()) return true;
  // Taken off before the checks, so the failing returns below also leave the image without a
  // profile. The clear() is needed because a moved-from string may still hold text.
  const std::string profileBytes = std::move(image.m_strIccProfile);
  image.m_strIccProfile.clear();
  const auto fail = [&](const char* text) {
    if (error) *error = text;
    return false;
  };
  if (image.m_nChannels != 3 || !image.m_pBits) return fail("Only R, G, B images are converted");
  // Declared before the profiles and the transform, so it is destroyed after them; they were
  // created in this context and must not outlive it.
  std::unique_ptr<_cmsContext_struct, ContextDeleter> context(cmsCreateContext(nullptr, nullptr));
  if (!context) return fail("Not enough memory for the colour conversion");
  cmsSetLogErrorHandlerTHR(context.get(), Quiet);
  Profile source(cmsOpenProfileFromMemTHR(context.get(), profileBytes.data(),
                                          static_cast<cmsUInt32Number>(profileBytes.size())));
  if (!source) return fail("The colour profile cannot be read");
  const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
  if (space != cmsSigRgbData && space != cmsSigGrayData)
    return fail("The colour profile is not for R, G, B data");
  Profile srgb(cmsCreate_sRGBProfileTHR(context.get()));
  if (!srgb) return fail("Not enough memory for the colour conversion");
  const bool grey = space == cmsSigGrayData;
  Transform transform(cmsCreateTransformTHR(context.get(), source.get(), grey ? TYPE_GRAY_8 : TYPE_RGB_8,
                                            srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
  if (!transform) return fail("The colour profile cannot be converted to sRGB");
  // A grey picture was expanded to three equal channels; its profile reads the first.
  std::vector<uint8_t> level(grey ? static_cast<size_t>(image.m_nWidth) : 0);
  for (int y = 0; y < image.m_nHeight; ++y) {
    uint8_t* row = image.Row(y);
    if (grey) {
      // The levels need a buffer of their own: input is one byte per pixel and output three, so
      // with levels packed at the start of the row, writing pixel 0 would cover those of pixels 1
      // and 2.
      for (int x = 0; x < image.m_nWidth; ++x) level[static_cast<size_t>(x)] = row[3 * x];
      cmsDoTransform(transform.get(), level.data(), row, static_cast<cmsUInt32Number>(image.m_nWidth));
    } else {
      // Input and output may share the row because both use three bytes per pixel.
      cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(image.m_nWidth));
    }
  }
  return true;
}

}  // namespace fw
