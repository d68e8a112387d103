// The conversion pass's own costs, apart from decoding: naming the thumbnails of many photos that share
// one name (photos of the same name in different folders outside the image folder), which must grow
// linearly with their number. The photos are not there, so the pass names them and converts none.
#include <benchmark/benchmark.h>

#include <string>

#include "document/folioweave_doc.h"
#include "pipeline/build_host.h"
#include "pipeline/build_job.h"
#include "pipeline/convert_thumbnails.h"

namespace {

class QuietHost : public fw::BuildHost {
 public:
  void Step() override {}
  void Done() override {}
  fw::OverwriteAnswer AskOverwrite(const std::string&, const std::string&) override {
    return fw::OverwriteAnswer::kNo;
  }
  void ShowError(const std::string&) override {}
  void OpenPage(const std::string&) override {}
};

void BM_NameSharedThumbnails(benchmark::State& state) {
  fw::CFolioweaveDoc doc;
  doc.m_strImageDir = "/nonexistent-folioweave-bench/photos/";
  doc.m_strThumbDir = "/nonexistent-folioweave-bench/thumbs/";
  for (int64_t i = 0; i < state.range(0); ++i)
    doc.m_images.push_back({"/nonexistent-folioweave-bench/trip" + std::to_string(i) + "/a.jpg", "", ""});
  QuietHost host;
  for (auto _ : state) {
    fw::BuildJob job;
    job.m_pDoc = &doc;
    job.m_pProgress = &host;
    benchmark::DoNotOptimize(fw::ConvertThumbnails(job));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NameSharedThumbnails)
    ->RangeMultiplier(4)
    ->Range(625, 10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
