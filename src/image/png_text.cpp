/*
 * Walks the chunks of a PNG by their length fields and collects the text chunks into a map.
 * ReadPngTextChunks bounds each chunk by the bytes left and hands its data to ReadTextChunk, which
 * splits keyword from text and passes compressed text to Inflate. A text chunk that does not read
 * is passed over and the walk goes on.
 */
#include "image/png_text.h"

#include <zlib.h>

#include <cstring>

namespace fw {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  // Each byte is widened before its shift, since 0x80 or more moved up 24 bits would not fit an
  // int.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Inflates a zlib stream; false when it is damaged or gives more than kMaxPngText bytes.
bool Inflate(const uint8_t* data, size_t size, std::string* out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  // Z_FINISH asks for the whole stream in one call, so a text that outgrows the buffer never
  // reaches Z_STREAM_END. The spare byte lets one of 65537 bytes show up in made.
  std::string buffer(kMaxPngText + 1, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
  stream.avail_out = static_cast<uInt>(buffer.size());
  const int result = inflate(&stream, Z_FINISH);
  const size_t made = buffer.size() - stream.avail_out;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || made > kMaxPngText) return false;
  buffer.resize(made);
  *out = std::move(buffer);
  return true;
}

// One chunk's keyword and text; false for a chunk that does not read.
bool ReadTextChunk(const uint8_t* type, const uint8_t* data, size_t length, std::string* key,
                   std::string* text) {
  const void* nul = std::memchr(data, 0, length);
  if (!nul) return false;
  const size_t keyLength = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
  key->assign(reinterpret_cast<const char*>(data), keyLength);
  const uint8_t* rest = data + keyLength + 1;
  size_t left = length - keyLength - 1;
  if (std::memcmp(type, "tEXt", 4) == 0) {
    text->assign(reinterpret_cast<const char*>(rest), left);
    return true;
  }
  if (std::memcmp(type, "zTXt", 4) == 0)
    return left >= 1 && rest[0] == 0 && Inflate(rest + 1, left - 1, text);
  // iTXt: compression flag and method, language tag, translated keyword, then the text.
  if (left < 2) return false;
  const bool bCompressed = rest[0] != 0;
  if (bCompressed && rest[1] != 0) return false;
  rest += 2;
  left -= 2;
  for (int skip = 0; skip < 2; ++skip) {
    const void* end = std::memchr(rest, 0, left);
    if (!end) return false;
    // Counts the NUL too, so an empty tag still moves on by one byte.
    const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - rest) + 1;
    rest += n;
    left -= n;
  }
  if (bCompressed) return Inflate(rest, left, text);
  text->assign(reinterpret_cast<const char*>(rest), left);
  return true;
}

}  // namespace

bool ReadPngTextChunks(const uint8_t* data, size_t size, std::map<std::string, std::string>* texts) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return false;
  size_t at = sizeof kSignature;
  // Each chunk: length, type, data, CRC.
  while (size - at >= 12) {
    const uint32_t length = BigEndian32(data + at);
    const uint8_t* type = data + at + 4;
    // The loop condition left at least 12 bytes, so the subtraction cannot wrap: with 20 left, a
    // length of 8 passes and 9 ends the walk.
    if (length > size - at - 12) break;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
        std::memcmp(type, "iTXt", 4) == 0) {
      std::string key, text;
      if (ReadTextChunk(type, data + at + 8, length, &key, &text))
        texts->emplace(std::move(key), std::move(text));
    }
    at += 12 + size_t{length};
  }
  // Also reached after a bad length, with the texts found before it kept.
  return true;
}

}  // namespace fw
