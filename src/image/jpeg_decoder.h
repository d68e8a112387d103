#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace fw {

// What a JPEG file's header says.
struct JpegHeader {
  int m_nWidth = 0;  // as stored, before the orientation is applied
  int m_nHeight = 0;
  int m_nChannels = 0;  // what a decode delivers: 1 for grey, 3 (R, G, B) for every colour file
  int m_nOrientation = 1;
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
};

// The libjpeg decode behind JpegReader and the thumbnail reader: libjpeg's defaults (integer DCT, no
// smoothing), grey files as one channel, CMYK and YCCK files turned into R, G, B (files with an Adobe
// marker store their ink inverted), and the EXIF orientation read from the APP1 marker. A library error
// gives false and its message in LastError; recoverable damage (a file cut short) only warns.
//
// One decoder serves one thread; each call makes the library object anew.
class JpegDecoder {
 public:
  // Progressive files with more scans than this are refused: each scan costs a pass over the whole
  // image, so a small hostile file could otherwise keep the decoder busy for minutes.
  static constexpr int kMaxScans = 1000;

  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Images whose decoded pixels would take more bytes than this are refused before decoding, and the
  // library's working memory is held to a few times the same; the default is the 2^31 limit of every
  // image.
  void SetMaxImageBytes(int64_t bytes) { m_nMaxImageBytes = bytes; }

  // The header alone; no pixel is decoded. A file that a decode at full scale would refuse before its
  // first pixel (an unknown colour space, too many bytes) is refused here too.
  bool ReadHeader(FILE* file, JpegHeader* header);
  bool Decode(FILE* file, JpegRowSink& sink);

  const std::string& LastError() const { return m_strLastError; }
  // The library's warnings during the last call: a file cut short decodes, with at least one.
  long WarningCount() const { return m_nWarnings; }

 private:
  // libjpeg's state lives in the .cpp file, made anew for each call.
  bool Run(FILE* file, JpegHeader* header, JpegRowSink* sink);

  int64_t m_nMaxImageBytes;
  long m_nWarnings = 0;
  std::string m_strLastError;
};

}  // namespace fw
