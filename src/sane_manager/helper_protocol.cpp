/*
 * Turns the fields of the helper protocol into bytes and back. A Writer gathers one message behind
 * four reserved length bytes, which Finish fills in; on the receiving side TakeMessage cuts a
 * whole message off the buffer and a Reader walks through its body. Nothing in the bytes names a
 * field, so a Put function and its Get twin must handle the same fields in the same order, and a
 * change to one needs the matching change in the other.
 */
#include "sane_manager/helper_protocol.h"

#include <cstring>

namespace fw::helper {
namespace {

// Lists and images are checked against what the rest of the message can hold, so a damaged count never
// reserves memory it does not carry.
constexpr int32_t kMaxItems = 1 << 16;

}  // namespace

Writer::Writer(char kind) {
  // Holds the place of the length, which is known only in Finish; the kind then lands at offset 4,
  // where TakeMessage looks for it.
  m_bytes.assign(4, '\0');
  m_bytes.push_back(kind);
}

Writer& Writer::Int(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
  m_bytes.append(b, 4);
  return *this;
}

// The eight bytes go out in the machine's own order, unlike those of Int, so both ends must share
// byte order and double format.
Writer& Writer::Number(double v) {
  char b[8];
  std::memcpy(b, &v, 8);
  m_bytes.append(b, 8);
  return *this;
}

Writer& Writer::Text(const std::string& s) {
  return Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

Writer& Writer::Bytes(const uint8_t* p, std::size_t n) {
  Int(static_cast<int32_t>(n));
  m_bytes.append(reinterpret_cast<const char*>(p), n);
  return *this;
}

// The length counts the kind and the fields but not itself: a message with a single Int is 4 + 1 +
// 4 = 9 bytes long and says 5. The bytes are moved out, so a Writer serves for one message only.
std::string Writer::Finish() {
  const uint32_t n = static_cast<uint32_t>(m_bytes.size() - 4);
  for (int i = 0; i < 4; ++i) m_bytes[i] = static_cast<char>(n >> (8 * i));
  return std::move(m_bytes);
}

// Takes n bytes or none: a short read copies nothing, leaves the position where it is and clears
// m_bOk, after which even a smaller request fails.
bool Reader::Take(void* out, std::size_t n) {
  if (!m_bOk || m_n < n) return m_bOk = false;
  std::memcpy(out, m_p, n);
  m_p += n;
  m_n -= n;
  return true;
}

// The top byte is made unsigned before its shift, because 0x80 or more moved up 24 places does not
// fit a signed int. The bytes 2C 01 00 00 give 300.
bool Reader::Int(int32_t* v) {
  unsigned char b[4];
  if (!Take(b, 4)) return false;
  *v = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool Reader::Number(double* v) { return Take(v, 8); }

bool Reader::Text(std::string* s) {
  int32_t n = 0;
  // The length is compared with the bytes left before anything is copied, so a claim of 1000 with
  // 10 remaining fails here. Zero is valid and gives an empty string.
  if (!Int(&n) || n < 0 || static_cast<std::size_t>(n) > m_n) return m_bOk = false;
  s->assign(m_p, static_cast<std::size_t>(n));
  m_p += n;
  m_n -= static_cast<std::size_t>(n);
  return true;
}

bool Reader::Bytes(std::vector<uint8_t>* bytes) {
  int32_t n = 0;
  if (!Int(&n) || n < 0 || static_cast<std::size_t>(n) > m_n) return m_bOk = false;
  bytes->assign(m_p, m_p + n);
  m_p += n;
  m_n -= static_cast<std::size_t>(n);
  return true;
}

void PutDevices(Writer& w, const std::vector<SaneDeviceInfo>& devices) {
  w.Int(static_cast<int32_t>(devices.size()));
  for (const SaneDeviceInfo& d : devices)
    w.Text(d.m_strName).Text(d.m_strVendor).Text(d.m_strModel).Text(d.m_strType);
}

bool GetDevices(Reader& r, std::vector<SaneDeviceInfo>* devices) {
  int32_t n = 0;
  // A refused count leaves the caller's list untouched, but a field that is short later on leaves
  // it partly filled, so the list counts only when the result is true.
  if (!r.Int(&n) || n < 0 || n > kMaxItems) return false;
  devices->clear();
  for (int32_t i = 0; i < n; ++i) {
    SaneDeviceInfo d;
    if (!r.Text(&d.m_strName) || !r.Text(&d.m_strVendor) || !r.Text(&d.m_strModel) || !r.Text(&d.m_strType))
      return false;
    devices->push_back(std::move(d));
  }
  return true;
}

namespace {

void PutStrings(Writer& w, const std::vector<std::string>& list) {
  w.Int(static_cast<int32_t>(list.size()));
  for (const std::string& s : list) w.Text(s);
}

bool GetStrings(Reader& r, std::vector<std::string>* list) {
  int32_t n = 0;
  if (!r.Int(&n) || n < 0 || n > kMaxItems) return false;
  list->clear();
  for (int32_t i = 0; i < n; ++i) {
    std::string s;
    if (!r.Text(&s)) return false;
    list->push_back(std::move(s));
  }
  return true;
}

void PutArea(Writer& w, const Area& a) {
  w.Number(a.m_dLeft).Number(a.m_dTop).Number(a.m_dRight).Number(a.m_dBottom);
}

bool GetArea(Reader& r, Area* a) {
  return r.Number(&a->m_dLeft) && r.Number(&a->m_dTop) && r.Number(&a->m_dRight) && r.Number(&a->m_dBottom);
}

bool GetBool(Reader& r, bool* b) {
  int32_t v = 0;
  // Flags travel as a whole Int, and any value other than zero reads as true.
  if (!r.Int(&v)) return false;
  *b = v != 0;
  return true;
}

}  // namespace

void PutOptions(Writer& w, const DeviceOptions& o) {
  PutStrings(w, o.m_modes);
  w.Text(o.m_strMode);
  const Resolutions& res = o.m_resolutions;
  // Bounds and list are both written whichever of them the device uses, so the layout does not
  // depend on m_bRange.
  w.Int(res.m_bRange)
      .Int(res.m_nMin)
      .Int(res.m_nMax)
      .Int(res.m_nStep)
      .Int(static_cast<int32_t>(res.m_values.size()));
  for (int v : res.m_values) w.Int(v);
  w.Int(o.m_nResolution);
  PutStrings(w, o.m_sources);
  w.Text(o.m_strSource).Int(o.m_bArea).Int(o.m_bPixels);
  PutArea(w, o.m_bed);
  PutArea(w, o.m_area);
  w.Int(o.m_bPreview);
}

bool GetOptions(Reader& r, DeviceOptions* o) {
  Resolutions& res = o->m_resolutions;
  int32_t count = 0;
  // The chain stops at the first field that fails; the fields after it keep their earlier values.
  if (!GetStrings(r, &o->m_modes) || !r.Text(&o->m_strMode) || !GetBool(r, &res.m_bRange) ||
      !r.Int(&res.m_nMin) || !r.Int(&res.m_nMax) || !r.Int(&res.m_nStep) || !r.Int(&count) || count < 0 ||
      count > kMaxItems)
    return false;
  res.m_values.clear();
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = 0;
    if (!r.Int(&v)) return false;
    res.m_values.push_back(v);
  }
  return r.Int(&o->m_nResolution) && GetStrings(r, &o->m_sources) && r.Text(&o->m_strSource) &&
         GetBool(r, &o->m_bArea) && GetBool(r, &o->m_bPixels) && GetArea(r, &o->m_bed) &&
         GetArea(r, &o->m_area) && GetBool(r, &o->m_bPreview);
}

void PutSettings(Writer& w, const ScanSettings& s) {
  w.Int(s.m_bApply).Text(s.m_strMode).Int(s.m_nResolution).Text(s.m_strSource).Int(s.m_bArea);
  PutArea(w, s.m_area);
  w.Int(s.m_bPreview);
}

bool GetSettings(Reader& r, ScanSettings* s) {
  return GetBool(r, &s->m_bApply) && r.Text(&s->m_strMode) && r.Int(&s->m_nResolution) &&
         r.Text(&s->m_strSource) && GetBool(r, &s->m_bArea) && GetArea(r, &s->m_area) &&
         GetBool(r, &s->m_bPreview);
}

void PutImage(Writer& w, const ScannedImage& image) {
  w.Int(image.m_nWidth)
      .Int(image.m_nHeight)
      .Int(image.m_nChannels)
      .Int(image.m_nDepth)
      .Int(image.m_nBytesPerLine)
      .Int(image.m_nDpi)
      .Bytes(image.m_data.data(), image.m_data.size());
}

bool GetImage(Reader& r, ScannedImage* image) {
  return r.Int(&image->m_nWidth) && r.Int(&image->m_nHeight) && r.Int(&image->m_nChannels) &&
         r.Int(&image->m_nDepth) && r.Int(&image->m_nBytesPerLine) && r.Int(&image->m_nDpi) &&
         r.Bytes(&image->m_data);
}

bool TakeMessage(std::string* buffer, char* kind, std::string* body, bool* bad) {
  *bad = false;
  // False with *bad clear means that more bytes are needed, and the buffer is left as it is for
  // the next try.
  if (buffer->size() < 4) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(buffer->data());
  const uint32_t n = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  // Zero cannot be right because the kind byte is counted. This comes before the wait for the
  // rest, so a damaged length is reported at once.
  if (n == 0 || n > kMaxMessage) {
    *bad = true;
    return false;
  }
  if (buffer->size() - 4 < n) return false;
  *kind = (*buffer)[4];
  // The body is what follows the length and the kind: with n = 5 it has 4 bytes, and 9 bytes leave
  // the buffer. Anything after them belongs to the next message and stays.
  body->assign(*buffer, 5, n - 1);
  buffer->erase(0, 4 + std::size_t{n});
  return true;
}

}  // namespace fw::helper
