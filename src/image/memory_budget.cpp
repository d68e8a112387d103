/*
 * Words the refusal of a decode for people, putting both the needed size and the budget through
 * the same rounding.
 */
#include "image/memory_budget.h"

#include <cstdio>

namespace fw {

std::string DescribeBytes(int64_t bytes) {
  char text[32];
  const double mb = static_cast<double>(bytes) / (1 << 20);
  // Units are binary: 1536 MB reads "1.5 GB", while anything below 1 MB, zero included, reads "1
  // MB".
  if (mb >= 1024)
    std::snprintf(text, sizeof text, "%.1f GB", mb / 1024);
  else
    std::snprintf(text, sizeof text, "%.0f MB", mb < 1 ? 1.0 : mb);
  return text;
}

std::string OverBudgetText(int width, int height, int64_t needed, int64_t budget) {
  return "Decoding its " + std::to_string(width) + " x " + std::to_string(height) + " pixels needs " +
         DescribeBytes(needed) + " of memory, more than the " + DescribeBytes(budget) + " one photo may use";
}

}  // namespace fw
