#pragma once

#include <string>
#include <vector>

#include "pipeline/build_host.h"
#include "pipeline/build_job.h"

namespace fw::test {

// Writes a colour JPEG or 24-bit BMP of the given size (a gradient, so that it is a real photo-like
// image) to the path, creating its directory.
void MakeJpeg(const std::string& path, int width, int height, int channels = 3);
void MakeBmp(const std::string& path, int width, int height);
// Size of an image file as our readers see it, or -1 by -1.
std::pair<int, int> ImageSize(const std::string& path);

// Records what a build says and answers its questions from a script (No once the script runs out).
class FakeHost : public BuildHost {
 public:
  void Step() override;
  void Done() override { m_events.push_back("done"); }
  OverwriteAnswer AskOverwrite(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& text) override { m_events.push_back("error " + text); }
  void OpenPage(const std::string& path) override { m_events.push_back("open " + path); }

  int Count(const std::string& prefix) const;

  std::vector<std::string> m_events;
  std::vector<OverwriteAnswer> m_answers;
  std::size_t m_nNextAnswer = 0;
  int m_nSteps = 0;
  // Sets this job's cancel event during the given step (1-based): that image is still finished.
  BuildJob* m_pCancelJob = nullptr;
  int m_nCancelAtStep = 0;
};

}  // namespace fw::test
