#include "cli/terminal_text.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

namespace fw::cli {

namespace {

// How the bytes held so far begin: a whole UTF-8 sequence of *length bytes, the start of one that
// needs more bytes, or no UTF-8 at all.
enum class Utf8 { kWhole, kPrefix, kInvalid };

Utf8 ReadUtf8(const std::string& bytes, std::size_t* length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  // 0x80 to 0xC1 and 0xF5 to 0xFF never start a sequence.
  const std::size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4
                           : lead >= 0xE0               ? (lead <= 0xEF ? 3 : 0)
                           : lead >= 0xC2               ? 2
                                                        : 0;
  if (need == 0) return Utf8::kInvalid;
  for (std::size_t i = 1; i < need && i < bytes.size(); ++i) {
    const unsigned char c = byte(i);
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    unsigned char low = 0x80, high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (c < low || c > high) return Utf8::kInvalid;
  }
  if (bytes.size() < need) return Utf8::kPrefix;
  *length = need;
  return Utf8::kWhole;
}

void AppendHex(std::string& out, const char* form, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, form, value);
  out += buf;
}

// The filter between std::cout or std::cerr and the buffer it had.
class EscapingBuffer : public std::streambuf {
 public:
  explicit EscapingBuffer(std::streambuf* target) : m_pTarget(target) {}
  std::streambuf* Target() const { return m_pTarget; }

  // Writes out what an unfinished UTF-8 sequence held back, escaped: no more of it is coming.
  void Finish() {
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_strPending.empty()) EscapeFirstPending();
    Forward();
    m_pTarget->pubsync();
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    std::lock_guard<std::mutex> lock(m_mutex);
    Take(&byte, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    Take(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    Forward();
    return m_pTarget->pubsync();
  }

 private:
  void Take(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (m_strPending.empty() && c < 0x80) {
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
          AppendHex(m_strOut, "\\x%02x", c);
        else
          m_strOut += static_cast<char>(c);
        continue;
      }
      m_strPending += static_cast<char>(c);
      Settle();
    }
    if (m_strOut.size() >= 4096) Forward();
  }

  // Moves whole sequences (and bytes that start none) from the pending bytes to the output.
  void Settle() {
    while (!m_strPending.empty()) {
      std::size_t length = 0;
      const Utf8 kind = ReadUtf8(m_strPending, &length);
      if (kind == Utf8::kPrefix) return;
      if (kind == Utf8::kInvalid) {
        EscapeFirstPending();
        // What followed the bad byte is read again on its own; plain ASCII goes straight out.
        std::string rest;
        rest.swap(m_strPending);
        Take(rest.data(), rest.size());
        return;
      }
      const unsigned char lead = static_cast<unsigned char>(m_strPending[0]);
      const unsigned char second = static_cast<unsigned char>(m_strPending[1]);
      if (lead == 0xC2 && second < 0xA0)
        AppendHex(m_strOut, "\\u%04x", second);  // U+0080 to U+009F, the C1 controls
      else
        m_strOut.append(m_strPending, 0, length);
      m_strPending.erase(0, length);
    }
  }

  void EscapeFirstPending() {
    AppendHex(m_strOut, "\\x%02x", static_cast<unsigned char>(m_strPending[0]));
    m_strPending.erase(0, 1);
  }

  void Forward() {
    if (!m_strOut.empty()) m_pTarget->sputn(m_strOut.data(), static_cast<std::streamsize>(m_strOut.size()));
    m_strOut.clear();
  }

  std::streambuf* m_pTarget;
  std::mutex m_mutex;
  std::string m_strOut;      // escaped, not yet handed on
  std::string m_strPending;  // the start of a UTF-8 sequence whose end has not come yet
};

EscapingBuffer* g_pOut = nullptr;
EscapingBuffer* g_pErr = nullptr;

}  // namespace

TerminalStreams::TerminalStreams() {
  // The raw streams take the buffers the standard streams have before the filters go in.
  RawOutput();
  RawErrors();
  g_pOut = new EscapingBuffer(std::cout.rdbuf());
  g_pErr = new EscapingBuffer(std::cerr.rdbuf());
  std::cout.rdbuf(g_pOut);
  std::cerr.rdbuf(g_pErr);
}

TerminalStreams::~TerminalStreams() {
  std::cout.flush();
  std::cerr.flush();
  g_pOut->Finish();
  g_pErr->Finish();
  std::cout.rdbuf(g_pOut->Target());
  std::cerr.rdbuf(g_pErr->Target());
  delete g_pOut;
  delete g_pErr;
  g_pOut = g_pErr = nullptr;
}

std::ostream& RawOutput() {
  static std::ostream stream(g_pOut ? g_pOut->Target() : std::cout.rdbuf());
  return stream;
}

std::ostream& RawErrors() {
  static std::ostream stream(g_pErr ? g_pErr->Target() : std::cerr.rdbuf());
  return stream;
}

}  // namespace fw::cli
