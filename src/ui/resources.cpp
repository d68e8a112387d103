#include "ui/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace.
static void InitFolioweaveResources() { Q_INIT_RESOURCE(folioweave); }

namespace fw {

void InitResources() {
  static const bool bDone = (InitFolioweaveResources(), true);
  (void)bDone;
}

}  // namespace fw
