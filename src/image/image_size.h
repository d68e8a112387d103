#pragma once

namespace fw {

// A width and height in pixels: a picture's, as shown, or a thumbnail's.
struct ImageSize {
  int m_nWidth = 0;
  int m_nHeight = 0;
};

}  // namespace fw
