// A SANE backend for the tests, loaded by SANE's dll backend as "fwfake" (libsane-fwfake.so.1), with
// devices that misbehave as real ones do:
//   fwfake:net:https://scanner-office.example/eSCL/a and .../b  two network devices whose names differ only
//       past the 33 characters a TWAIN identity keeps; each paints its pictures in its own grey (0x40, 0x80)
//   fwfake:denied   refuses to open: "Access to resource has been denied"
//   fwfake:hang     its read never returns, whatever is cancelled
//   fwfake:adf      a feeder of three sheets (grey 1, 2, 3 on the first row's first pixel) beside a flatbed
// Every device has mode (Color, Gray), an integer resolution of 25 to 1200 dpi, a scan area in mm
// (tl-x, tl-y, br-x, br-y over a 200 x 300 mm bed) and a source. Colour pixels are (tag, x, y) mod 256.
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Presents five made-up scanners through SANE's backend entry points, so that the manager can be
// tested without hardware. Opening a name allocates a Handle with the settings, the option
// descriptors and the scan progress; closing deletes it. Options are read and set between scans,
// start paints a complete frame in memory from them, and read hands that frame out in pieces. The
// scanning flag orders all this: start raises it, cancel lowers it, and options are refused while
// it is up. An option's number is its position in the enum, which also indexes the descriptor
// array.
enum Option { kCount, kMode, kResolution, kTlX, kTlY, kBrX, kBrY, kSource, kPreview, kOptions };

// Pairs what SANE is told of a scanner with the grey it paints. A tag of 0 means no fixed grey:
// start then works one out from the sheets left.
struct Device {
  SANE_Device info;
  int tag;
};

SANE_Device Info(const char* name, const char* model) { return {name, "Fake", model, "flatbed scanner"}; }

Device g_devices[] = {
    {Info("net:https://scanner-office.example/eSCL/a", "Office A"), 0x40},
    {Info("net:https://scanner-office.example/eSCL/b", "Office B"), 0x80},
    {Info("denied", "Locked"), 0},
    {Info("hang", "Stuck"), 0x20},
    {Info("adf", "Feeder"), 0},
};
// The null pointer ends the list for the caller. A device added to g_devices needs an entry here
// as well, or it could be opened but would never be listed.
const SANE_Device* g_list[] = {&g_devices[0].info, &g_devices[1].info, &g_devices[2].info,
                               &g_devices[3].info, &g_devices[4].info, nullptr};

SANE_String_Const g_modes[] = {"Color", "Gray", nullptr};
SANE_String_Const g_sources[] = {"Flatbed", "Automatic Document Feeder", nullptr};
const SANE_Range g_resolutionRange = {25, 1200, 1};
// Millimetres in SANE's 16.16 fixed point, so 200 is stored as 200 * 65536 = 13107200. The last 0
// means that no step is imposed.
const SANE_Range g_xRange = {0, SANE_FIX(200), 0};
const SANE_Range g_yRange = {0, SANE_FIX(300), 0};

struct Handle {
  Device* device;
  SANE_Option_Descriptor options[kOptions];
  char mode[16] = "Gray";
  char source[32] = "Flatbed";
  SANE_Word resolution = 50;
  SANE_Word area[4] = {0, 0, SANE_FIX(200), SANE_FIX(300)};
  SANE_Word preview = SANE_FALSE;
  // Lowered by each feeder scan on "adf" and set back to 3 when a source is chosen; the grey of a
  // sheet is derived from it.
  int sheetsLeft = 3;
  int page = 0;
  bool scanning = false;
  std::vector<SANE_Byte> frame;
  std::size_t sent = 0;
};

SANE_Option_Descriptor Descriptor(const char* name, SANE_Value_Type type, SANE_Unit unit, SANE_Int size) {
  SANE_Option_Descriptor d{};
  d.name = name;
  d.title = name;
  d.desc = name;
  d.type = type;
  d.unit = unit;
  d.size = size;
  d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  return d;
}

// Works the frame's size out afresh from the current settings, so it can be asked for before a
// scan too. Fractions of a pixel are cut off: the default 200 x 300 mm at 50 dpi is 393.7 x 590.6,
// hence 393 x 590. Corners in the wrong order give a negative size, which start refuses.
SANE_Parameters Parameters(const Handle& h) {
  SANE_Parameters p{};
  const bool colour = std::strcmp(h.mode, "Color") == 0;
  p.format = colour ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
  p.last_frame = SANE_TRUE;
  p.depth = 8;
  const double mm = 25.4;
  p.pixels_per_line = static_cast<SANE_Int>(SANE_UNFIX(h.area[2] - h.area[0]) / mm * h.resolution);
  p.lines = static_cast<SANE_Int>(SANE_UNFIX(h.area[3] - h.area[1]) / mm * h.resolution);
  p.bytes_per_line = p.pixels_per_line * (colour ? 3 : 1);
  return p;
}

}  // namespace

extern "C" {

SANE_Status sane_fwfake_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}

void sane_fwfake_exit() {}

SANE_Status sane_fwfake_get_devices(const SANE_Device*** list, SANE_Bool) {
  *list = g_list;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_fwfake_open(SANE_String_Const name, SANE_Handle* handle) {
  for (Device& d : g_devices) {
    if (std::strcmp(d.info.name, name) != 0) continue;
    // Refused before anything is allocated, so the caller has no handle to close.
    if (std::strcmp(name, "denied") == 0) return SANE_STATUS_ACCESS_DENIED;
    auto* h = new Handle;
    h->device = &d;
    h->options[kCount] = Descriptor("", SANE_TYPE_INT, SANE_UNIT_NONE, sizeof(SANE_Word));
    // Without SANE_CAP_SOFT_SELECT the count is read-only, in step with control_option, which
    // refuses to set it.
    h->options[kCount].cap = SANE_CAP_SOFT_DETECT;
    h->options[kMode] = Descriptor(SANE_NAME_SCAN_MODE, SANE_TYPE_STRING, SANE_UNIT_NONE, sizeof(h->mode));
    h->options[kMode].constraint_type = SANE_CONSTRAINT_STRING_LIST;
    h->options[kMode].constraint.string_list = g_modes;
    h->options[kResolution] =
        Descriptor(SANE_NAME_SCAN_RESOLUTION, SANE_TYPE_INT, SANE_UNIT_DPI, sizeof(SANE_Word));
    h->options[kResolution].constraint_type = SANE_CONSTRAINT_RANGE;
    h->options[kResolution].constraint.range = &g_resolutionRange;
    const char* area[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
    // Relies on the four area options being consecutive in the enum and in the order of this
    // array. Odd positions are the y values: 0 is tl-x, 1 tl-y, 2 br-x, 3 br-y.
    for (int i = 0; i < 4; ++i) {
      h->options[kTlX + i] = Descriptor(area[i], SANE_TYPE_FIXED, SANE_UNIT_MM, sizeof(SANE_Word));
      h->options[kTlX + i].constraint_type = SANE_CONSTRAINT_RANGE;
      h->options[kTlX + i].constraint.range = i % 2 ? &g_yRange : &g_xRange;
    }
    h->options[kSource] =
        Descriptor(SANE_NAME_SCAN_SOURCE, SANE_TYPE_STRING, SANE_UNIT_NONE, sizeof(h->source));
    h->options[kSource].constraint_type = SANE_CONSTRAINT_STRING_LIST;
    h->options[kSource].constraint.string_list = g_sources;
    h->options[kPreview] = Descriptor(SANE_NAME_PREVIEW, SANE_TYPE_BOOL, SANE_UNIT_NONE, sizeof(SANE_Word));
    *handle = h;
    return SANE_STATUS_GOOD;
  }
  return SANE_STATUS_INVAL;
}

void sane_fwfake_close(SANE_Handle handle) { delete static_cast<Handle*>(handle); }

const SANE_Option_Descriptor* sane_fwfake_get_option_descriptor(SANE_Handle handle, SANE_Int option) {
  if (option < 0 || option >= kOptions) return nullptr;
  return &static_cast<Handle*>(handle)->options[option];
}

SANE_Status sane_fwfake_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                       SANE_Int* info) {
  auto* h = static_cast<Handle*>(handle);
  if (info) *info = 0;
  // Settings stay fixed during a scan, so what get_parameters reports keeps matching the frame
  // already painted. After the last byte, cancel must be called before an option can even be read
  // again.
  if (option < 0 || option >= kOptions || h->scanning) return SANE_STATUS_INVAL;
  auto* word = static_cast<SANE_Word*>(value);
  const bool get = action == SANE_ACTION_GET_VALUE;
  if (action != SANE_ACTION_GET_VALUE && action != SANE_ACTION_SET_VALUE) return SANE_STATUS_INVAL;
  switch (option) {
    case kCount:
      if (!get) return SANE_STATUS_INVAL;
      *word = kOptions;
      return SANE_STATUS_GOOD;
    case kMode:
    case kSource: {
      char* target = option == kMode ? h->mode : h->source;
      const std::size_t size = option == kMode ? sizeof(h->mode) : sizeof(h->source);
      if (get) {
        // Copies the whole array, not just the text, so the caller's buffer must be as large as
        // the descriptor's size: 16 bytes for mode, 32 for source.
        std::memcpy(value, target, size);
        return SANE_STATUS_GOOD;
      }
      for (SANE_String_Const* s = option == kMode ? g_modes : g_sources; *s; ++s) {
        if (std::strcmp(*s, static_cast<const char*>(value)) == 0) {
          // Stops one byte short, which leaves the terminating zero in place. Only words from the
          // list get this far, and the longest has 25 characters.
          std::strncpy(target, *s, size - 1);
          if (option == kSource) h->sheetsLeft = 3;  // choosing the feeder loads it again
          if (info) *info = SANE_INFO_RELOAD_PARAMS;
          return SANE_STATUS_GOOD;
        }
      }
      return SANE_STATUS_INVAL;
    }
    case kResolution:
      if (get) {
        *word = h->resolution;
      } else {
        // A resolution out of range is refused and the old one kept, whereas an area value out of
        // range is clamped.
        if (*word < g_resolutionRange.min || *word > g_resolutionRange.max) return SANE_STATUS_INVAL;
        h->resolution = *word;
      }
      return SANE_STATUS_GOOD;
    case kPreview:
      if (get) {
        *word = h->preview;
      } else {
        h->preview = *word ? SANE_TRUE : SANE_FALSE;
      }
      return SANE_STATUS_GOOD;
    default: {
      // What remains are the four area options, so their offset from kTlX is the index into area.
      SANE_Word& w = h->area[option - kTlX];
      if (get) {
        *word = w;
        return SANE_STATUS_GOOD;
      }
      const SANE_Range& r = (option - kTlX) % 2 ? g_yRange : g_xRange;
      w = std::clamp(*word, r.min, r.max);
      // Tells the caller that the value was altered: a br-x of 250 mm is stored as 200 mm.
      if (info && w != *word) *info = SANE_INFO_INEXACT;
      return SANE_STATUS_GOOD;
    }
  }
}

SANE_Status sane_fwfake_get_parameters(SANE_Handle handle, SANE_Parameters* p) {
  *p = Parameters(*static_cast<Handle*>(handle));
  return SANE_STATUS_GOOD;
}

// Paints the whole picture before returning, so read has only to copy. Calling it again without a
// cancel is accepted and begins the next page, which is how a feeder is emptied.
SANE_Status sane_fwfake_start(SANE_Handle handle) {
  auto* h = static_cast<Handle*>(handle);
  const bool feeder = std::strcmp(h->source, "Flatbed") != 0;
  if (feeder && std::strcmp(h->device->info.name, "adf") == 0) {
    if (h->sheetsLeft == 0) return SANE_STATUS_NO_DOCS;
    --h->sheetsLeft;
  }
  const SANE_Parameters p = Parameters(*h);
  if (p.pixels_per_line <= 0 || p.lines <= 0) return SANE_STATUS_INVAL;
  ++h->page;
  // The sheet has been taken off already, so the first one leaves 2 and gets 3 - 2 = 1, the last 3
  // - 0 = 3. From the flatbed nothing is taken off, and "adf" paints 0.
  const int tag = h->device->tag ? h->device->tag : 3 - h->sheetsLeft;
  h->frame.assign(static_cast<std::size_t>(p.bytes_per_line) * p.lines, 0);
  for (int y = 0; y < p.lines; ++y) {
    for (int x = 0; x < p.pixels_per_line; ++x) {
      SANE_Byte* px = h->frame.data() + static_cast<std::size_t>(y) * p.bytes_per_line;
      if (p.format == SANE_FRAME_RGB) {
        // The position shows in the pixel, so a shifted or swapped row can be noticed. On Office A
        // the pixel at x = 300, y = 10 is (0x40, 44, 10), as 300 wraps to 44.
        px[3 * x] = static_cast<SANE_Byte>(tag);
        px[3 * x + 1] = static_cast<SANE_Byte>(x);
        px[3 * x + 2] = static_cast<SANE_Byte>(y);
      } else {
        px[x] = static_cast<SANE_Byte>(tag);
      }
    }
  }
  h->sent = 0;
  h->scanning = true;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_fwfake_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
  auto* h = static_cast<Handle*>(handle);
  *length = 0;
  if (std::strcmp(h->device->info.name, "hang") == 0) {
    // pause() returns once a signal has been handled, so it takes the loop to keep the call from
    // ever ending.
    for (;;) ::pause();  // a backend stuck in its device's I/O
  }
  if (!h->scanning) return SANE_STATUS_CANCELLED;
  // Reached only on the call after the last bytes went out; scanning stays true here.
  if (h->sent == h->frame.size()) return SANE_STATUS_EOF;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(max), h->frame.size() - h->sent);
  std::memcpy(data, h->frame.data() + h->sent, n);
  h->sent += n;
  *length = static_cast<SANE_Int>(n);
  return SANE_STATUS_GOOD;
}

// Only lowers the flag: a later read answers SANE_STATUS_CANCELLED, and the next start replaces
// the frame and begins at its first byte.
void sane_fwfake_cancel(SANE_Handle handle) { static_cast<Handle*>(handle)->scanning = false; }

SANE_Status sane_fwfake_set_io_mode(SANE_Handle, SANE_Bool nonBlocking) {
  return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_fwfake_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

}  // extern "C"
