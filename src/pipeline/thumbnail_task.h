#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/file_stamp.h"
#include "document/picture_record.h"
#include "html/save_page.h"
#include "image/image_file.h"
#include "image/raster_image.h"
#include "pipeline/modern_outputs.h"

namespace fw {

class BuildOutputs;
class CFolioweaveDoc;
class SourceFiles;

// The work on one image: decode, picture page, scale, write.
struct ThumbnailTask {
  std::string m_strSourcePath;
  std::string m_strThumbPath;
  std::string m_strCaption;
  ImageFormat m_sourceFormat = ImageFormat::kJpeg;  // by the source's first bytes
  // false: the existing thumbnail is kept and read back for its size; one that is not whole is made
  // again all the same.
  bool m_bWrite = true;
  // With m_bWrite false: remade all the same when the source is newer than it or its size is not
  // what the settings give.
  bool m_bRemakeIfChanged = false;
  bool m_bRefused = false;  // the thumbnail's path is one of the gallery's images: neither written nor read
  // With m_bWrite false: the file there is not the gallery's, so it is never made again, only kept
  // when it reads back whole.
  bool m_bForeign = false;
  PictureRecord m_record;  // names and group filled in, sizes -1
  // The gallery's pictures, which no output may replace; null: not checked.
  const SourceFiles* m_pSources = nullptr;
  // Asked before an output replaces a file the gallery did not write, and whose notes of earlier
  // builds spare reading an image file that is still as noted; null: neither.
  BuildOutputs* m_pOutputs = nullptr;
  // The source's file as the build found it before anything read it, noted for the next build.
  bool m_bSourceStamped = false;
  FileStamp m_sourceStamp;
  FileIdentity m_sourceIdentity;
  // The picture's size from an earlier build's note that still holds (the file is the one noted),
  // in place of reading its header; m_sourceFormat is then the noted one.
  bool m_bPictureKnown = false;
  int m_nKnownCx = -1;
  int m_nKnownCy = -1;
};

struct ThumbnailResult {
  PictureRecord m_record;
  bool m_bDecoded = false;  // false: the source could not be decoded, nothing was written
  ImageError m_thumbError;  // the thumbnail could not be written
  bool m_bKept = false;     // the existing thumbnail was kept
  bool m_bLeft = false;     // it would have been made again, but the file there is not the gallery's
  bool m_bWritten = false;  // the thumbnail file was written
  // The modern style's files beside the thumbnail that could not be written, with the reason.
  std::vector<std::pair<std::string, std::string>> m_outputErrors;
  std::vector<std::string> m_writtenOutputs;  // and those that were
  std::vector<std::string> m_leftOutputs;     // not written: a file the gallery did not write is there
  ImageError m_sourceError;                   // why the source could not be decoded
  std::string m_strDamage;  // empty, or the damage the decode met (the thumbnail was made all the same)
};

// A file's bytes, encoded off the build thread, or why they could not be.
struct EncodedFile {
  bool m_bEncoded = false;
  std::string m_strBytes;
  ImageError m_error;
};

// What converting one image reads before anything is written. ReadSource makes it on any thread: it
// reads the source, the existing thumbnail and the document's settings, and changes nothing.
struct SourceRead {
  // The task's decisions it was read for (m_bWrite, m_bRemakeIfChanged, m_bRefused, m_bForeign).
  bool m_bWrite = true;
  bool m_bRemakeIfChanged = false;
  bool m_bRefused = false;
  bool m_bForeign = false;
  bool m_bRead = false;     // false: nothing has been read yet
  bool m_bDecoded = false;  // false: the source could not be read
  ImageError m_error;       // why not
  std::string m_strDamage;  // the source decoded only in part
  int m_nPictureCx = -1;
  int m_nPictureCy = -1;
  bool m_bKept = false;  // the existing thumbnail, m_nKeptCx x m_nKeptCy, stays as it is
  bool m_bLeft = false;  // see ThumbnailResult::m_bLeft
  int m_nKeptCx = -1;
  int m_nKeptCy = -1;
  std::unique_ptr<RasterImage> m_pThumbnail;  // the new thumbnail; null when none is to be made
  // The new thumbnail's file, encoded where it was read so that the build thread only writes it.
  bool m_bThumbEncoded = false;
  std::string m_strThumbBytes;
  ImageError m_thumbEncodeError;
  // The outputs' files, one per output; an output's picture is let go once it is encoded.
  std::vector<EncodedFile> m_encodedOutputs;
  // The modern style's files beside the thumbnail, from the same decode; those with no image stay
  // as they are.
  std::vector<ModernOutput> m_outputs;

  bool IsFor(const ThumbnailTask& task) const {
    return m_bRead && m_bWrite == task.m_bWrite && m_bRemakeIfChanged == task.m_bRemakeIfChanged &&
           m_bRefused == task.m_bRefused && m_bForeign == task.m_bForeign;
  }
};

// A thumbnail to be written is decoded and resampled in one pass (in fast mode at a reduced scale). A
// thumbnail that is kept, or refused, needs only the picture's size: a JPEG source is read up to its
// first scan and no further, so a source whose header reads but whose pixels are damaged counts as
// read (a BMP source is read whole, its checks being all through the file).
//
// What is to be written is encoded here too, off the build thread, and an output's picture is let go
// once encoded.
//
// In the modern style the one decode is resampled to the largest of the thumbnail and its outputs
// (modern_outputs.h), and each of them is resampled from that. Kept outputs are checked by their
// headers; with the thumbnail kept, only missing (or, when asked, stale) outputs are made.
SourceRead ReadSource(const ThumbnailTask& task, const CFolioweaveDoc& doc, bool bFast);

// The read of a kept thumbnail made from the notes alone (no file read, a look at the outputs beside
// it only), when every one holds and nothing is to be made; false otherwise. thumb: what a look at
// the thumbnail's path found.
bool ReadFromNotes(const ThumbnailTask& task, const PathFacts& thumb, const CFolioweaveDoc& doc, SourceRead* read);

// The rest on the build thread: the picture page (through save, when the layout needs one) and the
// thumbnail file. A read made for other decisions than the task's is made again first.
ThumbnailResult WriteThumbnail(const ThumbnailTask& task, SourceRead read, const CFolioweaveDoc& doc,
                               const SavePageFn& save, bool bFast);

// What reading the source to its thumbnail, and to the outputs beside it, would allocate, from its
// header alone (see ThumbnailReader::EstimateMemory).
int64_t EstimateSourceMemory(const std::string& sourcePath, const CFolioweaveDoc& doc);

// The files beside a thumbnail of the given size: the modern style's, and the picture's JPEG copy
// where the pages show the picture and browsers cannot (TIFF, HEIC).
std::vector<ModernOutput> PlanThumbnailOutputs(const ThumbnailTask& task, const CFolioweaveDoc& doc,
                                              ImageSize thumb, ImageSize picture);

// m_nThumbFormat 1 is JPEG, anything else BMP.
ImageFormat ThumbnailFormatOf(const CFolioweaveDoc& doc);

// The thumbnail's size for a W x H picture, computed in unsigned 32-bit arithmetic; the side that
// follows the picture's shape is held to 1 to its setting's largest value. With m_bFitInBox the
// picture is scaled, up or down, until it fits inside m_nThumbWidth x m_nThumbHeight with one side
// meeting the box, whatever m_bUseWidth and m_bUseHeight say.
ImageSize ComputeThumbnailSize(int width, int height, const CFolioweaveDoc& doc);

}  // namespace fw
