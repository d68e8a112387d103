#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/global_memory.h"
#include "image/dib_image.h"
#include "image/raster_image.h"
#include "twain/acquired_image_form.h"

namespace fw {

// The main frame's handling of one transferred image, without its windows.
//
// Takes the DIB into `dib` (which keeps it until the next one) and makes a 24-bit image of it: 24, 16 and
// 32 bits directly; 1, 4 and 8 bits by expanding the indices with the colour table (an index beyond it
// is black). Null for no handle or a DIB that cannot be read.
std::unique_ptr<RasterImage> AcquiredRasterImage(DibImage& dib, GlobalHandle handle);

// JPEG's largest side.
inline constexpr int kMaxAcquiredSide = 65500;

// Why an acquired image cannot be saved with these values, in the dialog's words ("Width must be 1 to
// 65500 pixels.", "The folder /scans/ does not exist."); empty when it can.
std::string AcquiredImageProblem(int width, int height, const std::string& fileName);

// The rest of OnImageAcquired: builds the form for the image directory, lets `runDialog` edit it (false
// is Cancel), then scales the image to the form's size and writes it as JPEG at the form's quality. The
// file name to add to the working list, or none after Cancel or a failure; a failure (values that cannot
// make a file, a write that fails) is handed to `report` in a sentence, so nothing unwritten is listed.
std::optional<std::string> SaveAcquiredImage(RasterImage& image, const std::string& imageDirectory,
                                             const std::function<bool(AcquiredImageForm&)>& runDialog,
                                             const std::function<void(const std::string&)>& report = {});

}  // namespace fw
