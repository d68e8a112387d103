/*
 * Works one SANE device through the C interface: finds its options by name, reads and sets them,
 * and scans a page into a ScannedImage. Option indexes are looked up again on each call, because
 * setting one option can switch others on or off. Without an open handle the getters answer false,
 * empty or zero and Scan fails. Scan loops over the frames of a page, converts their samples,
 * joins separate colour planes at the end and finishes the SANE operation with sane_cancel
 * whatever the outcome.
 */
#include "sane_manager/sane_device.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fw {
namespace {

SANE_Handle Handle(void* h) { return static_cast<SANE_Handle>(h); }

// True only for an option that holds exactly one word. The size test keeps out arrays, such as
// gamma tables, for which SANE would write past the single SANE_Word the callers pass.
bool IsWordType(const SANE_Option_Descriptor* d) {
  return d && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED || d->type == SANE_TYPE_BOOL) &&
         d->size == sizeof(SANE_Word);
}

// Fixed-point words carry 16 fraction bits, so 300 arrives as 19660800. Rounding, not cutting,
// keeps a value a hair under 300 from becoming 299.
int ToDpi(const SANE_Option_Descriptor* d, SANE_Word w) {
  return d->type == SANE_TYPE_FIXED ? static_cast<int>(std::lround(SANE_UNFIX(w))) : w;
}

SANE_Word FromDpi(const SANE_Option_Descriptor* d, int dpi) {
  return d->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : dpi;
}

// One frame's bytes: all of them, until SANE says the frame has ended.
SaneDevice::ScanResult ReadFrame(SANE_Handle h, std::vector<uint8_t>* bytes, int64_t budget, std::string* why,
                                 const std::function<void(int64_t)>& progress) {
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    SANE_Int length = 0;
    // SANE may deliver less than was asked for, even nothing, without the frame being over; only
    // the EOF status ends it.
    const SANE_Status status = sane_read(h, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
    if (status == SANE_STATUS_EOF) return SaneDevice::kScanned;
    if (status == SANE_STATUS_CANCELLED) return SaneDevice::kCancelled;
    if (status != SANE_STATUS_GOOD) {
      *why = sane_strstatus(status);
      return SaneDevice::kFailed;
    }
    // Checked before the bytes are added, so a device that never ends its frame cannot grow the
    // buffer past the budget. The budget applies to one frame, not to the page.
    if (static_cast<int64_t>(bytes->size()) + length > budget) {
      *why = "The scan is too large.";
      return SaneDevice::kFailed;
    }
    bytes->insert(bytes->end(), buffer.begin(), buffer.begin() + length);
    if (progress) progress(static_cast<int64_t>(bytes->size()));
  }
}

// Sample i of a row of SANE samples at the given depth, brought to 8 bits. 16-bit samples are in the
// machine's byte order; a 1-bit sample is 0 or 255 (colour frames only).
uint8_t Sample8(const uint8_t* row, int i, int depth) {
  if (depth == 16) {
    uint16_t v;
    std::memcpy(&v, row + 2 * i, 2);
    // The high byte is the 8-bit value: 0xABCD becomes 0xAB.
    return static_cast<uint8_t>(v >> 8);
  }
  // Bits count from the top of each byte, so sample 10 is bit 5 of byte 1.
  if (depth == 1) return (row[i >> 3] >> (7 - (i & 7)) & 1) ? 255 : 0;
  return row[i];
}

}  // namespace

SaneDevice::~SaneDevice() { Close(); }

bool SaneDevice::GetNumber(const char* name, double* value) const {
  const int option = FindOption(name);
  if (option < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), option);
  SANE_Word w = 0;
  // A flag is a word as well but not a number, so it is refused; *value is written only on
  // success.
  if (!IsWordType(d) || d->type == SANE_TYPE_BOOL ||
      sane_control_option(Handle(m_handle), option, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
    return false;
  *value = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : w;
  return true;
}

bool SaneDevice::NumberRange(const char* name, double* min, double* max) const {
  const int option = FindOption(name);
  if (option < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), option);
  if (!IsWordType(d) || d->type == SANE_TYPE_BOOL || d->constraint_type != SANE_CONSTRAINT_RANGE)
    return false;
  const bool fixed = d->type == SANE_TYPE_FIXED;
  *min = fixed ? SANE_UNFIX(d->constraint.range->min) : d->constraint.range->min;
  *max = fixed ? SANE_UNFIX(d->constraint.range->max) : d->constraint.range->max;
  return true;
}

// SANE may round the value to what the device supports. That notice is not asked for here, so a
// caller who needs the exact setting has to read it back with GetNumber.
bool SaneDevice::SetNumber(const char* name, double value) {
  const int option = FindOption(name);
  if (option < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), option);
  if (!IsWordType(d) || d->type == SANE_TYPE_BOOL) return false;
  SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
  return sane_control_option(Handle(m_handle), option, SANE_ACTION_SET_VALUE, &w, nullptr) ==
         SANE_STATUS_GOOD;
}

std::vector<std::string> SaneDevice::StringChoices(const char* name) const {
  std::vector<std::string> choices;
  const int option = FindOption(name);
  if (option < 0) return choices;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), option);
  if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
    // The list ends with a null pointer. An option without such a list gives no choices, the same
    // as a missing option.
    for (int i = 0; d->constraint.string_list[i]; ++i) choices.push_back(d->constraint.string_list[i]);
  }
  return choices;
}

std::string SaneDevice::StringValue(const char* name) const {
  const int option = FindOption(name);
  if (option < 0) return std::string();
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), option);
  if (d->type != SANE_TYPE_STRING || d->size <= 0) return std::string();
  // One byte more than the option's size, so the text ends in a zero even if the device fills
  // every byte.
  std::vector<char> value(static_cast<std::size_t>(d->size) + 1, '\0');
  if (sane_control_option(Handle(m_handle), option, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
      SANE_STATUS_GOOD) {
    return std::string();
  }
  return value.data();
}

bool SaneDevice::AreaInPixels() const {
  // The unit of the right edge stands for all four edges.
  const int option = FindOption(SANE_NAME_SCAN_BR_X);
  if (option < 0) return false;
  return sane_get_option_descriptor(Handle(m_handle), option)->unit == SANE_UNIT_PIXEL;
}

bool SaneDevice::Open(const std::string& name, std::string* why) {
  // An open device is given up first, so after a failed Open none is open, not even the earlier
  // one.
  Close();
  SANE_Handle h = nullptr;
  const SANE_Status status = sane_open(name.c_str(), &h);
  if (status != SANE_STATUS_GOOD) {
    if (why) *why = sane_strstatus(status);
    return false;
  }
  m_handle = h;
  m_strName = name;
  const Resolutions r = ResolutionChoices();
  // The smallest resolution the device claims to take, or 0 when it names neither a range nor a
  // list.
  const int lowest = r.m_bRange           ? r.m_nMin
                     : r.m_values.empty() ? 0
                                          : *std::min_element(r.m_values.begin(), r.m_values.end());
  const int current = Resolution();
  // Some devices start with no usable resolution. A value of 0, which also stands for one that
  // cannot be read, or one below the lowest choice is replaced by the choice nearest 75: a range
  // of 100 to 600 gives 100, and a list of 50, 100 and 200 gives 50, as the first of two equally
  // near. Whether the device accepts it does not affect the result of Open.
  if (FindOption(SANE_NAME_SCAN_RESOLUTION) > 0 && current < std::max(lowest, 1)) {
    int wanted = 75;
    if (r.m_bRange) {
      // std::clamp needs an upper bound no lower than the lower one, which the inner max ensures
      // for a device that reports them reversed.
      wanted = std::clamp(wanted, r.m_nMin, std::max(r.m_nMin, r.m_nMax));
    } else if (!r.m_values.empty()) {
      wanted = *std::min_element(r.m_values.begin(), r.m_values.end(),
                                 [](int a, int b) { return std::abs(a - 75) < std::abs(b - 75); });
    }
    SetResolution(wanted);
  }
  return true;
}

void SaneDevice::Close() {
  // Makes a repeated call harmless, which Open and the destructor rely on.
  if (!m_handle) return;
  sane_close(Handle(m_handle));
  m_handle = nullptr;
  m_strName.clear();
}

int SaneDevice::FindOption(const char* name) const {
  if (!m_handle) return -1;
  // Option 0 holds the number of options, so the search starts at 1 and a hit is always positive.
  // A null descriptor marks the end. Group headings may have no name, and an option that the
  // present settings make inactive counts as missing.
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), i);
    if (!d) return -1;
    if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)) return i;
  }
}

std::vector<std::string> SaneDevice::Modes() const { return StringChoices(SANE_NAME_SCAN_MODE); }

std::string SaneDevice::Mode() const { return StringValue(SANE_NAME_SCAN_MODE); }

bool SaneDevice::SetMode(const std::string& mode) { return SetStringOption(SANE_NAME_SCAN_MODE, mode); }

bool SaneDevice::SetStringOption(const char* name, const std::string& text) {
  const int option = FindOption(name);
  if (option < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), option);
  // The option's size includes the closing zero, so a size of 5 takes at most 4 characters. Longer
  // text is refused, not cut, since a cut name could mean another choice.
  if (d->type != SANE_TYPE_STRING || d->size <= 0 || text.size() >= static_cast<std::size_t>(d->size)) {
    return false;
  }
  // The buffer has the option's full size, not the text's, because SANE may write back the value
  // it settled on.
  std::vector<char> value(static_cast<std::size_t>(d->size), '\0');
  std::memcpy(value.data(), text.c_str(), text.size());
  return sane_control_option(Handle(m_handle), option, SANE_ACTION_SET_VALUE, value.data(), nullptr) ==
         SANE_STATUS_GOOD;
}

SaneDevice::Resolutions SaneDevice::ResolutionChoices() const {
  Resolutions r;
  const int option = FindOption(SANE_NAME_SCAN_RESOLUTION);
  if (option < 0) return r;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), option);
  // An option with neither a range nor a list leaves the result empty, which tells the caller that
  // no choices are known.
  if (!IsWordType(d)) return r;
  if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
    r.m_bRange = true;
    r.m_nMin = ToDpi(d, d->constraint.range->min);
    r.m_nMax = ToDpi(d, d->constraint.range->max);
    r.m_nStep = ToDpi(d, d->constraint.range->quant);
  } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
    const SANE_Word* list = d->constraint.word_list;
    // The first word is the count, not a choice: 3, 75, 150, 300 stands for three resolutions.
    for (int i = 1; i <= list[0]; ++i) r.m_values.push_back(ToDpi(d, list[i]));
  }
  return r;
}

// Returns 0 when the device has no such option or its value cannot be read; Open and the scanned
// page's m_nDpi both take it from here.
int SaneDevice::Resolution() const {
  const int option = FindOption(SANE_NAME_SCAN_RESOLUTION);
  if (option < 0) return 0;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), option);
  SANE_Word w = 0;
  if (!IsWordType(d) ||
      sane_control_option(Handle(m_handle), option, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) {
    return 0;
  }
  return ToDpi(d, w);
}

bool SaneDevice::SetResolution(int dpi) { return SetWord(FindOption(SANE_NAME_SCAN_RESOLUTION), dpi); }

bool SaneDevice::SetNumberOption(const char* name, int value) { return SetWord(FindOption(name), value); }

// Takes the index straight from FindOption, so a missing option ends here as false. FromDpi only
// converts a whole number to the option's word type and therefore serves options other than the
// resolution too.
bool SaneDevice::SetWord(int option, int value) {
  if (option < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle(m_handle), option);
  if (!IsWordType(d)) return false;
  SANE_Word w = FromDpi(d, value);
  return sane_control_option(Handle(m_handle), option, SANE_ACTION_SET_VALUE, &w, nullptr) ==
         SANE_STATUS_GOOD;
}

void SaneDevice::Cancel() {
  // Set before SANE is told, so that a frame which still ends normally is recognised as cancelled
  // by Scan.
  m_bCancelled = true;
  if (m_handle) sane_cancel(Handle(m_handle));
}

// Scans one page, which may take several frames. On kFailed *why says what went wrong, and on any
// result but kScanned *image is empty. Progress runs from 0 to 1 over the page.
SaneDevice::ScanResult SaneDevice::Scan(ScannedImage* image, std::string* why,
                                        const std::function<void(double)>& progress) {
  if (!m_handle) {
    *why = "No device is open.";
    return kFailed;
  }
  SANE_Handle h = Handle(m_handle);
  // Both flags speak of the current scan only, so what the last one left is cleared.
  m_bCancelled = false;
  m_bNoDocs = false;
  int frame = 0;
  *image = ScannedImage();
  image->m_nDpi = Resolution();
  // Colour comes whole (RGB) or as three grey planes (three-pass scanners).
  std::vector<uint8_t> planes[3];
  bool colour = false;
  ScanResult result = kScanned;
  for (;;) {
    // SANE wants a new start for each frame, hence the call inside the loop.
    SANE_Status status = sane_start(h);
    if (status != SANE_STATUS_GOOD) {
      result = status == SANE_STATUS_CANCELLED ? kCancelled : kFailed;
      // Kept apart from other failures, because an empty feeder is the ordinary end of a batch.
      m_bNoDocs = status == SANE_STATUS_NO_DOCS;
      *why = sane_strstatus(status);
      break;
    }
    // The parameters are certain only after sane_start; before it they are an estimate. The line
    // size is a divisor further down, and Sample8 knows just these three depths, so anything else
    // ends the scan.
    SANE_Parameters p;
    if (sane_get_parameters(h, &p) != SANE_STATUS_GOOD || p.bytes_per_line <= 0 || p.pixels_per_line <= 0 ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
      *why = "The device reports a picture it cannot deliver.";
      result = kFailed;
      break;
    }
    std::vector<uint8_t> bytes;
    // Three-pass colour comes as three frames; a hand scanner does not know its height.
    const int frames = p.format == SANE_FRAME_RGB || p.format == SANE_FRAME_GRAY ? 1 : 3;
    // An unknown height is reported as -1 lines; expected is then 0 and no progress is given.
    const int64_t expected = p.lines > 0 ? int64_t{p.bytes_per_line} * p.lines : 0;
    const int thisFrame = frame++;
    auto step = [&](int64_t got) {
      // With three frames, the second one half read gives (1 + 0.5) / 3 = 0.5. The min holds a
      // frame at its share when more bytes arrive than were announced.
      if (progress && expected > 0)
        progress((thisFrame % frames + std::min(1.0, static_cast<double>(got) / expected)) / frames);
    };
    result = ReadFrame(h, &bytes, kMaxScanBytes, why, step);
    if (result != kScanned) break;
    // A device may answer a cancel with a normal end of frame, so the flag is checked as well as
    // the status.
    if (m_bCancelled) {
      result = kCancelled;
      break;
    }
    // The height comes from the bytes received, not from the announced lines, and an incomplete
    // last row is dropped: 1050 bytes at 100 a line make 10 lines.
    const int lines = static_cast<int>(bytes.size() / static_cast<std::size_t>(p.bytes_per_line));
    const int width = p.pixels_per_line;
    if (lines == 0) {
      *why = "The device sent no picture.";
      result = kFailed;
      break;
    }
    const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    // A line must be long enough for the samples it claims, or the loops below would read past it:
    // 1000 RGB pixels at 8 bits need 24000 bits, so at least 3000 bytes. The product is taken in
    // 64 bits so that it cannot overflow.
    if (int64_t{p.depth} * width * channels > int64_t{p.bytes_per_line} * 8) {
      *why = "The device reports a picture it cannot deliver.";
      result = kFailed;
      break;
    }
    if (p.format == SANE_FRAME_GRAY) {
      image->m_nWidth = width;
      image->m_nHeight = lines;
      image->m_nChannels = 1;
      if (p.depth == 1) {
        // Line art travels as it came: one bit a pixel, a set bit black.
        image->m_nDepth = 1;
        // The device's line size is kept with the untouched bytes, as its rows may be padded.
        image->m_nBytesPerLine = p.bytes_per_line;
        image->m_data = std::move(bytes);
      } else {
        image->m_nDepth = 8;
        // Padding at the end of the device's rows is left out, so a row is exactly as long as the
        // picture is wide.
        image->m_nBytesPerLine = width;
        image->m_data.resize(static_cast<std::size_t>(width) * lines);
        for (int y = 0; y < lines; ++y) {
          const uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * p.bytes_per_line;
          for (int x = 0; x < width; ++x)
            image->m_data[static_cast<std::size_t>(y) * width + x] = Sample8(row, x, p.depth);
        }
      }
    } else if (p.format == SANE_FRAME_RGB) {
      image->m_nWidth = width;
      image->m_nHeight = lines;
      image->m_nChannels = 3;
      image->m_nBytesPerLine = width * 3;
      image->m_data.resize(static_cast<std::size_t>(width) * 3 * lines);
      for (int y = 0; y < lines; ++y) {
        const uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * p.bytes_per_line;
        uint8_t* dst = image->m_data.data() + static_cast<std::size_t>(y) * width * 3;
        for (int i = 0; i < width * 3; ++i) dst[i] = Sample8(row, i, p.depth);
      }
    } else {
      // One plane of a three-pass scan, kept at 8 bits until the last.
      const int plane = p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1 : 2;
      colour = true;
      image->m_nWidth = width;
      // The planes can differ in height, and only rows present in all of them can be joined: 1000,
      // 998 and 1000 lines make 998.
      image->m_nHeight = image->m_nHeight ? std::min(image->m_nHeight, lines) : lines;
      planes[plane].resize(static_cast<std::size_t>(width) * lines);
      for (int y = 0; y < lines; ++y) {
        const uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * p.bytes_per_line;
        for (int x = 0; x < width; ++x)
          planes[plane][static_cast<std::size_t>(y) * width + x] = Sample8(row, x, p.depth);
      }
    }
    // Until the device marks its last frame, the loop starts the next one.
    if (p.last_frame) break;
  }
  // SANE needs this after a complete page as well as after a failure, to end the operation before
  // the next scan.
  sane_cancel(h);
  if (result != kScanned) {
    *image = ScannedImage();
    return result;
  }
  if (colour) {
    const std::size_t n = static_cast<std::size_t>(image->m_nWidth) * image->m_nHeight;
    for (const auto& plane : planes) {
      // A colour that never came leaves its plane empty, so this check also finds a missing frame
      // and keeps the loop below within each plane.
      if (plane.size() < n) {
        *why = "The device did not send all three colours.";
        *image = ScannedImage();
        return kFailed;
      }
    }
    image->m_nChannels = 3;
    image->m_nDepth = 8;
    image->m_nBytesPerLine = image->m_nWidth * 3;
    image->m_data.resize(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
      // Interleaves the planes as red, green, blue: the green sample of pixel 2 goes to byte 3 * 2
      // + 1 = 7.
      for (int c = 0; c < 3; ++c) image->m_data[3 * i + c] = planes[c][i];
    }
  }
  return kScanned;
}

}  // namespace fw
