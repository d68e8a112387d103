#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "sane_manager/scanned_image.h"

namespace fw {

// One open SANE device with the options the source's window offers (scan mode and resolution) and a
// page scan.
//
// Thread contract: one thread (the helper's) for everything; Cancel may also come from another thread
// while Scan runs. The helper calls it from Scan's progress callback.
class SaneDevice {
 public:
  // The resolutions a device accepts: a range (m_nStep 0 means any value) or a list.
  struct Resolutions {
    bool m_bRange = false;
    int m_nMin = 0, m_nMax = 0, m_nStep = 0;
    std::vector<int> m_values;
  };
  enum ScanResult { kScanned, kCancelled, kFailed };

  // Scans larger than this are refused rather than held in memory.
  static constexpr int64_t kMaxScanBytes = int64_t{1} << 30;

  SaneDevice() = default;
  ~SaneDevice();
  SaneDevice(const SaneDevice&) = delete;
  SaneDevice& operator=(const SaneDevice&) = delete;

  // Opens the device; a resolution below what it accepts (some backends start there) becomes 75 dpi, or
  // the nearest it accepts.
  bool Open(const std::string& name, std::string* why);
  void Close();
  bool IsOpen() const { return m_handle != nullptr; }
  const std::string& Name() const { return m_strName; }

  // The "mode" option's choices and value; empty when the device has no such option.
  std::vector<std::string> Modes() const;
  std::string Mode() const;
  bool SetMode(const std::string& mode);
  Resolutions ResolutionChoices() const;
  int Resolution() const;  // dpi, 0 when the device has no resolution option
  bool SetResolution(int dpi);
  // Any integer, fixed-point, boolean or string option by its SANE name (for options the window does not
  // show).
  bool SetNumberOption(const char* name, int value);
  bool SetStringOption(const char* name, const std::string& value);
  // An integer or fixed-point option as a number: its value, and its range when it has one.
  bool GetNumber(const char* name, double* value) const;
  bool NumberRange(const char* name, double* min, double* max) const;
  bool SetNumber(const char* name, double value);
  // A string option's choices and value; empty when the device lacks it.
  std::vector<std::string> StringChoices(const char* name) const;
  std::string StringValue(const char* name) const;
  bool HasOption(const char* name) const { return FindOption(name) > 0; }
  // Whether the scan area's options count pixels rather than millimetres.
  bool AreaInPixels() const;

  // Scans one page (all its frames) into *image. Blocks until done; `progress`, when given, hears the
  // share done so far (0 to 1) after every block read, on the scanning thread.
  ScanResult Scan(ScannedImage* image, std::string* why, const std::function<void(double)>& progress = {});
  // The SANE status of the last failed Scan: feeders say SANE_STATUS_NO_DOCS when they run out.
  bool OutOfDocuments() const { return m_bNoDocs; }
  // Ends a running Scan with kCancelled; callable from any thread.
  void Cancel();

 private:
  int FindOption(const char* name) const;
  bool SetWord(int option, int value);

  void* m_handle = nullptr;
  std::string m_strName;
  std::atomic<bool> m_bCancelled{false};
  bool m_bNoDocs = false;
};

}  // namespace fw
