#include "image/heif_reader.h"

#include <libheif/heif.h>

#include <cstring>

namespace fw {

namespace {

struct ContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// The context and its primary picture.
struct Opened {
  // Members are destroyed in reverse order, so the handle is released before the context it came
  // from.
  std::unique_ptr<heif_context, ContextDeleter> m_context;
  std::unique_ptr<heif_image_handle, HandleDeleter> m_handle;
};

// Turns a libheif result into true on failure, with what and the library's own message joined by a
// colon. It writes *error unchecked, so the entry points pass a string of their own and copy it
// out only if their caller asked.
bool Failed(const heif_error& result, const char* what, std::string* error) {
  if (result.code == heif_error_Ok) return false;
  *error = std::string(what) + (result.message && *result.message ? std::string(": ") + result.message : "");
  return true;
}

// Reads the container with read (from memory or from a file) and finds its primary picture.
template <typename Read>
bool OpenWith(Read&& read, Opened* opened, std::string* error) {
  opened->m_context.reset(heif_context_alloc());
  if (!opened->m_context) {
    *error = "Not enough memory to read the file";
    return false;
  }
  // No side may pass 2^16 pixels (the budget limits the area below).
  heif_context_set_maximum_image_size_limit(opened->m_context.get(), 65536);
  if (Failed(read(opened->m_context.get()), "The HEIF file cannot be read", error)) return false;
  heif_image_handle* handle = nullptr;
  if (Failed(heif_context_get_primary_image_handle(opened->m_context.get(), &handle),
             "The HEIF file has no picture", error))
    return false;
  // Owned only from here: a failed call above leaves nothing to release.
  opened->m_handle.reset(handle);
  return true;
}

bool Open(const uint8_t* data, size_t size, Opened* opened, std::string* error) {
  if (!IsHeif(data, size)) {
    *error = "Not a HEIF or AVIF file";
    return false;
  }
  return OpenWith(
      [&](heif_context* context) {
        // Nothing is copied, so data must outlive the context. Both callers keep their Opened as a
        // local, which ends before their own caller gets control back.
        return heif_context_read_from_memory_without_copy(context, data, size, nullptr);
      },
      opened, error);
}

// A sample of the given bit depth reduced to 8 bits, rounded.
inline uint8_t ToByte(unsigned v, unsigned max) { return static_cast<uint8_t>((v * 255 + max / 2) / max); }

}  // namespace

bool IsHeif(const uint8_t* data, size_t size) {
  // The size test comes first because the compare reads bytes 4 to 7, and the major brand follows
  // in bytes 8 to 11.
  if (size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
  // The cap keeps the cast to int in range for huge files. An uncertain answer counts as HEIF and
  // leaves the verdict to the full parse; a type known but unsupported does not.
  const heif_filetype_result type = heif_check_filetype(data, static_cast<int>(std::min<size_t>(size, 4096)));
  return type == heif_filetype_yes_supported || type == heif_filetype_maybe;
}

std::unique_ptr<RasterImage> DecodeHeif(const uint8_t* data, size_t size, const DecodeOptions& options,
                                        std::string* error) {
  std::string why;
  const auto fail = [&](std::string text) -> std::unique_ptr<RasterImage> {
    if (error) *error = std::move(text);
    return nullptr;
  };
  Opened opened;
  if (!Open(data, size, &opened, &why)) return fail(why);
  heif_image_handle* handle = opened.m_handle.get();
  const int width = heif_image_handle_get_width(handle);
  const int height = heif_image_handle_get_height(handle);
  const bool alpha = heif_image_handle_has_alpha_channel(handle);
  // Above 8 bits libheif is asked for two bytes a sample, low byte first, which the pixel loop
  // joins again.
  const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
  // The codec's planes (up to three samples of two bytes), the interleaved copy and ours.
  if (!FitsBudget(width, height, (deep ? 14 : 8) + (alpha ? 4 : 0), options))
    return fail("The picture is too large to decode");
  const heif_chroma chroma =
      deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
           : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  std::unique_ptr<heif_decoding_options, OptionsDeleter> decoding(heif_decoding_options_alloc());
  if (!decoding) return fail("Not enough memory for the image");
  decoding->ignore_transformations = 0;
  heif_image* decodedImage = nullptr;
  if (Failed(heif_decode_image(handle, &decodedImage, heif_colorspace_RGB, chroma, decoding.get()),
             "The HEIF picture cannot be decoded", &why))
    return fail(why);
  std::unique_ptr<heif_image, ImageDeleter> decoded(decodedImage);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
  // The size is taken from the decoded image, not the handle, so that the allocation and the loops
  // match the plane actually read.
  const int outWidth = heif_image_get_width(decoded.get(), heif_channel_interleaved);
  const int outHeight = heif_image_get_height(decoded.get(), heif_channel_interleaved);
  if (!plane || outWidth <= 0 || outHeight <= 0) return fail("The HEIF picture cannot be decoded");
  const int bits = heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved);
  // The range keeps max above 255 and each sample within its two bytes; 10 bits give a max of
  // 1023.
  if (deep && (bits <= 8 || bits > 16)) return fail("The HEIF picture's bit depth is not supported");
  const unsigned max = deep ? (1u << bits) - 1 : 255;
  const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle);
  auto image = std::make_unique<RasterImage>();
  uint8_t* out = image->Allocate(outWidth, outHeight, 3, 24);
  if (!out) return fail("Not enough memory for the image");
  // The background holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives
  // 255, 128, 0.
  const unsigned bg[3] = {options.m_crBackground >> 16 & 0xFF, options.m_crBackground >> 8 & 0xFF,
                          options.m_crBackground & 0xFF};
  const int samples = alpha ? 4 : 3;
  for (int y = 0; y < outHeight; ++y) {
    // Source rows may be padded, hence the stride, while out runs on through packed rows. The
    // product is made in ptrdiff_t because a wide, deep picture can pass the range of int.
    const uint8_t* row = plane + ptrdiff_t{stride} * y;
    for (int x = 0; x < outWidth; ++x, out += 3) {
      unsigned s[4];
      for (int c = 0; c < samples; ++c) {
        const int at = x * samples + c;
        // For 10 bits, the bytes 0x00 0x02 join to 512, and (512 * 255 + 511) / 1023 gives 128.
        // Alpha is reduced the same way, so full alpha becomes exactly 255.
        s[c] = deep ? ToByte(unsigned(row[2 * at]) | unsigned(row[2 * at + 1]) << 8, max) : row[at];
      }
      const unsigned a = alpha ? s[3] : 255;
      for (int c = 0; c < 3; ++c) {
        // Opaque pixels are copied unchanged. Premultiplied colour already carries its alpha, so
        // only the background's share is added: sample 100 at alpha 128 over 255 gives 100 + 127 =
        // 227. The clamp catches sums above 255, which would wrap in a byte.
        if (a == 255)
          out[c] = static_cast<uint8_t>(s[c]);
        else if (premultiplied)
          out[c] = static_cast<uint8_t>(std::min(255u, s[c] + (bg[c] * (255 - a) + 127) / 255));
        else
          out[c] = Over(s[c], a, bg[c]);
      }
    }
  }
  const heif_color_profile_type profile = heif_image_handle_get_color_profile_type(handle);
  // Only these two types hold raw ICC bytes. A profile that is empty, above 16 MiB or unreadable
  // is left out, and the picture is still returned.
  if (profile == heif_color_profile_type_prof || profile == heif_color_profile_type_rICC) {
    const size_t length = heif_image_handle_get_raw_color_profile_size(handle);
    if (length > 0 && length <= (16u << 20)) {
      image->m_strIccProfile.resize(length);
      if (heif_image_handle_get_raw_color_profile(handle, image->m_strIccProfile.data()).code !=
          heif_error_Ok)
        image->m_strIccProfile.clear();
    }
  }
  return image;
}

namespace {

bool SizeOf(const Opened& opened, ImageSize* shown, std::string* error) {
  // libheif gives the size after the file's turns.
  const int width = heif_image_handle_get_width(opened.m_handle.get());
  const int height = heif_image_handle_get_height(opened.m_handle.get());
  if (width <= 0 || height <= 0) {
    if (error) *error = "The HEIF file has no picture size";
    return false;
  }
  *shown = {width, height};
  return true;
}

}  // namespace

bool ReadHeifSize(const uint8_t* data, size_t size, ImageSize* shown, std::string* error) {
  Opened opened;
  std::string why;
  if (!Open(data, size, &opened, &why)) {
    if (error) *error = why;
    return false;
  }
  return SizeOf(opened, shown, error);
}

}  // namespace fw
