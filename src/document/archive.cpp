/*
 * Encodes and decodes the project byte stream. The writer appends to one growing buffer. The
 * reader walks a borrowed buffer with a single position, checks the bytes left before touching
 * them, and on a shortfall returns false through Fail, which records the reason. Fields carry no
 * tags, so reads must follow the order of the writes.
 */
#include "document/archive.h"

namespace fw {

void ArchiveWriter::WriteInt(int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) m_strBytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void ArchiveWriter::WriteString(const std::string& text) {
  std::size_t length = text.size();
  // The prefix grows with the length: 5 is stored as 05, 300 (0x012C) as FF 2C 01. A length of
  // 0xFFFE takes the long form because ReadString treats that 16-bit value as the mark of a 16-bit
  // string.
  if (length < 0xFF) {
    m_strBytes.push_back(static_cast<char>(length));
  } else if (length < 0xFFFE) {
    m_strBytes.push_back(static_cast<char>(0xFF));
    m_strBytes.push_back(static_cast<char>(length & 0xFF));
    m_strBytes.push_back(static_cast<char>((length >> 8) & 0xFF));
  } else {
    m_strBytes.append("\xFF\xFF\xFF", 3);
    WriteInt(static_cast<int32_t>(static_cast<uint32_t>(length)));
  }
  m_strBytes += text;
}

bool ArchiveReader::Fail(const char* why) {
  m_strError = why;
  return false;
}

bool ArchiveReader::ReadInt(int32_t* value) {
  if (Remaining() < 4) return Fail("the file ends early");
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(m_pData[m_nPos + i]) << (8 * i);
  m_nPos += 4;
  *value = static_cast<int32_t>(bits);
  return true;
}

bool ArchiveReader::ReadString(std::string* text) {
  if (Remaining() < 1) return Fail("the file ends early");
  uint32_t length = m_pData[m_nPos++];
  if (length == 0xFF) {
    if (Remaining() < 2) return Fail("the file ends early");
    length = m_pData[m_nPos] | (static_cast<uint32_t>(m_pData[m_nPos + 1]) << 8);
    m_nPos += 2;
    if (length == 0xFFFE) return Fail("it holds a string of 16-bit characters");
    if (length == 0xFFFF) {
      int32_t wide = 0;
      if (!ReadInt(&wide)) return false;
      // As unsigned, a negative count becomes a huge length for the check below to refuse.
      length = static_cast<uint32_t>(wide);
    }
  }
  if (length > Remaining()) return Fail("a string is longer than the rest of the file");
  text->assign(reinterpret_cast<const char*>(m_pData + m_nPos), length);
  m_nPos += length;
  return true;
}

}  // namespace fw
