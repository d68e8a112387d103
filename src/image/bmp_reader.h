#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "image/raster_image.h"

namespace fw {

// Decodes Windows bitmaps: 12- and 40-byte headers; 1, 4, 8 and 24 bits uncompressed, RLE8 and RLE4; 16 and
// 32 bits uncompressed or with bit-field masks, decoded to 24-bit colour. Indexed files give a 1-channel
// image of palette indices and keep their palette beside it (see Palette).
//
// A damaged pixel area still gives an image (undecodable rows keep the previous row's pixels; m_nStatus
// says what happened); only a bad header gives null, with the reason in *error (when given) and its
// cause in Reason().
class BmpReader {
 public:
  // m_nStatus values.
  enum Status {
    kStatusFine = 0,
    kStatusEndOfBitmap = 1,
    kStatusStreamFailed = 4,
    kStatusEndOfFile = 16,
    kStatusBadCompression = 64,
    kStatusDelta = 128,
  };
  // Why a read gave null: one value per cause, some of which share their words.
  enum class Reason {
    kNone,
    kCannotOpen,      // the file did not open (the words are the system's)
    kFileHeader,      // fewer than 14 bytes
    kBadHeader,       // not "BM", or a header size other than 12 or 40
    kCoreHeader,      // the 12-byte header is cut short
    kInfoHeader,      // the 40-byte header is cut short
    kColourTable,     // the colour table (or the bit-field masks) is cut short
    kUnsupported,     // a bit count or bit count / compression pair with no decoder
    kImpossibleSize,  // negative width, 2^31 bytes or more, or far more pixels than the file holds
  };

  BmpReader();
  ~BmpReader();
  BmpReader(const BmpReader&) = delete;
  BmpReader& operator=(const BmpReader&) = delete;

  // The image, owned by the caller, or null with the reason. Each call releases the previous stream and
  // palette first; the stream stays open until the next read or the reader's destruction, and a file
  // that did not open leaves none.
  std::unique_ptr<RasterImage> Read(const std::string& path, std::string* error = nullptr);
  // The same decode from bytes in memory; the bytes must outlive the call only.
  std::unique_ptr<RasterImage> ReadMemory(const uint8_t* data, size_t size, std::string* error = nullptr);

  // The last file's colour table as R, G, B triplets: 2, 16 or 256 entries for 1-, 4- and 8-bit files,
  // whatever the header's colours-used field says; null for other depths.
  const uint8_t* Palette() const { return m_pPalette.get(); }
  int PaletteEntries() const { return m_nPaletteEntries; }
  // The cause of the last read's failure, kNone after one that gave an image.
  Reason LastReason() const { return m_reason; }

  int m_nStatus = 0;
  int m_nCompression = 0;
  int m_nBitCount = 0;
  std::unique_ptr<std::istream> m_pStream;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::unique_ptr<uint8_t[]> m_pPalette;

 private:
  std::unique_ptr<RasterImage> Decode(std::istream& in);
  // Decode, with the reason of a failure in words.
  std::unique_ptr<RasterImage> Decode(std::istream& in, std::string* error);
  void Reset();

  int m_nPaletteEntries = 0;
  Reason m_reason = Reason::kNone;
};

}  // namespace fw
