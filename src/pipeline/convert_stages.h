#pragma once

namespace fw {

// The parts of converting image `index` of a build, as ParallelConvert calls them. Begin and Finish
// run on the build thread in list order, Begin(k) after Finish(k - 1) and Finish(k) after Begin(k)
// and Work(k): whatever the user sees (steps, questions, errors) and every file write and change to
// the document belongs there, so that the build looks the same at any number of jobs. Work is the
// expensive part (decoding, resampling); it runs on any thread, at most once per image, side by side
// with other images' Work and with Begin and Finish calls, so it touches nothing shared.
//
// Work may run before its image's turn, and for an image whose turn never comes (a cancelled build):
// it must leave no trace outside its image's own slot.
class ConvertStages {
 public:
  virtual ~ConvertStages() = default;

  virtual void Begin(int index) = 0;
  // `begun`: Begin(index) had returned before this call, and what it wrote is visible here. Otherwise
  // Begin(index) may be running at the same time, and Work may only guess what it will decide. Work
  // that cannot guess yet returns false, having done nothing: it is called again after the next Begin
  // (with `begun` true once its own Begin has run, when it must do its work and return true).
  virtual bool Work(int index, bool begun) = 0;
  virtual void Finish(int index) = 0;
  // Work so cheap that handing it to another thread costs more than doing it: the build thread does
  // it on the image's turn, and no worker takes it. Asked on any thread (under the run's lock) when
  // the image comes within reach of the workers.
  virtual bool IsLight(int index) const {
    (void)index;
    return false;
  }
};

}  // namespace fw
