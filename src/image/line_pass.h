#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/resample.h"

namespace fw {

// Truncates a filtered value to 8 bits; anything not above 0 (NaN included) gives 0.
inline uint8_t ClampToByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// One line of the width pass, planned once for a pass and then run on each row: the area average when
// the line shrinks, the truncated sinc when it grows. ShrinkWidth and EnlargeWidth run it on every row;
// a decoder may run it on each row as soon as the row is decoded, so a photograph need never be held at
// full size, with the same bytes as a result.
//
// A plan is read-only once built, so several threads may run one plan on different rows.
class LinePass {
 public:
  // One fractional edge pixel of an output's area.
  struct EdgeTerm {
    int m_nSource;
    double m_dWeight;
  };
  // The area of one output position: the whole source pixels [m_nFirst, m_nLast) with weight 1, plus
  // edge terms m_nEdgeBegin .. m_nEdgeEnd of m_edges.
  struct AreaSpan {
    int m_nFirst = 0;
    int m_nLast = 0;
    int m_nEdgeBegin = 0;
    int m_nEdgeEnd = 0;
  };

  // A line of oldSize pixels becomes newSize pixels; filterRadius is the sinc's (RasterImage's
  // m_nFilterRadius; a negative one counts as 0). oldSize must be positive; newSize may be 0.
  LinePass(int oldSize, int newSize, int filterRadius);

  int OldSize() const { return m_nOld; }
  int NewSize() const { return m_nNew; }
  bool Shrinks() const { return m_nNew < m_nOld; }

  // Resamples one row of OldSize() R, G, B pixels into NewSize() pixels at out.
  void Run(const uint8_t* in, uint8_t* out) const;

  // The height pass of a shrink, this plan taken down the columns of OldSize() rows of stride bytes
  // into NewSize() rows at dst, by the fixed terms below: false, with nothing written, where there
  // are none or the processor lacks AVX2 (ShrinkHeight then sums the spans).
  bool ShrinkColumns(const uint8_t* src, uint8_t* dst, std::size_t stride) const;
  // One output row y of that height pass, for rows that arrive one at a time: rows[t] is the source
  // row that term t of output y names. Needs the fixed terms; the same bytes as ShrinkColumns.
  void ShrinkColumnsRow(const uint8_t* const* rows, int y, uint8_t* out, std::size_t stride) const;

  // The shrink's tables, for the height pass and for passes that gather a line from many rows.
  const std::vector<AreaSpan>& Spans() const { return m_spans; }
  const std::vector<EdgeTerm>& Edges() const { return m_edges; }
  float Inverse() const { return m_fInv; }

  // A shrink by a small ratio (web-sized copies rather than thumbnails) as the same few terms for
  // every output: output j sums TapCount() source pixels TapSources()[j * TapCount() + t], whole
  // ones and edges alike, each times its weight (0 for a padding term). The same sum as the spans
  // give, in another order, so the same bytes; empty for larger ratios, whose runs are summed faster.
  int TapCount() const { return m_nTaps; }
  const std::vector<int>& TapSources() const { return m_tapSources; }
  const std::vector<double>& TapWeights() const { return m_tapWeights; }
  // 1 or 2 when every output is the plain mean of its own 2 or 4 source pixels (a line halved or
  // quartered, as the smaller web pictures and the thumbnails are made from the larger): that mean,
  // truncated, is the sum shifted right by this, the same bytes as Finish gives; 0 otherwise.
  int MeanShift() const { return m_nMeanShift; }
  // How many outputs from the first have no term on the line's last pixel and are not the last
  // output, so that a kernel may read four bytes at each of their terms and write four at theirs.
  int TapOutputsBeforeLast() const { return m_nTapOutputsBeforeLast; }

  // The area average's final step for one sum: through single precision, then truncated to 8 bits.
  // Inline: it runs three times for every output pixel of every row.
  static uint8_t Finish(double sum, float inv) {
    const float v = static_cast<float>(sum * inv);
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
  }

 private:
  void PlanArea();
  void PlanTaps();
  void PlanMean();
  void ShrinkRow(const uint8_t* in, uint8_t* out) const;
  void EnlargeRow(const uint8_t* in, uint8_t* out) const;

  int m_nOld;
  int m_nNew;
  std::vector<AreaSpan> m_spans;
  std::vector<EdgeTerm> m_edges;
  float m_fInv = 0;
  int m_nTaps = 0;
  int m_nTapOutputsBeforeLast = 0;
  int m_nMeanShift = 0;
  std::vector<int> m_tapSources;
  std::vector<double> m_tapWeights;
  ContributorTable m_contributors;
};

}  // namespace fw
