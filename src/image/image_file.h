#pragma once

#include <memory>
#include <string>

#include "image/image_format.h"
#include "image/memory_budget.h"
#include "image/picture_codec.h"
#include "image/raster_image.h"

namespace fw {

// The one face the rest of the program sees of the image files: read a picture, write a thumbnail,
// one error form. The codecs (BmpReader, BmpWriter, JpegReader, JpegWriter and the readers of
// picture_formats.h) stay behind it.

// True for the formats most browsers cannot show (TIFF, HEIF's HEIC), whose picture page links a
// JPEG copy.
bool NeedsWebCopy(ImageFormat format);

enum ImageErrorCode {
  kImageOk = 0,
  kImageCannotOpen = 1,   // the file cannot be opened or created
  kImageUndecodable = 2,  // not an image of its format, damaged, too large or out of memory
  kImageCannotWrite = 3,  // the file was opened but not written in full
  kImageUnsupported = 4,  // an image the writer cannot encode
  kImageOverBudget = 5,   // refused: decoding it would take more memory or time than one photo may
};

// A code and, for a failure, the reason in words (the codec's own where it gave one).
struct ImageError {
  int m_nCode = kImageOk;
  std::string m_strText;

  bool IsOk() const { return m_nCode == kImageOk; }
};

// The generic text of a code, for a failure whose codec gave no words.
const char* ImageErrorText(int code);

// A failure of the code with the codec's words, or the generic text when it gave none.
ImageError MakeImageError(int code, std::string text);

// Decodes an image file as its format says: R, G, B, or 1 channel for grey JPEGs and indexed BMPs
// (palette indices), as the codecs deliver; the newer formats always give R, G, B, their alpha over
// the options' background. Null on failure, with *error set when given.
std::unique_ptr<RasterImage> ReadImageFile(const std::string& path, ImageFormat format,
                                           ImageError* error = nullptr, const DecodeOptions& options = {});
inline std::unique_ptr<RasterImage> ReadImageFile(const std::string& path, ImageError* error = nullptr) {
  return ReadImageFile(path, ImageFormatOf(path), error);
}

// As ReadImageFile, but in 24-bit colour as thumbnails are made from: indexed BMPs through their
// palette, grey JPEGs with the grey level in all three channels.
// With damage given, it is set to what damage the decode met (a file cut short, damaged data: the rest
// of the picture filled in), or emptied.
std::unique_ptr<RasterImage> ReadColourImageFile(const std::string& path, ImageFormat format,
                                                 ImageError* error = nullptr,
                                                 const DecodeOptions& options = {},
                                                 std::string* damage = nullptr);

// The picture's size as shown, from the header alone, for the newer formats (the JPEG and BMP headers
// are read by the thumbnail reader).
ImageError ReadPictureFileSize(const std::string& path, ImageSize* size);

// Reads a thumbnail that an earlier build wrote, only when the file is whole: a file cut short (by a
// build that was killed, or a full disk) gives null, so that it is made again.
// A decode that would need more than memoryBudget gives null as well.
std::unique_ptr<RasterImage> ReadWholeImageFile(const std::string& path, ImageFormat format,
                                                int64_t memoryBudget = kDecodeMemoryBudget);

// Writes a 24-bit colour image as a thumbnail file: JPEG at the quality (0 to 100) or an
// uncompressed BMP. A JPEG carries the image's ICC profile when it is one for R, G, B data. The file
// is replaced in one step: a failure leaves what was there before. With a root (the build's thumbnail
// folder), nothing below it is written through a link.
ImageError WriteThumbnailFile(const RasterImage& image, const std::string& path, ImageFormat format,
                              int jpegQuality, const std::string& root = "");

// The two halves of WriteThumbnailFile, so that the encoding can run on another thread than the
// write: the file's bytes, and their write in one step (below root as above).
ImageError EncodeThumbnail(const RasterImage& image, ImageFormat format, int jpegQuality, std::string* bytes);
ImageError WriteEncodedFile(const std::string& bytes, const std::string& path, const std::string& root = "");

}  // namespace fw
