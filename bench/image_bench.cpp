// Thumbnail costs on a 6000 x 4000 photograph-sized image: JPEG decode, the width-then-height resample to
// 64 pixels wide, and writing the thumbnail. Throughput is in megapixels of the image each step reads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/image/resample_reference.h"
#include "image/bmp_writer.h"
#include "image/jpeg_reader.h"
#include "image/jpeg_writer.h"
#include "image/line_pass.h"
#include "image/raster_image.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kThumbWidth = 64;
// Adding half the divisor rounds to the nearest row: (4000 * 64 + 3000) / 6000 is 43, where plain
// integer division would cut 42.67 down to 42.
constexpr int kThumbHeight = (kHeight * kThumbWidth + kWidth / 2) / kWidth;  // 43

// Smooth shading with some texture, so the encoder meets detail as in a photograph.
std::unique_ptr<fw::RasterImage> Synthetic() {
  auto image = std::make_unique<fw::RasterImage>();
  image->Allocate(kWidth, kHeight, 3, 24);
  // A fixed seed gives the same pixels on every run, so timings of different runs compare the same
  // work.
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = image->Row(y);
    for (int x = 0; x < kWidth; ++x, row += 3) {
      noise = noise * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the grain runs from -8 to 7.
      const int grain = static_cast<int>(noise >> 28) - 8;
      const double wave = 40 * std::sin(x / 90.0) * std::cos(y / 70.0);
      // The ramp reaches 199 and the wave swings by up to 40 either way, so the sum can run from
      // about -28 to 266. Without the clamp the cast would wrap bright pixels to dark ones.
      row[0] =
          static_cast<uint8_t>(std::clamp(x * 200 / kWidth + static_cast<int>(wave) + grain + 20, 0, 255));
      row[1] =
          static_cast<uint8_t>(std::clamp(y * 200 / kHeight - static_cast<int>(wave) + grain + 20, 0, 255));
      // A checkerboard of 40-pixel squares gives the encoder hard edges besides the smooth
      // shading.
      row[2] = static_cast<uint8_t>(std::clamp(((x / 40 + y / 40) % 2) * 60 + grain + 90, 0, 255));
    }
  }
  return image;
}

// Holds the photograph both as a JPEG file and as the pixels decoded from it, in a scratch
// directory that lives as long as the object. Any failure during set-up aborts, so the benchmarks
// can use both without checking.
struct Fixture {
  std::string dir;
  std::string jpeg;
  std::unique_ptr<fw::RasterImage> decoded;

  Fixture() {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string.
    std::string templ = (std::filesystem::temp_directory_path() / "folioweave-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    dir = templ + "/";
    jpeg = dir + "large.jpg";
    if (!fw::JpegWriter(90).Write(*Synthetic(), jpeg)) std::abort();
    decoded = fw::JpegReader().Read(jpeg);
    if (!decoded) std::abort();
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

// The fixture is built on the first call and removed at normal exit. Benchmarks call this before
// their timing loop, which keeps the slow set-up out of the figures.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Call it after the loop, when the iteration count is final. The library divides the total by the
// measured time: 10 iterations of 24,000,000 pixels in 2 seconds show as 120.
void SetRate(benchmark::State& state, double pixels) {
  state.counters["MP/s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Scaling changes an image in place, so each run needs its own copy of the shared pixels.
// Allocating with the same dimensions, channels and depth is what makes room for the source's
// m_nSize bytes.
std::unique_ptr<fw::RasterImage> Copy(const fw::RasterImage& image) {
  auto copy = std::make_unique<fw::RasterImage>();
  copy->Allocate(image.m_nWidth, image.m_nHeight, image.m_nChannels, image.m_nBitsPerPixel);
  std::memcpy(copy->m_pBits.get(), image.m_pBits.get(), static_cast<size_t>(image.m_nSize));
  return copy;
}

void BM_DecodeJpeg(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    auto image = fw::JpegReader().Read(f.jpeg);
    benchmark::DoNotOptimize(image.get());
  }
  SetRate(state, double{kWidth} * kHeight);
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

void BM_ScaleToThumbnail(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    // Copying about 72 MB of pixels would otherwise count as scaling time.
    state.PauseTiming();
    auto image = Copy(*f.decoded);
    state.ResumeTiming();
    image->ScaleWidth(kThumbWidth);
    // Coming second, this pass reads only 64 x 4000 pixels instead of 6000 x 4000.
    image->ScaleHeight(kThumbHeight);
    benchmark::DoNotOptimize(image->m_pBits.get());
  }
  SetRate(state, double{kWidth} * kHeight);
}
BENCHMARK(BM_ScaleToThumbnail)->Unit(benchmark::kMillisecond);

// The width pass alone, 6000 -> 64 over 4000 rows: the part of a thumbnail that reads every pixel.
void BM_ScaleWidth(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    auto image = Copy(*f.decoded);
    state.ResumeTiming();
    image->ScaleWidth(kThumbWidth);
    benchmark::DoNotOptimize(image->m_pBits.get());
  }
  SetRate(state, double{kWidth} * kHeight);
}
BENCHMARK(BM_ScaleWidth)->Unit(benchmark::kMillisecond);

// The same pass on rows that are in cache, as they are when each row is resampled as soon as it is decoded.
void BM_ScaleWidthHotRows(benchmark::State& state) {
  Fixture& f = Shared();
  const fw::LinePass pass(kWidth, kThumbWidth, 3);
  std::vector<uint8_t> out(kThumbWidth * 3);
  for (auto _ : state) {
    // Only rows 0 to 15 are read, about 288 KB in all, yet 4000 passes still run, so the rate
    // compares directly with BM_ScaleWidth.
    for (int y = 0; y < kHeight; ++y) pass.Run(f.decoded->Row(y % 16), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  SetRate(state, double{kWidth} * kHeight);
}
BENCHMARK(BM_ScaleWidthHotRows)->Unit(benchmark::kMillisecond);

// The plain algorithm the optimised passes must match, for comparison.
void BM_ScaleToThumbnailPlain(benchmark::State& state) {
  Fixture& f = Shared();
  // The source is const and each reference pass returns a new image, so one copy made before the
  // loop serves all iterations.
  const fw::test::RefImage source{
      kWidth, kHeight,
      std::vector<uint8_t>(f.decoded->m_pBits.get(), f.decoded->m_pBits.get() + f.decoded->m_nSize)};
  for (auto _ : state) {
    auto thumb = fw::test::RefScaleHeight(fw::test::RefScaleWidth(source, kThumbWidth), kThumbHeight);
    benchmark::DoNotOptimize(thumb.bytes.data());
  }
  SetRate(state, double{kWidth} * kHeight);
}
BENCHMARK(BM_ScaleToThumbnailPlain)->Unit(benchmark::kMillisecond);

std::unique_ptr<fw::RasterImage> Thumbnail() {
  auto thumb = Copy(*Shared().decoded);
  thumb->ScaleWidth(kThumbWidth);
  thumb->ScaleHeight(kThumbHeight);
  return thumb;
}

void BM_WriteThumbnailJpeg(benchmark::State& state) {
  auto thumb = Thumbnail();
  const std::string path = Shared().dir + "thumb.jpg";
  for (auto _ : state) benchmark::DoNotOptimize(fw::JpegWriter(75).Write(*thumb, path));
  // The rate counts the thumbnail's 64 x 43 = 2752 pixels, not the photograph's, so it can't be
  // set against the decode and scale rates as a share of the same work.
  SetRate(state, double{kThumbWidth} * kThumbHeight);
}
BENCHMARK(BM_WriteThumbnailJpeg)->Unit(benchmark::kMicrosecond);

void BM_WriteThumbnailBmp(benchmark::State& state) {
  auto thumb = Thumbnail();
  const std::string path = Shared().dir + "thumb.bmp";
  for (auto _ : state) benchmark::DoNotOptimize(fw::BmpWriter().Write(*thumb, nullptr, path));
  SetRate(state, double{kThumbWidth} * kThumbHeight);
}
BENCHMARK(BM_WriteThumbnailBmp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
