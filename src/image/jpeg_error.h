#pragma once

// libjpeg reports a fatal error by calling the error manager's error_exit, which must not return. libjpeg
// is C, built without unwind tables, so a C++ exception thrown from inside it would have to unwind through
// C frames: undefined behaviour, and in practice std::terminate. So every library call goes through
// CallJpeg, which arms a setjmp target first; ThrowJpegError (our error_exit) formats the message and
// longjmps back to it. Only C frames and the lambda that made the call (which owns nothing with a
// destructor) are skipped. On our side of the jump CallJpeg throws JPEGException, which the reader and
// writer catch to clean up with jpeg_destroy_* and report the text. Nothing escapes their API.

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace fw {

// The image code's one exception type, thrown and caught inside the JPEG reader and writer.
class JPEGException {
 public:
  explicit JPEGException(std::string text);
  JPEGException(const JPEGException&) = default;
  JPEGException& operator=(const JPEGException&) = default;
  virtual ~JPEGException();
  virtual std::string Text() const;

 private:
  std::string m_strText;
};

// libjpeg's error manager with the jump target of the call in progress.
struct JpegErrorManager {
  jpeg_error_mgr m_mgr;  // first, so that the library's pointer to it points to the whole
  std::jmp_buf m_jump;
  bool m_bArmed;
  char m_szMessage[JMSG_LENGTH_MAX];
  // The first warning that means part of the picture was lost (a file cut short, damaged data), and
  // how many such warnings came; extra bytes between markers lose nothing and do not count.
  long m_nDamage;
  char m_szDamage[JMSG_LENGTH_MAX];
};

// jpeg_std_error with error_exit replaced by ThrowJpegError and messages kept off stderr; returns the
// manager for cinfo.err.
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* err);

// The replacement error_exit: the library's message becomes a JPEGException.
void ThrowJpegError(j_common_ptr cinfo);

// Fails the call in progress with our own message; for callbacks (such as a progress monitor) that run
// inside the library.
[[noreturn]] void FailJpeg(j_common_ptr cinfo, const char* text);

// Runs call, a lambda that makes libjpeg calls and owns nothing with a destructor; a library error comes
// out of it as a JPEGException.
template <typename Call>
void CallJpeg(JpegErrorManager& err, Call&& call) {
  if (setjmp(err.m_jump)) {
    err.m_bArmed = false;
    throw JPEGException(err.m_szMessage);
  }
  err.m_bArmed = true;
  call();
  err.m_bArmed = false;
}

}  // namespace fw
