#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fw {

// Little-endian int32 values and length-prefixed byte strings, the two encodings of a project file.
class ArchiveWriter {
 public:
  void WriteInt(int32_t value);
  void WriteString(const std::string& text);
  const std::string& Bytes() const { return m_strBytes; }

 private:
  std::string m_strBytes;
};

// Reads from a buffer it does not own. Every read checks what is left, so no length field can make
// it read past the end or allocate more than the buffer holds.
class ArchiveReader {
 public:
  ArchiveReader(const uint8_t* data, std::size_t size) : m_pData(data), m_nSize(size) {}

  bool ReadInt(int32_t* value);
  bool ReadString(std::string* text);
  std::size_t Remaining() const { return m_nSize - m_nPos; }
  std::size_t Size() const { return m_nSize; }

  // Why the last failed read failed.
  const std::string& Error() const { return m_strError; }

 private:
  bool Fail(const char* why);

  const uint8_t* m_pData;
  std::size_t m_nSize;
  std::size_t m_nPos = 0;
  std::string m_strError;
};

}  // namespace fw
