#include "image/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "base/file_system.h"

namespace fw {

namespace {

constexpr uint16_t kBitmapType = 0x4D42;  // "BM"

const char* ReasonText(BmpReader::Reason reason) {
  switch (reason) {
    case BmpReader::Reason::kFileHeader:
      return "The file is too short for a bitmap";
    case BmpReader::Reason::kBadHeader:
      return "Not a bitmap file";
    case BmpReader::Reason::kCoreHeader:
    case BmpReader::Reason::kInfoHeader:
      return "The bitmap header is cut short";
    case BmpReader::Reason::kColourTable:
      return "The bitmap colour table is cut short";
    case BmpReader::Reason::kUnsupported:
      return "The bitmap's bit count or compression is not supported";
    case BmpReader::Reason::kImpossibleSize:
      return "The bitmap's size is impossible";
    case BmpReader::Reason::kNone:
    case BmpReader::Reason::kCannotOpen:
      break;
  }
  return "";
}

constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderSize = 40;
constexpr int kBitFields = 3;

// A file can describe at most this many pixel bytes per byte of pixel data (RLE's best case is 255 pixels
// per two-byte code), plus an allowance for files that end early or skip with end-of-bitmap and delta codes
// (an all-background RLE picture of ordinary size is honest). A header asking for more cannot be, and is
// refused before anything is allocated.
constexpr int64_t kMaxExpansion = 256;
constexpr int64_t kExpansionAllowance = int64_t{8} << 20;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// An input stream over bytes in memory that, like a file, can be seeked past its end and then reads
// nothing.
class MemoryBuf : public std::streambuf {
 public:
  MemoryBuf(const uint8_t* data, size_t size) {
    char* begin = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
    setg(begin, begin, begin + size);
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type size = egptr() - eback();
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : size;
    if (off < 0 && -off > base) return pos_type(off_type(-1));
    const off_type target = std::min(base + off, size);
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
};

class MemoryStream : public std::istream {
 public:
  MemoryStream(const uint8_t* data, size_t size) : std::istream(nullptr), m_buf(data, size) { rdbuf(&m_buf); }

 private:
  MemoryBuf m_buf;
};

bool ReadBytes(std::istream& in, uint8_t* out, int64_t count) {
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
  return !in.fail();
}

// One channel of a bit-field pixel, scaled to 8 bits.
struct Field {
  uint32_t m_nMask = 0;
  int m_nShift = 0;
  uint32_t m_nMax = 0;

  explicit Field(uint32_t mask) : m_nMask(mask) {
    if (mask) {
      m_nShift = std::countr_zero(mask);
      m_nMax = mask >> m_nShift;
    }
  }
  uint8_t Get(uint32_t pixel) const {
    if (!m_nMax) return 0;
    const uint64_t v = (pixel & m_nMask) >> m_nShift;
    return static_cast<uint8_t>((v * 255 + m_nMax / 2) / m_nMax);
  }
};

// Decodes the pixel rows into an allocated image; all state lives in the reader's m_nStatus.
class RowDecoder {
 public:
  RowDecoder(std::istream& in, int* status, int width, int bits, int compression)
      : m_in(in), m_status(*status), m_nWidth(width), m_nBits(bits), m_nCompression(compression) {}

  // The first uncompressed row of file bytes, and the masks of 16- and 32-bit files.
  bool Prepare(int channels, const uint32_t masks[3]) {
    m_nRowBytes = ((int64_t{m_nWidth} * channels + 3) / 4) * 4;
    m_nFileRowBytes = ((int64_t{m_nWidth} * m_nBits + 31) / 32) * 4;
    try {
      m_row.assign(static_cast<size_t>(m_nRowBytes), 0);
      if (m_nCompression == 0 || m_nCompression == kBitFields)
        m_fileRow.assign(static_cast<size_t>(m_nFileRowBytes), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    m_red = Field(masks[0]);
    m_green = Field(masks[1]);
    m_blue = Field(masks[2]);
    return true;
  }

  // Decodes one row into the row buffer, which keeps its previous contents where nothing is decoded.
  void DecodeRow() {
    if (m_nBits == 16 || m_nBits == 32)
      DecodeBitFields();
    else if (m_nCompression == 0)
      DecodeUncompressed();
    else if (m_nCompression == 1 || m_nCompression == 2)
      DecodeRle(m_nCompression == 2);
    else
      m_status = BmpReader::kStatusBadCompression;
    if (m_in.fail()) m_status = BmpReader::kStatusStreamFailed;
    if (m_in.eof()) m_status = BmpReader::kStatusEndOfFile;
  }

  const uint8_t* Row() const { return m_row.data(); }

 private:
  void DecodeUncompressed() {
    if (m_fileRow.empty()) return;  // width 0
    m_in.read(reinterpret_cast<char*>(m_fileRow.data()), static_cast<std::streamsize>(m_fileRow.size()));
    const uint8_t* in = m_fileRow.data();
    uint8_t* out = m_row.data();
    switch (m_nBits) {
      case 1:
        for (int x = 0; x < m_nWidth; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int x = 0; x < m_nWidth; ++x) out[x] = (x & 1) ? in[x >> 1] & 0x0F : in[x >> 1] >> 4;
        break;
      case 8:
        std::memcpy(out, in, static_cast<size_t>(m_nWidth));
        break;
      case 24:
        for (int x = 0; x < m_nWidth; ++x, in += 3, out += 3) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
        }
        break;
    }
  }

  void DecodeBitFields() {
    if (m_fileRow.empty()) return;
    m_in.read(reinterpret_cast<char*>(m_fileRow.data()), static_cast<std::streamsize>(m_fileRow.size()));
    const uint8_t* in = m_fileRow.data();
    uint8_t* out = m_row.data();
    const int step = m_nBits / 8;
    for (int x = 0; x < m_nWidth; ++x, in += step, out += 3) {
      const uint32_t pixel = step == 2 ? U16(in) : U32(in);
      out[0] = m_red.Get(pixel);
      out[1] = m_green.Get(pixel);
      out[2] = m_blue.Get(pixel);
    }
  }

  // Reads one byte; false when the stream fails or ends, which ends the row.
  bool Next(int* value) {
    const auto c = m_in.get();
    if (c == std::istream::traits_type::eof()) return false;
    *value = static_cast<uint8_t>(c);
    return true;
  }

  void Put(int64_t x, int value) {
    if (x >= 0 && x < m_nWidth) m_row[static_cast<size_t>(x)] = static_cast<uint8_t>(value);
  }

  void DecodeRle(bool fourBit) {
    int64_t x = 0;
    while (m_status == BmpReader::kStatusFine) {
      int count, value;
      if (!Next(&count) || !Next(&value)) return;
      if (count > 0) {
        for (int i = 0; i < count; ++i, ++x) Put(x, fourBit ? ((i & 1) ? value & 0x0F : value >> 4) : value);
      } else if (value == 0) {
        return;
      } else if (value == 1) {
        m_status = BmpReader::kStatusEndOfBitmap;
      } else if (value == 2) {
        m_status = BmpReader::kStatusDelta;
      } else {
        const int bytes = fourBit ? (value + 1) / 2 : value;
        for (int i = 0; i < bytes; ++i) {
          int b;
          if (!Next(&b)) return;
          if (fourBit) {
            Put(x++, b >> 4);
            if (2 * i + 1 < value) Put(x++, b & 0x0F);
          } else {
            Put(x++, b);
          }
        }
        int pad;
        if ((bytes & 1) && !Next(&pad)) return;
      }
    }
  }

  std::istream& m_in;
  int& m_status;
  int m_nWidth;
  int m_nBits;
  int m_nCompression;
  int64_t m_nRowBytes = 0;
  int64_t m_nFileRowBytes = 0;
  std::vector<uint8_t> m_row;
  std::vector<uint8_t> m_fileRow;
  Field m_red{0}, m_green{0}, m_blue{0};
};

}  // namespace

BmpReader::BmpReader() = default;
BmpReader::~BmpReader() = default;

void BmpReader::Reset() {
  m_nStatus = m_nCompression = m_nBitCount = m_nWidth = m_nHeight = 0;
  m_reason = Reason::kNone;
  m_pStream.reset();
  m_pPalette.reset();
  m_nPaletteEntries = 0;
}

std::unique_ptr<RasterImage> BmpReader::Read(const std::string& path, std::string* error) {
  Reset();
  std::unique_ptr<std::ifstream> file = OpenInputFile(path);
  if (!file || !file->is_open()) {
    m_reason = Reason::kCannotOpen;
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  m_pStream = std::move(file);
  return Decode(*m_pStream, error);
}

std::unique_ptr<RasterImage> BmpReader::ReadMemory(const uint8_t* data, size_t size, std::string* error) {
  Reset();
  static const uint8_t kNothing = 0;
  m_pStream = std::make_unique<MemoryStream>(data ? data : &kNothing, data ? size : 0);
  return Decode(*m_pStream, error);
}

std::unique_ptr<RasterImage> BmpReader::Decode(std::istream& in, std::string* error) {
  std::unique_ptr<RasterImage> image = Decode(in);
  if (!image && error) *error = ReasonText(m_reason);
  return image;
}

std::unique_ptr<RasterImage> BmpReader::Decode(std::istream& in) {
  uint8_t fileHeader[14];
  if (!ReadBytes(in, fileHeader, sizeof fileHeader)) {
    m_reason = Reason::kFileHeader;
    return nullptr;
  }
  if (U16(fileHeader) != kBitmapType) {
    m_reason = Reason::kBadHeader;
    return nullptr;
  }
  uint32_t dataOffset = U32(fileHeader + 10);

  const std::streampos headerStart = in.tellg();
  uint8_t sizeField[4];
  const uint32_t headerSize = ReadBytes(in, sizeField, 4) ? U32(sizeField) : 0;
  in.clear();
  in.seekg(headerStart);

  uint8_t header[kInfoHeaderSize];
  uint32_t coloursUsed = 0;  // 0: as many as the bit count allows
  if (headerSize == kCoreHeaderSize) {
    if (!ReadBytes(in, header, kCoreHeaderSize)) {
      m_reason = Reason::kCoreHeader;
      return nullptr;
    }
    m_nWidth = static_cast<int16_t>(U16(header + 4));
    m_nHeight = static_cast<int16_t>(U16(header + 6));
    m_nBitCount = U16(header + 10);
    m_nCompression = 0;
  } else if (headerSize == kInfoHeaderSize) {
    if (!ReadBytes(in, header, kInfoHeaderSize)) {
      m_reason = Reason::kInfoHeader;
      return nullptr;
    }
    m_nWidth = static_cast<int32_t>(U32(header + 4));
    m_nHeight = static_cast<int32_t>(U32(header + 8));
    m_nBitCount = U16(header + 14);
    m_nCompression = static_cast<int>(U32(header + 16));
    coloursUsed = U32(header + 32);
  } else {
    m_reason = Reason::kBadHeader;
    return nullptr;
  }

  // 16- and 32-bit files have no colour table; their channels come from masks, either the defaults
  // (5-5-5 and 8-8-8) or three that follow the 40-byte header.
  uint32_t masks[3] = {0, 0, 0};
  const bool wide = m_nBitCount == 16 || m_nBitCount == 32;
  if (wide) {
    if (headerSize != kInfoHeaderSize || (m_nCompression != 0 && m_nCompression != kBitFields)) {
      m_reason = Reason::kUnsupported;
      return nullptr;
    }
    if (m_nCompression == kBitFields) {
      uint8_t fields[12];
      if (!ReadBytes(in, fields, sizeof fields)) {
        m_reason = Reason::kColourTable;
        return nullptr;
      }
      for (int i = 0; i < 3; ++i) masks[i] = U32(fields + 4 * i);
    } else if (m_nBitCount == 16) {
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
      masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }
  } else if (m_nBitCount != 1 && m_nBitCount != 4 && m_nBitCount != 8 && m_nBitCount != 24) {
    m_reason = Reason::kUnsupported;
    return nullptr;
  }

  if (m_nBitCount < 16) {
    // The table holds as many colours as the header says it uses, when it says; the palette keeps
    // every index the bit count allows, those past the table black.
    const int entries = 1 << m_nBitCount;
    const int stored = coloursUsed > 0 && coloursUsed < static_cast<uint32_t>(entries)
                           ? static_cast<int>(coloursUsed)
                           : entries;
    const int entrySize = headerSize == kCoreHeaderSize ? 3 : 4;
    std::vector<uint8_t> table(static_cast<size_t>(entries * entrySize), 0);
    if (!ReadBytes(in, table.data(), int64_t{stored} * entrySize)) {
      m_reason = Reason::kColourTable;
      return nullptr;
    }
    m_pPalette = std::make_unique<uint8_t[]>(static_cast<size_t>(entries * 3));
    for (int i = 0; i < entries; ++i) {
      const uint8_t* bgr = &table[static_cast<size_t>(i * entrySize)];
      m_pPalette[3 * i] = bgr[2];
      m_pPalette[3 * i + 1] = bgr[1];
      m_pPalette[3 * i + 2] = bgr[0];
    }
    m_nPaletteEntries = entries;
  }

  // A file that states no pixel offset has its pixels straight after the colour table.
  if (dataOffset == 0) dataOffset = static_cast<uint32_t>(static_cast<int64_t>(in.tellg()));

  // A negative height is a top-down bitmap.
  const bool topDown = m_nHeight < 0;
  const int64_t height = topDown ? -int64_t{m_nHeight} : m_nHeight;
  const int channels = m_nBitCount >= 16 ? 3 : 1;
  // Rows cost decoding time even when they are empty, and the row buffer is made even when there are no
  // rows, so the bound counts at least one column and one row.
  // Both factors are below 2^31, so their product cannot overflow; the channel count is divided out.
  const int64_t area = std::max<int64_t>(m_nWidth, 1) * std::max<int64_t>(height, 1);
  in.seekg(0, std::ios::end);
  const int64_t fileSize = in.tellg();
  const int64_t pixelBytes = std::max<int64_t>(0, fileSize - dataOffset);
  if (m_nWidth < 0 || height > RasterImage::kMaxBytes || area > RasterImage::kMaxBytes / channels ||
      area * channels > kMaxExpansion * pixelBytes + kExpansionAllowance) {
    m_reason = Reason::kImpossibleSize;
    return nullptr;
  }
  in.seekg(dataOffset);

  RowDecoder decoder(in, &m_nStatus, m_nWidth, m_nBitCount, m_nCompression);
  auto image = std::make_unique<RasterImage>();
  if (!decoder.Prepare(channels, masks) ||
      !image->Allocate(m_nWidth, static_cast<int>(height), channels, wide ? 24 : m_nBitCount)) {
    m_reason = Reason::kImpossibleSize;
    return nullptr;
  }
  const int rowLength = m_nWidth * channels;
  for (int i = 0; i < height; ++i) {
    const int y = topDown ? i : static_cast<int>(height) - 1 - i;
    decoder.DecodeRow();
    image->SetBytes(decoder.Row(), y * rowLength, rowLength);
  }
  return image;
}

}  // namespace fw
