#include "image/bmp_writer.h"

#include <fstream>
#include <new>
#include <sstream>

#include "base/file_system.h"

namespace fw {

namespace {

void Put16(std::ostream& out, uint32_t v) {
  const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

void Put32(std::ostream& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.write(b, 4);
}

// Takes 14 bytes whatever the values, so a second call at the same position replaces the first
// exactly.
void PutFileHeader(std::ostream& out, uint32_t fileSize, uint32_t dataOffset) {
  Put16(out, 0x4D42);  // "BM"
  Put32(out, fileSize);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, dataOffset);
}

// Whether the buffer holds what the depth needs, so that encoding a row never reads past it.
bool LayoutMatches(const RasterImage& image, int bits) {
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return true;  // nothing of the pixels is written
  // The source holds one byte per pixel even for 1 and 4 bits, hence one channel for these depths.
  // The product is taken in 64 bits, since 50000 x 50000 pixels would already overflow an int.
  if (image.m_nWidth < 0 || image.m_nHeight < 0) return false;
  if (image.m_nChannels != (bits == 24 ? 3 : 1)) return false;
  return image.m_nHeight == 0 ||
         (image.m_pBits && int64_t{image.m_nWidth} * image.m_nHeight * image.m_nChannels <= image.m_nSize);
}

// One row of the file: the encoded pixels, then padding to a multiple of 4 bytes.
void EncodeRow(const uint8_t* in, int width, int bits, std::vector<uint8_t>* row) {
  std::fill(row->begin(), row->end(), bits == 4 ? 1 : 0);  // the 4-bit padding value is 1
  uint8_t* out = row->data();
  switch (bits) {
    case 1:
      for (int x = 0; x < width; ++x) {
        if (x % 8 == 0) out[x / 8] = 0;
        // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. An index
        // other than 0 counts as 1.
        if (in[x]) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      break;
    case 4:
      for (int x = 0; x < width; ++x) {
        const uint8_t v = in[x] & 0x0F;
        // The even pixel goes in the high half and is assigned, not or-ed, which clears the
        // filler: indices 10 and 3 give 0xA3, and an odd last pixel leaves a zero low half.
        if (x % 2 == 0)
          out[x / 2] = static_cast<uint8_t>(v << 4);
        else
          out[x / 2] |= v;
      }
      break;
    case 8:
      std::copy(in, in + width, out);
      break;
    case 24:
      for (int x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      break;
  }
}

}  // namespace

BmpWriter::BmpWriter() = default;
BmpWriter::~BmpWriter() = default;

bool BmpWriter::Write(const RasterImage& image, const uint8_t* palette, const std::string& path,
                      std::string* error) {
  std::unique_ptr<std::ofstream> opened = OpenOutputFile(path);
  if (!opened) {
    if (error) *error = "Unable to create file " + path;
    return false;
  }
  std::ofstream* file = opened.get();
  m_pStream = std::move(opened);
  bool ok = WriteStream(image, palette, *file);
  // Buffered bytes reach the disk only now, so a full disk shows here.
  if (ok) {
    file->close();
    ok = !file->fail();
  }
  if (!ok) {
    if (error) *error = "Unable to write file " + path;
    return false;
  }
  m_pStream.reset();
  return true;
}

bool BmpWriter::WriteMemory(const RasterImage& image, const uint8_t* palette, std::vector<uint8_t>* bytes,
                            std::string* error) {
  std::ostringstream out(std::ios::binary);
  const bool ok = WriteStream(image, palette, out, error);
  const std::string s = out.str();
  bytes->assign(s.begin(), s.end());
  return ok;
}

bool BmpWriter::WriteStream(const RasterImage& image, const uint8_t* palette, std::ostream& out,
                            std::string* error) {
  const int bits = image.m_nBitsPerPixel;
  m_nBitCount = bits;
  if (!LayoutMatches(image, bits)) {
    if (error) *error = "The image's pixels do not fill its size at its depth";
    return false;
  }
  const int entries = (bits >= 0 && bits <= 8) ? 1 << bits : 0;
  const int width = image.m_nWidth;
  const int height = image.m_nHeight;
  const int64_t rowBytes = ((int64_t{bits} * width + 31) / 32) * 4;

  const std::streampos start = out.tellp();
  PutFileHeader(out, 0, 0);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // positive: bottom row first
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(rowBytes * height));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);

  if (entries == 2) {
    Put32(out, 0x000000);
    Put32(out, 0xFFFFFF);
  } else if (entries > 2) {
    for (int i = 0; i < entries; ++i) {
      uint8_t r, g, b;
      if (palette) {
        r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
      } else {
        r = g = b = static_cast<uint8_t>(i * 255 / (entries - 1));
      }
      const char quad[4] = {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), 0};
      out.write(quad, 4);
    }
  }
  const std::streampos dataOffset = out.tellp();

  if (bits == 1 || bits == 4 || bits == 8 || bits == 24) {
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int y = height - 1; y >= 0; --y) {
      EncodeRow(image.Row(y), width, bits, &row);
      out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
      if (out.fail() || out.eof()) {
        if (error) *error = "Unable to write the bitmap";
        return false;
      }
    }
  }

  const std::streampos end = out.tellp();
  out.seekp(start);
  PutFileHeader(out, static_cast<uint32_t>(end - start), static_cast<uint32_t>(dataOffset - start));
  out.seekp(end);
  // Also catches a stream that never opened when there were no rows to check.
  if (out.fail()) {
    if (error) *error = "Unable to write the bitmap";
    return false;
  }
  return true;
}

}  // namespace fw
