/*
 * Supplies the dialog's starting values and keeps its two size edits in step. An edited text is
 * parsed to an int, scaled by the stored size and passed to the other edit through a callback. The
 * handlers only read the stored size, so rounding does not build up from one keystroke to the
 * next.
 */
#include "twain/acquired_image_form.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "base/file_system.h"

namespace fw {

AcquiredImageForm::AcquiredImageForm(const RasterImage& image, const std::string& imageDirectory)
    : AcquiredImageForm(image.m_nWidth, image.m_nHeight, ProposeFileName(imageDirectory)) {}

AcquiredImageForm::AcquiredImageForm(int width, int height, const std::string& fileName)
    : m_strFileName(fileName), m_nHeight(height), m_nWidth(width) {}

std::string AcquiredImageForm::ProposeFileName(const std::string& directory) {
  for (int n = 0;; ++n) {
    const std::string name = directory + "img" + std::to_string(n) + ".jpg";
    std::FILE* file = OpenFile(name, "rb");
    // At INT_MAX the name is returned even if taken, since another ++n would overflow.
    if (!file || n == INT_MAX) {
      if (file) std::fclose(file);
      return name;
    }
    std::fclose(file);
  }
}

int AcquiredImageForm::LeadingInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Later digits are consumed but not added, so value peaks below 22 billion and cannot
    // overflow.
    if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  return static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}

int AcquiredImageForm::Proportional(int typed, int numerator, int denominator) {
  if (denominator == 0) return 0;
  // Widened before multiplying: 300 typed as the width of an 800 x 600 image gives 300 * 600 / 800
  // = 225.
  const long long value = static_cast<long long>(typed) * numerator / denominator;
  return static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}

void AcquiredImageForm::WidthTextChanged(const std::string& text,
                                         const std::function<void(const std::string&)>& setHeight) {
  if (m_bUpdating) return;
  // Setting the other edit may report a change of its own. Without the flag, rounding could
  // overwrite the typed number: at 800 x 600, width 7 gives height 5, which would give back width
  // 6.
  m_bUpdating = true;
  setHeight(std::to_string(Proportional(LeadingInt(text), m_nHeight, m_nWidth)));
  m_bUpdating = false;
}

void AcquiredImageForm::HeightTextChanged(const std::string& text,
                                          const std::function<void(const std::string&)>& setWidth) {
  if (m_bUpdating) return;
  m_bUpdating = true;
  setWidth(std::to_string(Proportional(LeadingInt(text), m_nWidth, m_nHeight)));
  m_bUpdating = false;
}

}  // namespace fw
