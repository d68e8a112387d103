#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "image/memory_budget.h"

namespace fw {

// What a JPEG file's header says.
struct JpegHeader {
  int m_nWidth = 0;  // as stored, before the orientation is applied
  int m_nHeight = 0;
  int m_nChannels = 0;  // what a decode delivers: 1 for grey, 3 (R, G, B) for every colour file
  int m_nOrientation = 1;
  // What libjpeg itself allocates to decode the file at full scale: the whole-image coefficient
  // buffer of a progressive or multi-scan file (2 bytes per coefficient) and its row buffers.
  int64_t m_nCodecBytes = 0;
  bool m_bMultiScan = false;
  std::string m_strIccProfile;  // the ICC profile of the APP2 markers, empty for none
};

// Takes decoded scan lines as libjpeg delivers them, top row first.
class JpegRowSink {
 public:
  virtual ~JpegRowSink() = default;
  // Before decoding: 1, 2, 4 or 8, the reduction at which libjpeg is to decode.
  virtual int ChooseScale(const JpegHeader& header) { return 1; }
  // The decoded size (still as stored) and channels; false stops the decode with *error as its message.
  virtual bool Begin(int width, int height, int channels, std::string* error) = 0;
  // Row y of width x channels bytes, valid for the call only.
  virtual void Row(int y, const uint8_t* row) = 0;
  // What Begin and the rows will allocate for a decode of that size, counted against the budget.
  virtual int64_t BytesNeeded(int width, int height, int channels) const { return 0; }
};

// The libjpeg decode behind JpegReader and the thumbnail reader: libjpeg's defaults (integer DCT, no
// smoothing), grey files as one channel, CMYK and YCCK files turned into R, G, B (files with an Adobe
// marker store their ink inverted), and the EXIF orientation read from the APP1 marker. A library error
// gives false and its message in *error (when given); recoverable damage (a file cut short) only warns.
//
// One decoder serves one thread; each call makes the library object anew.
class JpegDecoder {
 public:
  // Progressive files with more scans than this are refused: each scan costs a pass over the whole
  // image, so a small hostile file could otherwise keep the decoder busy for minutes.
  static constexpr int kMaxScans = 1000;
  // And the scans together may decode at most this many 8 x 8 blocks (a fraction of a second), so a
  // large picture gets fewer scans: a real progressive file has about ten, most over one component.
  static constexpr int64_t kMaxScanBlocks = int64_t{1} << 27;

  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Images whose decoded pixels would take more bytes than this are refused before decoding, and the
  // library's working memory is held to a few times the same; the default is the 2^31 limit of every
  // image.
  void SetMaxImageBytes(int64_t bytes) { m_nMaxImageBytes = bytes; }
  // What one decode may allocate, the codec's memory and the sink's together (kDecodeMemoryBudget by
  // default); a file that needs more is refused before its pixels are decoded, and OverBudget() says so.
  void SetMemoryBudget(int64_t bytes) { m_nMemoryBudget = bytes; }
  // The last call refused the file for the memory or the time it would take.
  bool OverBudget() const { return m_bOverBudget; }

  // The header alone; no pixel is decoded. A file that a decode at full scale would refuse before its
  // first pixel (an unknown colour space, too many bytes) is refused here too.
  bool ReadHeader(FILE* file, JpegHeader* header, std::string* error = nullptr);
  bool Decode(FILE* file, JpegRowSink& sink, std::string* error = nullptr);

  // The library's warnings during the last call: a file cut short decodes, with at least one.
  long WarningCount() const { return m_nWarnings; }
  // Empty, or libjpeg's words for the first damage the last decode met (part of the picture lost).
  const std::string& DamageText() const { return m_strDamage; }

 private:
  // libjpeg's state lives in the .cpp file, made anew for each call.
  bool Run(FILE* file, JpegHeader* header, JpegRowSink* sink, std::string* error);

  int64_t m_nMaxImageBytes;
  int64_t m_nMemoryBudget;
  bool m_bOverBudget = false;
  long m_nWarnings = 0;
  std::string m_strDamage;
};

}  // namespace fw
