#include "image/jpeg_error.h"

// clang-format off
#include <jerror.h>  // after jpeglib.h
// clang-format on

#include <cstring>
#include <utility>

namespace fw {

JPEGException::JPEGException(std::string text) : m_strText(std::move(text)) {}
JPEGException::~JPEGException() = default;
std::string JPEGException::Text() const { return m_strText; }

namespace {

// Warnings about recoverable damage stay silent: libjpeg's default prints them on stderr, which on a
// terminal would put them in front of the user.
void IgnoreJpegMessage(j_common_ptr) {}

// Counts warnings as libjpeg's own does, and keeps the first one that means damage.
void NoteJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  ++err->m_mgr.num_warnings;
  if (err->m_mgr.msg_code == JWRN_EXTRANEOUS_DATA) return;
  if (err->m_nDamage++ == 0) (*cinfo->err->format_message)(cinfo, err->m_szDamage);
}

}  // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* err) {
  jpeg_error_mgr* mgr = jpeg_std_error(&err->m_mgr);
  mgr->error_exit = ThrowJpegError;
  mgr->output_message = IgnoreJpegMessage;
  mgr->emit_message = NoteJpegMessage;
  err->m_bArmed = false;
  err->m_szMessage[0] = '\0';
  err->m_nDamage = 0;
  err->m_szDamage[0] = '\0';
  return mgr;
}

namespace {

[[noreturn]] void Jump(JpegErrorManager* err) {
  // Every library call is made through CallJpeg; should one ever not be, throwing is the only way left
  // not to return.
  if (!err->m_bArmed) throw JPEGException(err->m_szMessage);
  err->m_bArmed = false;
  std::longjmp(err->m_jump, 1);
}

}  // namespace

void ThrowJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  char buffer[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, buffer);
  std::snprintf(err->m_szMessage, sizeof err->m_szMessage, "%s", buffer);
  Jump(err);
}

void FailJpeg(j_common_ptr cinfo, const char* text) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::snprintf(err->m_szMessage, sizeof err->m_szMessage, "%s", text);
  Jump(err);
}

}  // namespace fw
