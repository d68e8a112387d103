// The shrink is fast without changing a single result: every term of the area sum (an 8-bit value times a
// weight that is a difference of single-precision positions) and every partial sum fits in 33 significant
// bits, so the double-precision sum is exact in any order. That lets whole-pixel runs be summed as
// integers, many pixels at once, and only the two fractional edge pixels be weighted. The enlargement
// keeps the list order, since its sinc weights have no such bound.
#include "image/line_pass.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define FW_LINE_PASS_AVX2 1
#endif

namespace fw {

namespace {

// Beyond this many terms an output's whole-pixel run is summed quicker many pixels at once.
constexpr int kMostTaps = 8;

// The per-channel sums of count R, G, B pixels at p.
inline void SumRunScalar(const uint8_t* p, int count, uint64_t* r, uint64_t* g, uint64_t* b) {
  uint64_t sr = 0, sg = 0, sb = 0;
  for (; count > 0; --count, p += 3) {
    sr += p[0];
    sg += p[1];
    sb += p[2];
  }
  *r += sr;
  *g += sg;
  *b += sb;
}

#if defined(__SSE2__)

// 16 pixels at a time: three 16-byte loads hold 48 bytes, byte k being channel k % 3. Each channel's bytes
// are masked out and summed with the byte sum-of-differences against zero, into 64-bit lanes that cannot
// overflow. Blue is the block's whole sum less red and green.
inline void SumRun(const uint8_t* p, int count, const uint8_t* end, uint64_t* r, uint64_t* g, uint64_t* b) {
  alignas(16) static const uint8_t kMasks[2][3][16] = {
      {{255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255},
       {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0},
       {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0}},
      {{0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0},
       {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255},
       {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0}},
  };
  *r = *g = *b = 0;
  if (count <= 0) return;
  const __m128i zero = _mm_setzero_si128();
  const __m128i* masks = reinterpret_cast<const __m128i*>(kMasks);
  const __m128i red0 = _mm_load_si128(masks + 0), red1 = _mm_load_si128(masks + 1),
                red2 = _mm_load_si128(masks + 2);
  const __m128i green0 = _mm_load_si128(masks + 3), green1 = _mm_load_si128(masks + 4),
                green2 = _mm_load_si128(masks + 5);
  __m128i red = zero, green = zero, all = zero;
  auto add = [&](__m128i v0, __m128i v1, __m128i v2) {
    all = _mm_add_epi64(all, _mm_add_epi64(_mm_sad_epu8(v0, zero),
                                           _mm_add_epi64(_mm_sad_epu8(v1, zero), _mm_sad_epu8(v2, zero))));
    red = _mm_add_epi64(red, _mm_add_epi64(_mm_sad_epu8(_mm_and_si128(v0, red0), zero),
                                           _mm_add_epi64(_mm_sad_epu8(_mm_and_si128(v1, red1), zero),
                                                         _mm_sad_epu8(_mm_and_si128(v2, red2), zero))));
    green = _mm_add_epi64(green, _mm_add_epi64(_mm_sad_epu8(_mm_and_si128(v0, green0), zero),
                                               _mm_add_epi64(_mm_sad_epu8(_mm_and_si128(v1, green1), zero),
                                                             _mm_sad_epu8(_mm_and_si128(v2, green2), zero))));
  };
  for (; count >= 16; count -= 16, p += 48)
    add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
  // The last few pixels as one more block with the bytes past them masked off, when the row's end allows
  // the whole block to be read.
  if (count > 0 && p + 48 <= end) {
    alignas(16) static const uint8_t kTail[96] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                  255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                  255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                                  255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const uint8_t* mask = kTail + 48 - 3 * count;
    auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    add(_mm_and_si128(load(p), load(mask)), _mm_and_si128(load(p + 16), load(mask + 16)),
        _mm_and_si128(load(p + 32), load(mask + 32)));
    count = 0;
  }
  alignas(16) uint64_t lanes[3][2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), red);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), green);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), all);
  *r = lanes[0][0] + lanes[0][1];
  *g = lanes[1][0] + lanes[1][1];
  *b = lanes[2][0] + lanes[2][1] - *r - *g;
  SumRunScalar(p, count, r, g, b);
}

#else

inline void SumRun(const uint8_t* p, int count, const uint8_t*, uint64_t* r, uint64_t* g, uint64_t* b) {
  *r = *g = *b = 0;
  SumRunScalar(p, count, r, g, b);
}

#endif

// One row of the shrink with a given run summer; inlined into each caller so that the summer's
// instructions are those of the caller's target.
template <class Sum>
__attribute__((always_inline)) inline void ShrinkWith(Sum sum, const uint8_t* in, int oldSize, uint8_t* out,
                                                      const LinePass::AreaSpan* first,
                                                      const LinePass::AreaSpan* last,
                                                      const std::vector<LinePass::EdgeTerm>& edges,
                                                      float inv) {
  const uint8_t* const end = in + size_t{3} * static_cast<size_t>(oldSize);
  for (const LinePass::AreaSpan* at = first; at != last; ++at) {
    const LinePass::AreaSpan& span = *at;
    uint64_t r, g, b;
    sum(in + span.m_nFirst * 3, span.m_nLast - span.m_nFirst, end, &r, &g, &b);
    double sr = static_cast<double>(r), sg = static_cast<double>(g), sb = static_cast<double>(b);
    for (int t = span.m_nEdgeBegin; t < span.m_nEdgeEnd; ++t) {
      const LinePass::EdgeTerm& edge = edges[static_cast<size_t>(t)];
      const uint8_t* p = in + edge.m_nSource * 3;
      sr += p[0] * edge.m_dWeight;
      sg += p[1] * edge.m_dWeight;
      sb += p[2] * edge.m_dWeight;
    }
    out[0] = LinePass::Finish(sr, inv);
    out[1] = LinePass::Finish(sg, inv);
    out[2] = LinePass::Finish(sb, inv);
    out += 3;
  }
}

#if defined(FW_LINE_PASS_AVX2)

// The byte masks of one channel over a 96-byte block of 32 pixels, read as three 32-byte loads.
struct Avx2Masks {
  alignas(32) uint8_t m_bytes[2][3][32];
};
constexpr Avx2Masks MakeAvx2Masks() {
  Avx2Masks m{};
  for (int channel = 0; channel < 2; ++channel)
    for (int load = 0; load < 3; ++load)
      for (int i = 0; i < 32; ++i) m.m_bytes[channel][load][i] = (32 * load + i) % 3 == channel ? 255 : 0;
  return m;
}

// As SumRun, 32 pixels at a time in 256-bit registers; the last pixels go through SumRun.
__attribute__((target("avx2"))) inline void SumRunAvx2(const uint8_t* p, int count, const uint8_t* end,
                                                       uint64_t* r, uint64_t* g, uint64_t* b) {
  static constexpr Avx2Masks kMasks = MakeAvx2Masks();
  uint64_t sr = 0, sg = 0, sb = 0;
  if (count >= 32) {
    const __m256i* masks = reinterpret_cast<const __m256i*>(kMasks.m_bytes);
    const __m256i red0 = _mm256_load_si256(masks + 0), red1 = _mm256_load_si256(masks + 1),
                  red2 = _mm256_load_si256(masks + 2);
    const __m256i green0 = _mm256_load_si256(masks + 3), green1 = _mm256_load_si256(masks + 4),
                  green2 = _mm256_load_si256(masks + 5);
    const __m256i zero = _mm256_setzero_si256();
    __m256i red = zero, green = zero, all = zero;
    for (; count >= 32; count -= 32, p += 96) {
      const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
      const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
      all = _mm256_add_epi64(
          all, _mm256_add_epi64(_mm256_sad_epu8(v0, zero),
                                _mm256_add_epi64(_mm256_sad_epu8(v1, zero), _mm256_sad_epu8(v2, zero))));
      red = _mm256_add_epi64(
          red, _mm256_add_epi64(_mm256_sad_epu8(_mm256_and_si256(v0, red0), zero),
                                _mm256_add_epi64(_mm256_sad_epu8(_mm256_and_si256(v1, red1), zero),
                                                 _mm256_sad_epu8(_mm256_and_si256(v2, red2), zero))));
      green = _mm256_add_epi64(
          green, _mm256_add_epi64(_mm256_sad_epu8(_mm256_and_si256(v0, green0), zero),
                                  _mm256_add_epi64(_mm256_sad_epu8(_mm256_and_si256(v1, green1), zero),
                                                   _mm256_sad_epu8(_mm256_and_si256(v2, green2), zero))));
    }
    alignas(32) uint64_t lanes[3][4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), red);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), green);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), all);
    sr = lanes[0][0] + lanes[0][1] + lanes[0][2] + lanes[0][3];
    sg = lanes[1][0] + lanes[1][1] + lanes[1][2] + lanes[1][3];
    sb = lanes[2][0] + lanes[2][1] + lanes[2][2] + lanes[2][3] - sr - sg;
  }
  SumRun(p, count, end, r, g, b);
  *r += sr;
  *g += sg;
  *b += sb;
}

__attribute__((target("avx2"))) void ShrinkRowAvx2(const uint8_t* in, int oldSize, uint8_t* out,
                                                   const std::vector<LinePass::AreaSpan>& spans,
                                                   const std::vector<LinePass::EdgeTerm>& edges, float inv) {
  ShrinkWith(SumRunAvx2, in, oldSize, out, spans.data(), spans.data() + spans.size(), edges, inv);
}

// Four bytes at p as four doubles.
__attribute__((target("avx2"))) inline __m256d LoadFour(const uint8_t* p) {
  int32_t word;
  std::memcpy(&word, p, sizeof word);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

// LinePass::Finish on four sums at once: the product in double, rounded to single precision, then
// held to 0 .. 255 and truncated (a NaN, which max turns into 0, gives 0 as there). Stores 4 bytes.
__attribute__((target("avx2"))) inline void FinishFour(__m256d sums, __m256d inv, uint8_t* out) {
  const __m128 v = _mm_min_ps(_mm_max_ps(_mm256_cvtpd_ps(_mm256_mul_pd(sums, inv)), _mm_setzero_ps()),
                              _mm_set1_ps(255.0f));
  const __m128i bytes = _mm_shuffle_epi8(_mm_cvttps_epi32(v), _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1,
                                                                            -1, -1, -1, -1, -1, -1, -1));
  const int32_t word = _mm_cvtsi128_si32(bytes);
  std::memcpy(out, &word, sizeof word);
}

// The small-ratio shrink by its fixed terms, one output pixel's R, G, B (and a byte beyond, written
// over by the next pixel) in the lanes of one register. Only outputs whose terms all lie before the
// row's last pixel come here, so the four-byte loads and stores stay inside the row; the rest go the
// span way. The products are exact, so the fused multiply-add gives the same sums as a multiply and
// an add; the term count is a template argument so that the terms' loop unrolls.
template <int kTaps>
__attribute__((target("avx2,fma"))) void ShrinkRowTaps(const uint8_t* in, int oldSize, uint8_t* out,
                                                       const LinePass& pass) {
  const int* sources = pass.TapSources().data();
  const double* weights = pass.TapWeights().data();
  const __m256d inv = _mm256_set1_pd(static_cast<double>(pass.Inverse()));
  const int count = pass.TapOutputsBeforeLast();
  int j = 0;
  for (; j < count; ++j, sources += kTaps, weights += kTaps) {
    __m256d sum = _mm256_setzero_pd();
    for (int t = 0; t < kTaps; ++t)
      sum = _mm256_fmadd_pd(LoadFour(in + 3 * sources[t]), _mm256_set1_pd(weights[t]), sum);
    FinishFour(sum, inv, out + 3 * static_cast<size_t>(j));
  }
  const auto& spans = pass.Spans();
  ShrinkWith(SumRunAvx2, in, oldSize, out + 3 * static_cast<size_t>(j), spans.data() + j,
             spans.data() + spans.size(), pass.Edges(), pass.Inverse());
}

using TapsKernel = void (*)(const uint8_t*, int, uint8_t*, const LinePass&);
constexpr TapsKernel kTapsKernels[kMostTaps + 1] = {nullptr,           ShrinkRowTaps<1>, ShrinkRowTaps<2>,
                                                    ShrinkRowTaps<3>, ShrinkRowTaps<4>, ShrinkRowTaps<5>,
                                                    ShrinkRowTaps<6>, ShrinkRowTaps<7>, ShrinkRowTaps<8>};

// One output row of the height pass from the rows its terms name, 16 bytes at a time in four
// registers.
__attribute__((target("avx2,fma"))) void ShrinkColumnsRowAvx2(const uint8_t* const* rows, const double* weights,
                                                              int taps, float invSingle, uint8_t* out,
                                                              size_t stride) {
  const __m256d inv = _mm256_set1_pd(static_cast<double>(invSingle));
  size_t i = 0;
  for (; i + 16 <= stride; i += 16) {
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    for (int t = 0; t < taps; ++t) {
      const __m256d w = _mm256_set1_pd(weights[t]);
      const uint8_t* p = rows[t] + i;
      a0 = _mm256_fmadd_pd(LoadFour(p), w, a0);
      a1 = _mm256_fmadd_pd(LoadFour(p + 4), w, a1);
      a2 = _mm256_fmadd_pd(LoadFour(p + 8), w, a2);
      a3 = _mm256_fmadd_pd(LoadFour(p + 12), w, a3);
    }
    FinishFour(a0, inv, out + i);
    FinishFour(a1, inv, out + i + 4);
    FinishFour(a2, inv, out + i + 8);
    FinishFour(a3, inv, out + i + 12);
  }
  for (; i + 4 <= stride; i += 4) {
    __m256d a = _mm256_setzero_pd();
    for (int t = 0; t < taps; ++t) a = _mm256_fmadd_pd(LoadFour(rows[t] + i), _mm256_set1_pd(weights[t]), a);
    FinishFour(a, inv, out + i);
  }
  for (; i < stride; ++i) {
    double sum = 0;
    for (int t = 0; t < taps; ++t) sum += rows[t][i] * weights[t];
    out[i] = LinePass::Finish(sum, invSingle);
  }
}

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

bool HaveAvx2Fma() {
  static const bool have = HaveAvx2() && __builtin_cpu_supports("fma");
  return have;
}

#else

bool HaveAvx2Fma() { return false; }

#endif

}  // namespace

LinePass::LinePass(int oldSize, int newSize, int filterRadius) : m_nOld(oldSize), m_nNew(newSize) {
  if (Shrinks()) {
    PlanArea();
    PlanTaps();
  } else {
    const int radius = std::max(filterRadius, 0);
    const std::vector<float> kernel =
        BuildKernel(radius, static_cast<float>(oldSize) / static_cast<float>(newSize));
    m_contributors = BuildContributors(kernel, radius, oldSize, newSize);
  }
}

// Walks the area average for one line, as the sum would visit it, and records each output's weights once.
void LinePass::PlanArea() {
  const float f = static_cast<float>(m_nOld) / static_cast<float>(m_nNew);
  m_fInv = 1.0f / f;
  m_spans.resize(static_cast<size_t>(m_nNew));
  float start = 0;
  int k = 0;
  for (int x = 0; x < m_nNew; ++x) {
    AreaSpan& span = m_spans[static_cast<size_t>(x)];
    span.m_nEdgeBegin = static_cast<int>(m_edges.size());
    const double end = static_cast<double>(start) + f;
    const int e = static_cast<int>(end);
    double h = start;
    bool haveRun = false;
    for (; k <= e; ++k) {
      const int source = std::min(k, m_nOld - 1);
      const double weight = (k == e) ? end - h : (k + 1) - h;
      h = k + 1;
      if (weight == 0) continue;  // adds an exact zero to a non-negative sum
      if (weight == 1 && (!haveRun || source == span.m_nLast)) {
        if (!haveRun) span.m_nFirst = span.m_nLast = source;
        haveRun = true;
        ++span.m_nLast;
      } else {
        m_edges.push_back({source, weight});
      }
    }
    span.m_nEdgeEnd = static_cast<int>(m_edges.size());
    start = static_cast<float>(end);
    k = e;
  }
}

// Each output's terms in source order: the edge before its run, the run, the edges after it. The sum is
// exact in any order (see the top of this file), padding terms add an exact 0.
void LinePass::PlanTaps() {
  int most = 0;
  for (const AreaSpan& span : m_spans)
    most = std::max(most, span.m_nLast - span.m_nFirst + span.m_nEdgeEnd - span.m_nEdgeBegin);
  if (most == 0 || most > kMostTaps) return;
  m_nTaps = most;
  m_tapSources.reserve(m_spans.size() * static_cast<size_t>(most));
  m_tapWeights.reserve(m_spans.size() * static_cast<size_t>(most));
  for (const AreaSpan& span : m_spans) {
    const size_t begin = m_tapSources.size();
    auto add = [&](int source, double weight) {
      m_tapSources.push_back(source);
      m_tapWeights.push_back(weight);
    };
    int t = span.m_nEdgeBegin;
    for (; t < span.m_nEdgeEnd && m_edges[static_cast<size_t>(t)].m_nSource < span.m_nFirst; ++t)
      add(m_edges[static_cast<size_t>(t)].m_nSource, m_edges[static_cast<size_t>(t)].m_dWeight);
    for (int s = span.m_nFirst; s < span.m_nLast; ++s) add(s, 1.0);
    for (; t < span.m_nEdgeEnd; ++t)
      add(m_edges[static_cast<size_t>(t)].m_nSource, m_edges[static_cast<size_t>(t)].m_dWeight);
    const int lastSource = m_tapSources.size() > begin ? m_tapSources.back() : 0;
    while (m_tapSources.size() < begin + static_cast<size_t>(most)) add(lastSource, 0.0);
    const bool beforeLast = std::all_of(m_tapSources.begin() + static_cast<std::ptrdiff_t>(begin),
                                        m_tapSources.end(), [&](int source) { return source < m_nOld - 1; });
    // The last output is never counted: the byte after it is not the row's.
    const int index = static_cast<int>(&span - m_spans.data());
    if (beforeLast && m_nTapOutputsBeforeLast == index && index < m_nNew - 1) ++m_nTapOutputsBeforeLast;
  }
  PlanMean();
}

// A sum of n pixels of weight 1 (n = 2 or 4, each output its own n pixels) times m_fInv == 1 / n,
// which is exact in single precision: the product, at most 255, is exact in double and in single,
// so truncating it is the integer division of the sum by n.
void LinePass::PlanMean() {
  const int n = m_nTaps;
  if ((n != 2 && n != 4) || m_nOld != n * m_nNew || m_fInv * static_cast<float>(n) != 1.0f) return;
  for (size_t i = 0; i < m_tapSources.size(); ++i)
    if (m_tapWeights[i] != 1.0 || m_tapSources[i] != static_cast<int>(i)) return;
  m_nMeanShift = n == 2 ? 1 : 2;
}

void LinePass::Run(const uint8_t* in, uint8_t* out) const {
  if (Shrinks())
    ShrinkRow(in, out);
  else
    EnlargeRow(in, out);
}

void LinePass::ShrinkRow(const uint8_t* in, uint8_t* out) const {
  if (m_nMeanShift == 1) {
    for (int j = 0; j < m_nNew; ++j, in += 6, out += 3)
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] + in[3 + c]) >> 1);
    return;
  }
  if (m_nMeanShift == 2) {
    for (int j = 0; j < m_nNew; ++j, in += 12, out += 3)
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((in[c] + in[3 + c] + in[6 + c] + in[9 + c]) >> 2);
    return;
  }
#if defined(FW_LINE_PASS_AVX2)
  if (HaveAvx2Fma() && m_nTaps > 0) {
    kTapsKernels[m_nTaps](in, m_nOld, out, *this);
    return;
  }
  if (HaveAvx2()) {
    ShrinkRowAvx2(in, m_nOld, out, m_spans, m_edges, m_fInv);
    return;
  }
#endif
  ShrinkWith(SumRun, in, m_nOld, out, m_spans.data(), m_spans.data() + m_spans.size(), m_edges, m_fInv);
}

bool LinePass::ShrinkColumns(const uint8_t* src, uint8_t* dst, size_t stride) const {
  if (m_nTaps == 0 || (m_nMeanShift == 0 && !HaveAvx2Fma())) return false;
  const uint8_t* rows[kMostTaps];
  for (int y = 0; y < m_nNew; ++y) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(m_nTaps);
    for (int t = 0; t < m_nTaps; ++t) rows[t] = src + static_cast<size_t>(m_tapSources[at + static_cast<size_t>(t)]) * stride;
    ShrinkColumnsRow(rows, y, dst + static_cast<size_t>(y) * stride, stride);
  }
  return true;
}

void LinePass::ShrinkColumnsRow(const uint8_t* const* rows, int y, uint8_t* out, size_t stride) const {
  if (m_nMeanShift == 1) {
    const uint8_t* a = rows[0];
    const uint8_t* b = rows[1];
    for (size_t i = 0; i < stride; ++i) out[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
    return;
  }
  if (m_nMeanShift == 2) {
    const uint8_t* a = rows[0];
    const uint8_t* b = rows[1];
    const uint8_t* c = rows[2];
    const uint8_t* d = rows[3];
    for (size_t i = 0; i < stride; ++i) out[i] = static_cast<uint8_t>((a[i] + b[i] + c[i] + d[i]) >> 2);
    return;
  }
  const double* weights = m_tapWeights.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nTaps);
#if defined(FW_LINE_PASS_AVX2)
  if (HaveAvx2Fma()) {
    ShrinkColumnsRowAvx2(rows, weights, m_nTaps, m_fInv, out, stride);
    return;
  }
#endif
  for (size_t i = 0; i < stride; ++i) {
    double sum = 0;
    for (int t = 0; t < m_nTaps; ++t) sum += rows[t][i] * weights[t];
    out[i] = Finish(sum, m_fInv);
  }
}

void LinePass::EnlargeRow(const uint8_t* in, uint8_t* out) const {
  for (int j = 0; j < m_nNew; ++j) {
    const std::vector<Contributor>& list = m_contributors[static_cast<size_t>(j)];
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (const Contributor& tap : list)
        sum += static_cast<double>(tap.m_fWeight) * in[tap.m_nSource * 3 + c];
      *out++ = ClampToByte(sum);
    }
  }
}

}  // namespace fw
