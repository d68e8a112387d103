// The text chunks of a PNG, as the freedesktop thumbnail cache's entries carry them: every chunk kind
// that writers use, and the bytes that a damaged or hostile entry holds.
#include "image/png_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>

namespace {

using Texts = std::map<std::string, std::string>;

std::string Deflate(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

// A chunk with a zero CRC (the reader does not check it); lengthDelta makes the length field lie.
std::string Chunk(const std::string& type, const std::string& data, int lengthDelta = 0) {
  const auto n = static_cast<uint32_t>(static_cast<int>(data.size()) + lengthDelta);
  std::string c = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  return c + type + data + std::string(4, '\0');
}

std::string Png(const std::string& chunks) { return std::string("\x89PNG\r\n\x1a\n", 8) + chunks; }

std::string Z(const std::string& s) { return std::string(s.c_str(), s.size() + 1); }  // with its NUL

const std::string kLongUri = "file:///home/someone/Pictures/" + std::string(200, 'x') + ".jpg";

struct Case {
  const char* name;
  std::string bytes;
  bool ok;
  Texts texts;
};

TEST(ImagePngText, ReadsTheChunksWritersUse) {
  const Case cases[] = {
      {"plain tEXt",
       Png(Chunk("IHDR", std::string(13, '\0')) + Chunk("tEXt", Z("Thumb::URI") + "file:///a.jpg") +
           Chunk("tEXt", Z("Thumb::MTime") + "1700000000") + Chunk("IDAT", "x")),
       true,
       {{"Thumb::URI", "file:///a.jpg"}, {"Thumb::MTime", "1700000000"}}},
      // Qt and others compress long values.
      {"zTXt",
       Png(Chunk("zTXt", Z("Thumb::URI") + std::string(1, '\0') + Deflate(kLongUri))),
       true,
       {{"Thumb::URI", kLongUri}}},
      {"iTXt plain",
       Png(Chunk("iTXt", Z("Thumb::URI") + std::string(2, '\0') + Z("en") + Z("") + "file:///\xC3\xA9.jpg")),
       true,
       {{"Thumb::URI", "file:///\xC3\xA9.jpg"}}},
      {"iTXt compressed",
       Png(Chunk("iTXt", Z("Thumb::URI") + std::string("\x01\x00", 2) + Z("") + Z("") + Deflate(kLongUri))),
       true,
       {{"Thumb::URI", kLongUri}}},
      // The first of a keyword counts; text after the image data is not read.
      {"first counts, IDAT ends",
       Png(Chunk("tEXt", Z("k") + "one") + Chunk("tEXt", Z("k") + "two") + Chunk("IDAT", "") +
           Chunk("tEXt", Z("late") + "x")),
       true,
       {{"k", "one"}}},
      // A length reaching past the end stops the walk; what came before stays.
      {"length past the end",
       Png(Chunk("tEXt", Z("a") + "1") + Chunk("tEXt", Z("b") + "2", 1000)),
       true,
       {{"a", "1"}}},
      {"huge length", Png(Chunk("tEXt", Z("a") + "1", -100)), true, {}},
      {"no keyword end", Png(Chunk("tEXt", "no nul here")), true, {}},
      {"damaged zTXt", Png(Chunk("zTXt", Z("a") + std::string(1, '\0') + "not zlib")), true, {}},
      // Inflating past the bound is refused, so a small entry cannot take much memory.
      {"zTXt bomb",
       Png(Chunk("zTXt", Z("a") + std::string(1, '\0') + Deflate(std::string(fw::kMaxPngText + 1, 'a')))),
       true,
       {}},
      {"cut iTXt", Png(Chunk("iTXt", Z("a") + std::string(2, '\0') + "en")), true, {}},
      {"no PNG", "GIF89a....", false, {}},
      {"empty", "", false, {}},
  };
  for (const Case& c : cases) {
    Texts texts;
    EXPECT_EQ(fw::ReadPngTextChunks(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &texts),
              c.ok)
        << c.name;
    EXPECT_EQ(texts, c.texts) << c.name;
  }
}

}  // namespace
