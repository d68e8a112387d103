#pragma once

#include "base/auto_reset_event.h"
#include "pipeline/build_host.h"

namespace fw {

class CFolioweaveDoc;

// One build, owned by whoever started it (the progress dialog) and handed to the worker by address.
// m_bView and m_pDoc are written before the worker starts and only read afterwards.
struct BuildJob {
  BuildHost* m_pProgress = nullptr;  // where the worker's notices and questions go
  AutoResetEvent m_evCancel;         // set by the UI thread, tested by the worker before each image
  AutoResetEvent m_evDone;           // set by the worker as its last act
  bool m_bView = false;              // open the result when the pages are written
  CFolioweaveDoc* m_pDoc = nullptr;
  // Results, read once m_evDone is set.
  int m_nFailedImages = 0;    // sources that did not decode
  bool m_bCompleted = false;  // false: cancelled during the conversion, no pages written
};

}  // namespace fw
