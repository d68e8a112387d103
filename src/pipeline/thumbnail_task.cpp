#include "pipeline/thumbnail_task.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/file_system.h"
#include "base/paths.h"
#include "document/folioweave_doc.h"
#include "document/setting_rules.h"
#include "html/picture_page_writer.h"
#include "image/colour_profile.h"
#include "image/image_file.h"
#include "image/raster_image.h"
#include "image/thumbnail_reader.h"
#include "pipeline/build_outputs.h"
#include "pipeline/source_files.h"

namespace fw {

namespace {

ThumbnailReader::Sizer SizerFor(const CFolioweaveDoc& doc) {
  return [&doc](ImageSize picture) {
    const ImageSize size = ComputeThumbnailSize(picture.m_nWidth, picture.m_nHeight, doc);
    return ImageSize{size.m_nWidth, size.m_nHeight};
  };
}

// Most browsers show no TIFF or HEIC, so where the pages show the picture itself (the classic style,
// or the modern one without web pictures) they show a full-size JPEG copy beside the thumbnail,
// named as the modern style names its web pictures.
bool NeedsPictureCopy(const CFolioweaveDoc& doc, ImageFormat source) {
  return NeedsWebCopy(source) && (doc.m_nPageStyle != 1 || doc.m_nWebSize <= 0);
}

std::string PictureCopyPath(const CFolioweaveDoc& doc, const std::string& thumbPath, ImageSize picture) {
  const PathParts parts = SplitPath(thumbPath);
  return parts.m_strDrive + parts.m_strDir + parts.m_strBase + "_w" + std::to_string(picture.m_nWidth) +
         ".jpg";
}

// The modern style's outputs and the picture's JPEG copy, beside a thumbnail of the given size.
std::vector<ModernOutput> PlanOutputs(const ThumbnailTask& task, const CFolioweaveDoc& doc, ImageSize thumb,
                                      ImageSize picture) {
  std::vector<ModernOutput> outputs = PlanModernOutputs(doc, task.m_strThumbPath, thumb, picture);
  if (NeedsPictureCopy(doc, task.m_sourceFormat) && picture.m_nWidth > 0 && picture.m_nHeight > 0) {
    outputs.push_back({PictureCopyPath(doc, task.m_strThumbPath, picture), ImageFormat::kJpeg,
                       doc.m_nWebQuality, picture.m_nWidth, picture.m_nHeight, nullptr});
  }
  return outputs;
}

// Decodes the source to its thumbnail, and to the outputs beside it (the modern style's, a picture's
// JPEG copy). With
// bThumbnail false (a kept thumbnail) only the outputs that are not current are made.
void ReadPixels(const ThumbnailTask& task, const CFolioweaveDoc& doc, bool bFast, SourceRead& read,
                bool bThumbnail = true) {
  ThumbnailReader reader;
  // A transparent picture shows the page's colour through it, as it would on the page.
  DecodeOptions options;
  options.m_crBackground = doc.m_crBackground;
  reader.SetDecodeOptions(options);
  ImageSize thumb;
  std::vector<ModernOutput> outputs;
  const bool bOutputs = doc.m_nPageStyle == 1 || NeedsPictureCopy(doc, task.m_sourceFormat);
  ThumbnailReader::Sizer sizer = SizerFor(doc);
  if (bOutputs) {
    sizer = [&](ImageSize picture) {
      const ImageSize size = ComputeThumbnailSize(picture.m_nWidth, picture.m_nHeight, doc);
      thumb =
          bThumbnail ? ImageSize{size.m_nWidth, size.m_nHeight} : ImageSize{read.m_nKeptCx, read.m_nKeptCy};
      outputs = PlanOutputs(task, doc, thumb, picture);
      return LargestOutput(thumb, outputs);
    };
  }
  ThumbnailReader::Result pixels = reader.Read(task.m_strSourcePath, task.m_sourceFormat, sizer, bFast);
  read.m_bDecoded = pixels.m_error.IsOk();
  read.m_error = pixels.m_error;
  read.m_strDamage = pixels.m_strDamage;
  if (!read.m_bDecoded) return;
  read.m_nPictureCx = pixels.m_picture.m_nWidth;
  read.m_nPictureCy = pixels.m_picture.m_nHeight;
  if (!bOutputs) {
    read.m_pThumbnail = std::move(pixels.m_pThumbnail);
    // Converted here, on the thread that made the thumbnail, so the build thread only writes it.
    if (doc.m_bConvertToSrgb && read.m_pThumbnail) ConvertToSrgb(*read.m_pThumbnail);
    return;
  }
  std::unique_ptr<RasterImage> largest = std::move(pixels.m_pThumbnail);
  if (!largest) return;
  // Every output is made, so that each is resampled from the same ones whatever is kept; those
  // kept as they are are then let go unwritten.
  std::vector<std::unique_ptr<RasterImage>*> images;
  std::vector<ImageSize> sizes;
  for (ModernOutput& output : outputs) {
    images.push_back(&output.m_pImage);
    sizes.push_back({output.m_nCx, output.m_nCy});
  }
  std::unique_ptr<RasterImage> thumbnail;
  images.push_back(&thumbnail);
  sizes.push_back(thumb);
  MakeFromOneDecode(std::move(largest), sizes, images);
  for (ModernOutput& output : outputs) {
    if (!bThumbnail && IsCurrentOutput(output, task.m_strSourcePath, task.m_bRemakeIfChanged))
      output.m_pImage.reset();
  }
  if (bThumbnail) read.m_pThumbnail = std::move(thumbnail);
  if (doc.m_bConvertToSrgb) {
    if (read.m_pThumbnail) ConvertToSrgb(*read.m_pThumbnail);
    for (ModernOutput& output : outputs)
      if (output.m_pImage) ConvertToSrgb(*output.m_pImage);
  }
  read.m_outputs = std::move(outputs);
}

// The output is as an earlier build noted it: there, of its planned size, and, when asked, not older
// than the source. Known: *current tells; else only reading the file tells.
bool KnownOutputCurrent(const ThumbnailTask& task, const ModernOutput& output, bool* current) {
  int cx = 0, cy = 0;
  FileStamp stamp;
  if (!task.m_pOutputs || !task.m_bSourceStamped || !task.m_pOutputs->KnownImage(output.m_strPath, &cx, &cy, &stamp))
    return false;
  *current = cx == output.m_nCx && cy == output.m_nCy &&
             (!task.m_bRemakeIfChanged || task.m_sourceStamp.m_nModifiedNs <= stamp.m_nModifiedNs);
  return true;
}

// With the thumbnail kept: whether every modern output beside it is current too. With bNotesOnly, an
// output whose note does not hold counts as not current.
bool OutputsCurrent(const ThumbnailTask& task, const CFolioweaveDoc& doc, const SourceRead& read,
                    bool bNotesOnly = false) {
  const std::vector<ModernOutput> outputs =
      PlanOutputs(task, doc, {read.m_nKeptCx, read.m_nKeptCy}, {read.m_nPictureCx, read.m_nPictureCy});
  for (const ModernOutput& output : outputs) {
    bool current = false;
    if (KnownOutputCurrent(task, output, &current)) {
      if (!current) return false;
    } else if (bNotesOnly || !IsCurrentOutput(output, task.m_strSourcePath, task.m_bRemakeIfChanged)) {
      return false;
    }
  }
  return true;
}

// The picture's size alone.
bool ReadPictureSize(const ThumbnailTask& task, SourceRead& read) {
  if (task.m_bPictureKnown) {
    read.m_bDecoded = true;
    read.m_nPictureCx = task.m_nKnownCx;
    read.m_nPictureCy = task.m_nKnownCy;
    return true;
  }
  ThumbnailReader reader;
  ImageSize picture;
  if (task.m_sourceFormat == ImageFormat::kBmp) {
    ThumbnailReader::Result whole = reader.Read(
        task.m_strSourcePath, task.m_sourceFormat, [](ImageSize) { return ImageSize{}; }, false);
    read.m_error = whole.m_error;
    if (!whole.m_error.IsOk()) return false;
    picture = whole.m_picture;
  } else if (!(read.m_error = reader.ReadSize(task.m_strSourcePath, task.m_sourceFormat, &picture)).IsOk()) {
    return false;
  }
  read.m_bDecoded = true;
  read.m_nPictureCx = picture.m_nWidth;
  read.m_nPictureCy = picture.m_nHeight;
  return true;
}

// The side that follows the picture's shape: at least 1 (a very wide or tall picture would get 0, which
// no image can have) and at most what that side may be set to, so that a picture of 1 x 170000 pixels
// made 64 wide does not become a thumbnail of 2 GB.
int DerivedSide(uint32_t value, const char* rule) {
  const long long most = FindSettingRule(rule)->m_nMax;
  return static_cast<int>(value == 0 ? 1 : std::min<long long>(value, most));
}

// A side of the box, within its setting's range.
int BoxSide(int value, const char* rule) {
  const SettingRule* found = FindSettingRule(rule);
  return static_cast<int>(std::clamp<long long>(value, found->m_nMin, found->m_nMax));
}

}  // namespace

int64_t EstimateSourceMemory(const std::string& sourcePath, const CFolioweaveDoc& doc) {
  // As ReadPixels reads it: to the largest of the thumbnail and the outputs beside it, each of which
  // is then held with, at most, as many bytes again for its file. Only the sizes matter here, so the
  // outputs are planned beside a stand-in thumbnail name.
  ThumbnailTask task;
  task.m_strSourcePath = sourcePath;
  task.m_strThumbPath = doc.m_strThumbDir + "estimate_th.jpg";
  task.m_sourceFormat = ImageFormatOf(sourcePath);
  int64_t outputs = 0;
  const ThumbnailReader::Sizer sizer = [&](ImageSize picture) {
    const ImageSize thumb = ComputeThumbnailSize(picture.m_nWidth, picture.m_nHeight, doc);
    const std::vector<ModernOutput> planned = PlanOutputs(task, doc, thumb, picture);
    outputs = 0;
    for (const ModernOutput& output : planned) outputs += int64_t{output.m_nCx} * output.m_nCy * 3 * 2;
    return LargestOutput(thumb, planned);
  };
  const int64_t read = ThumbnailReader().EstimateMemory(sourcePath, task.m_sourceFormat, sizer);
  return read + outputs;
}

std::vector<ModernOutput> PlanThumbnailOutputs(const ThumbnailTask& task, const CFolioweaveDoc& doc,
                                              ImageSize thumb, ImageSize picture) {
  return PlanOutputs(task, doc, thumb, picture);
}

ImageFormat ThumbnailFormatOf(const CFolioweaveDoc& doc) {
  return doc.m_nThumbFormat == 1 ? ImageFormat::kJpeg : ImageFormat::kBmp;
}

ImageSize ComputeThumbnailSize(int width, int height, const CFolioweaveDoc& doc) {
  uint32_t w = static_cast<uint32_t>(width);
  uint32_t h = static_cast<uint32_t>(height);
  uint32_t tw = static_cast<uint32_t>(doc.m_nThumbWidth);
  uint32_t th = static_cast<uint32_t>(doc.m_nThumbHeight);
  if (w == 0 || h == 0) return {width, height};
  if (doc.m_bFitInBox) {
    // The side that meets the box first is the box's; the other follows the shape, so it is never
    // larger than the box. In 64 bits, since a sliver's side times the box's may pass 32; a box
    // from a hand-written file is held to the sides' ranges first.
    const uint64_t bw = static_cast<uint64_t>(BoxSide(doc.m_nThumbWidth, "m_nThumbWidth"));
    const uint64_t bh = static_cast<uint64_t>(BoxSide(doc.m_nThumbHeight, "m_nThumbHeight"));
    if (w * bh <= h * bw)
      return {DerivedSide(static_cast<uint32_t>(w * bh / h), "m_nThumbWidth"), static_cast<int>(bh)};
    return {static_cast<int>(bw), DerivedSide(static_cast<uint32_t>(h * bw / w), "m_nThumbHeight")};
  }
  if (doc.m_bUseWidth && doc.m_bUseHeight) return {static_cast<int>(tw), static_cast<int>(th)};
  if (doc.m_bUseWidth) return {static_cast<int>(tw), DerivedSide(h * tw / w, "m_nThumbHeight")};
  if (doc.m_bUseHeight) return {DerivedSide(w * th / h, "m_nThumbWidth"), static_cast<int>(th)};
  return {width, height};
}

namespace {

// The new thumbnail and outputs as their files' bytes.
void EncodeMade(SourceRead& read, const CFolioweaveDoc& doc) {
  if (read.m_pThumbnail) {
    read.m_thumbEncodeError = EncodeThumbnail(*read.m_pThumbnail, ThumbnailFormatOf(doc), doc.m_nJpegQuality,
                                              &read.m_strThumbBytes);
    read.m_bThumbEncoded = true;
  }
  read.m_encodedOutputs.resize(read.m_outputs.size());
  for (std::size_t i = 0; i < read.m_outputs.size(); ++i) {
    ModernOutput& output = read.m_outputs[i];
    if (!output.m_pImage) continue;
    EncodedFile& file = read.m_encodedOutputs[i];
    file.m_error = EncodeThumbnail(*output.m_pImage, output.m_format, output.m_nQuality, &file.m_strBytes);
    file.m_bEncoded = true;
    output.m_pImage.reset();
  }
}

// The size of the existing thumbnail, when it is whole. A file just as an earlier build wrote it (its
// record's size and time) is whole, so its header is enough; any other is decoded to the end, so that
// one cut short by a killed build or a full disk is made again.
// One that an earlier build noted, and that is still the file it noted, is not read at all.
bool KeptThumbnailSize(const ThumbnailTask& task, const CFolioweaveDoc& doc, ImageSize* size) {
  const ImageFormat format = ThumbnailFormatOf(doc);
  FileStamp stamp;
  if (task.m_pOutputs && task.m_pOutputs->KnownImage(task.m_strThumbPath, &size->m_nWidth, &size->m_nHeight, &stamp))
    return true;
  if (task.m_pOutputs && task.m_pOutputs->IsAsWritten(task.m_strThumbPath)) {
    ThumbnailReader reader;
    if (reader.ReadSize(task.m_strThumbPath, format, size).IsOk() && size->m_nWidth > 0 &&
        size->m_nHeight > 0)
      return true;
  }
  std::unique_ptr<RasterImage> whole = ReadWholeImageFile(task.m_strThumbPath, format);
  if (!whole) return false;
  *size = {whole->m_nWidth, whole->m_nHeight};
  return true;
}

SourceRead ReadUnencoded(const ThumbnailTask& task, const CFolioweaveDoc& doc, bool bFast) {
  SourceRead read;
  read.m_bWrite = task.m_bWrite;
  read.m_bRemakeIfChanged = task.m_bRemakeIfChanged;
  read.m_bRefused = task.m_bRefused;
  read.m_bForeign = task.m_bForeign;
  read.m_bRead = true;
  if (task.m_bWrite && !task.m_bRefused) {
    ReadPixels(task, doc, bFast, read);
    return read;
  }
  if (!ReadPictureSize(task, read) || task.m_bRefused) return read;

  // The existing thumbnail is kept when it is whole and, if asked, still what the settings make;
  // otherwise it is made again.
  ImageSize kept;
  if (KeptThumbnailSize(task, doc, &kept)) {
    const ImageSize size = ComputeThumbnailSize(read.m_nPictureCx, read.m_nPictureCy, doc);
    const bool stale = task.m_bRemakeIfChanged &&
                       (kept.m_nWidth != size.m_nWidth || kept.m_nHeight != size.m_nHeight ||
                        IsModifiedAfter(task.m_strSourcePath, task.m_strThumbPath));
    if (!task.m_bRemakeIfChanged || !stale || task.m_bForeign) {
      read.m_bKept = true;
      read.m_bLeft = task.m_bRemakeIfChanged && stale;
      read.m_nKeptCx = kept.m_nWidth;
      read.m_nKeptCy = kept.m_nHeight;
      // A missing or stale output beside a kept thumbnail needs the decode after all.
      if (!OutputsCurrent(task, doc, read)) {
        ReadPixels(task, doc, bFast, read, false);
        // The kept thumbnail stands even when the pixels beyond the header are damaged.
        read.m_bDecoded = true;
      }
      return read;
    }
  } else if (task.m_bForeign) {
    read.m_bLeft = true;  // not a whole thumbnail, and not the gallery's to make again
    return read;
  }
  ReadPixels(task, doc, bFast, read);
  return read;
}

}  // namespace

bool ReadFromNotes(const ThumbnailTask& task, const PathFacts& thumb, const CFolioweaveDoc& doc, SourceRead* out) {
  if (task.m_bWrite || task.m_bRefused || task.m_bForeign || !task.m_bPictureKnown || !task.m_bSourceStamped ||
      !task.m_pOutputs)
    return false;
  SourceRead read;
  read.m_bWrite = task.m_bWrite;
  read.m_bRemakeIfChanged = task.m_bRemakeIfChanged;
  read.m_bRead = true;
  ReadPictureSize(task, read);
  ImageSize kept;
  if (!task.m_pOutputs->KnownImage(task.m_strThumbPath, thumb, &kept.m_nWidth, &kept.m_nHeight)) return false;
  if (task.m_bRemakeIfChanged) {
    const ImageSize size = ComputeThumbnailSize(read.m_nPictureCx, read.m_nPictureCy, doc);
    if (kept.m_nWidth != size.m_nWidth || kept.m_nHeight != size.m_nHeight ||
        task.m_sourceStamp.m_nModifiedNs > thumb.m_stamp.m_nModifiedNs)
      return false;
  }
  read.m_bKept = true;
  read.m_nKeptCx = kept.m_nWidth;
  read.m_nKeptCy = kept.m_nHeight;
  if (!OutputsCurrent(task, doc, read, true)) return false;
  *out = std::move(read);
  return true;
}

SourceRead ReadSource(const ThumbnailTask& task, const CFolioweaveDoc& doc, bool bFast) {
  SourceRead read = ReadUnencoded(task, doc, bFast);
  EncodeMade(read, doc);
  return read;
}

ThumbnailResult WriteThumbnail(const ThumbnailTask& task, SourceRead read, const CFolioweaveDoc& doc,
                               const SavePageFn& save, bool bFast) {
  if (!read.IsFor(task)) read = ReadSource(task, doc, bFast);
  ThumbnailResult result;
  result.m_record = task.m_record;
  result.m_sourceError = read.m_error;
  result.m_strDamage = read.m_strDamage;
  PictureRecord& record = result.m_record;
  if (!read.m_bDecoded) return result;
  result.m_bDecoded = true;

  record.m_nPictureCx = read.m_nPictureCx;
  record.m_nPictureCy = read.m_nPictureCy;
  // The pages link the JPEG copy (written below) in place of a picture browsers do not show.
  if (NeedsPictureCopy(doc, task.m_sourceFormat))
    record.m_strPicturePath =
        PictureCopyPath(doc, task.m_strThumbPath, {read.m_nPictureCx, read.m_nPictureCy});
  if (NeedsPicturePages(doc)) WritePicturePage(doc, record, task.m_strCaption, save);

  if (task.m_bRefused) return result;
  result.m_bLeft = read.m_bLeft;
  if (read.m_bLeft && !read.m_bKept) return result;
  read.m_encodedOutputs.resize(read.m_outputs.size());
  for (std::size_t i = 0; i < read.m_outputs.size(); ++i) {
    const ModernOutput& output = read.m_outputs[i];
    const EncodedFile& file = read.m_encodedOutputs[i];
    if (!file.m_bEncoded) continue;
    if (task.m_pSources && task.m_pSources->Contains(output.m_strPath)) {
      result.m_outputErrors.emplace_back(output.m_strPath, kIsGalleryImage);
      continue;
    }
    if (task.m_pOutputs && task.m_pOutputs->IsForeign(output.m_strPath) &&
        !task.m_pOutputs->MayReplaceForeign(output.m_strPath)) {
      result.m_leftOutputs.push_back(output.m_strPath);
      continue;
    }
    const ImageError error = file.m_error.IsOk()
                                 ? WriteEncodedFile(file.m_strBytes, output.m_strPath, doc.m_strThumbDir)
                                 : file.m_error;
    if (!error.IsOk())
      result.m_outputErrors.emplace_back(output.m_strPath, error.m_strText);
    else
      result.m_writtenOutputs.push_back(output.m_strPath);
  }
  if (read.m_bKept) {
    record.m_nThumbCx = read.m_nKeptCx;
    record.m_nThumbCy = read.m_nKeptCy;
    result.m_bKept = true;
    return result;
  }
  if (!read.m_pThumbnail) return result;
  const RasterImage& image = *read.m_pThumbnail;
  record.m_nThumbCx = image.m_nWidth;
  record.m_nThumbCy = image.m_nHeight;
  result.m_thumbError = !read.m_bThumbEncoded ? EncodeThumbnail(image, ThumbnailFormatOf(doc),
                                                                doc.m_nJpegQuality, &read.m_strThumbBytes)
                                              : read.m_thumbEncodeError;
  if (result.m_thumbError.IsOk())
    result.m_thumbError = WriteEncodedFile(read.m_strThumbBytes, task.m_strThumbPath, doc.m_strThumbDir);
  result.m_bWritten = result.m_thumbError.IsOk();
  return result;
}

}  // namespace fw
