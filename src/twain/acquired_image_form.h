#pragma once

#include <functional>
#include <string>

#include "image/raster_image.h"

namespace fw {

// The values of the "Acquired Image" dialog and its rules, without the window: the proposed file name, the
// width and height kept in the acquired image's ratio, the quality. The desktop dialog shows these fields
// and forwards its edits' text changes here.
class AcquiredImageForm {
 public:
  static constexpr int kDefaultQuality = 80;

  // The form for an acquired image: its size, quality 80 and a free name in the image directory.
  AcquiredImageForm(const RasterImage& image, const std::string& imageDirectory);
  AcquiredImageForm(int width, int height, const std::string& fileName);

  // directory + "img%d.jpg" for the first N from 0 whose file cannot be opened for reading. The directory
  // text is used as it is, so one without its trailing separator runs into the name.
  static std::string ProposeFileName(const std::string& directory);
  // The number a text starts with, as atoi reads it (blanks, a sign, digits); 0 without digits. Values
  // beyond an int are clamped.
  static int LeadingInt(const std::string& text);
  // typed x numerator / denominator, truncated; 0 for a zero denominator; clamped to an int.
  static int Proportional(int typed, int numerator, int denominator);

  // The width edit's text changed: unless this form is already rewriting an edit, calls setHeight with
  // the height in the acquired image's ratio (while it runs, further changes are ignored).
  void WidthTextChanged(const std::string& text, const std::function<void(const std::string&)>& setHeight);
  // The reverse, for the height edit.
  void HeightTextChanged(const std::string& text, const std::function<void(const std::string&)>& setWidth);

  std::string m_strFileName;
  // Until the dialog's OK these hold the acquired image's size, so the ratio never drifts.
  int m_nHeight = 0;
  int m_nWidth = 0;
  int m_nQuality = kDefaultQuality;
  bool m_bUpdating = false;
};

}  // namespace fw
