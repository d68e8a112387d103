#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sane_manager/sane_backend.h"
#include "sane_manager/scanned_image.h"

namespace fw {

// What the manager and its SANE helper process (folioweave-sane-helper) say to each other over their
// socket. Every message is a 4-byte length (of what follows, little-endian), a 1-byte kind and its
// fields: integers as 4 little-endian bytes, numbers as 8-byte doubles, strings and byte blocks as a
// 4-byte length and the bytes.
//
// Requests, manager to helper, answered in order:
//   'L'                   list the devices                 -> 'd' count, then name vendor model type each
//   'O' name              open a device                    -> 'o' DeviceOptions, or 'e'
//   'S' name settings     scan one page                    -> 'p' permille ..., then 'i' image, 'c' or 'e'
//   'X'                   cancel the scan running now        (no answer of its own; the scan ends in 'c')
//   'Q'                   close the open device              (no answer)
//   'e' why nodocs        a failure in SANE's words; nodocs 1 when a feeder has run out of sheets
namespace helper {

constexpr uint32_t kMaxMessage = (uint32_t{1} << 31) - 1;

// A scan area or bed in the device's units (mm, or pixels when m_bPixels).
struct Area {
  double m_dLeft = 0, m_dTop = 0, m_dRight = 0, m_dBottom = 0;
  bool operator==(const Area&) const = default;
};

struct Resolutions {
  bool m_bRange = false;
  int m_nMin = 0, m_nMax = 0, m_nStep = 0;  // a range; step 0 means any value
  std::vector<int> m_values;                // a list
};

// An open device's options as the source window offers them; an empty list or m_bArea false when the
// device lacks the option.
struct DeviceOptions {
  std::vector<std::string> m_modes;
  std::string m_strMode;
  Resolutions m_resolutions;
  int m_nResolution = 0;
  std::vector<std::string> m_sources;
  std::string m_strSource;
  bool m_bArea = false;
  bool m_bPixels = false;
  Area m_bed;               // the whole area the device can scan
  Area m_area;              // the area set now
  bool m_bPreview = false;  // the device has SANE's "preview" option
};

// What one page is scanned with. m_bApply is set on the first page of a batch only: setting the source
// again would reload a feeder on some devices.
struct ScanSettings {
  bool m_bApply = true;
  std::string m_strMode;  // empty: as the device is
  int m_nResolution = 0;  // 0: as the device is
  std::string m_strSource;
  bool m_bArea = false;
  Area m_area;
  bool m_bPreview = false;
};

class Writer {
 public:
  explicit Writer(char kind);
  Writer& Int(int32_t v);
  Writer& Number(double v);
  Writer& Text(const std::string& s);
  Writer& Bytes(const uint8_t* p, std::size_t n);
  // The message with its length in front.
  std::string Finish();

 private:
  std::string m_bytes;
};

// Reads the fields of one message (its kind and length already taken off); every call fails once the
// message is short, and then stays failed.
class Reader {
 public:
  Reader(const char* p, std::size_t n) : m_p(p), m_n(n) {}
  bool Int(int32_t* v);
  bool Number(double* v);
  bool Text(std::string* s);
  bool Bytes(std::vector<uint8_t>* bytes);
  bool Ok() const { return m_bOk; }

 private:
  bool Take(void* out, std::size_t n);
  const char* m_p;
  std::size_t m_n;
  bool m_bOk = true;
};

void PutDevices(Writer& w, const std::vector<SaneDeviceInfo>& devices);
bool GetDevices(Reader& r, std::vector<SaneDeviceInfo>* devices);
void PutOptions(Writer& w, const DeviceOptions& o);
bool GetOptions(Reader& r, DeviceOptions* o);
void PutSettings(Writer& w, const ScanSettings& s);
bool GetSettings(Reader& r, ScanSettings* s);
void PutImage(Writer& w, const ScannedImage& image);
bool GetImage(Reader& r, ScannedImage* image);

// Splits complete messages off the front of `buffer`: true and the kind and body when one is whole.
// False with *bad set when the length cannot be right.
bool TakeMessage(std::string* buffer, char* kind, std::string* body, bool* bad);

}  // namespace helper
}  // namespace fw
