#pragma once

// Folioweave's TWAIN Data Source Manager for Linux, libfolioweave_sane_manager.so: TWAIN 1.7 to the
// application, SANE to the devices. The application loads it with dlopen and calls DSM_Entry, exactly as
// it would call any TWAIN manager.
//
// How its windows meet the application's event loop (Qt Widgets, one QApplication in the process):
// - Window handles in the protocol (the DAT_PARENT data, which points to one, and hParent of
//   TW_USERINTERFACE) are QWidget pointers of the application, or null.
// - The source's window is a modeless top-level QWidget over the parent. When a scan ends it posts
//   MSG_XFERREADY, and when the user closes it MSG_CLOSEDSREQ, as QEvents of its own registered type to the
//   parent widget (to the QApplication when there is none).
// - So the application must offer every event to the source: an event filter on the QApplication passes
//   each QEvent* as TW_EVENT.pEvent of MSG_PROCESSEVENT, and drops the event when the answer is
//   TWRC_DSEVENT. Nested loops (modal dialogs) see the events too, since the filter is application-wide.
// - Everything, DSM_Entry included, runs on the user-interface thread; SANE runs in the manager's helper
//   process (folioweave-sane-helper, beside the library), whose answers a timer of the application's
//   loop takes in, so nothing here waits for SANE without a bound.
// - The library stays loaded once loaded (linked with -z nodelete): Qt keeps references to its code (the
//   registered event type, deferred deletes) that must outlive a dlclose.
//
// Without a QApplication the manager still opens, lists, opens and closes sources (MSG_USERSELECT then
// cancels and MSG_ENABLEDS fails), so the start-up probe works in any process.

#include "twain/twain_protocol.h"

extern "C" fw::TW_UINT16 DSM_Entry(fw::TW_IDENTITY* pOrigin, fw::TW_IDENTITY* pDest, fw::TW_UINT32 DG,
                                   fw::TW_UINT16 DAT, fw::TW_UINT16 MSG, fw::TW_MEMREF pData);
