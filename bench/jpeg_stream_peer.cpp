// The decode floor the command-line build is measured against: every JPEG named on the command line
// decoded in this one process with libjpeg's defaults (the same integer DCT the reader uses), one scan line
// at a time into a single row buffer that is then dropped. Prints the number of files and megapixels.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

namespace {

struct ErrorManager {
  jpeg_error_mgr m_mgr;
  std::jmp_buf m_jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->m_jump, 1); }
void OnMessage(j_common_ptr) {}

// Decodes one file; returns its pixel count, or -1 when it cannot be decoded.
long long Decode(const char* path, std::vector<unsigned char>& row) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.m_mgr);
  err.m_mgr.error_exit = OnError;
  err.m_mgr.output_message = OnMessage;
  if (setjmp(err.m_jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return -1;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  row.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  const long long pixels = static_cast<long long>(cinfo.output_width) * cinfo.output_height;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned char> row;
  long long pixels = 0;
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    const long long n = Decode(argv[i], row);
    if (n < 0) {
      std::fprintf(stderr, "cannot decode %s\n", argv[i]);
      ++failed;
    } else {
      pixels += n;
    }
  }
  std::printf("%d files, %.1f MP\n", argc - 1 - failed, static_cast<double>(pixels) / 1e6);
  return failed ? 1 : 0;
}
