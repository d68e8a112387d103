#pragma once

#include <cstdint>
#include <string>

namespace fw {

// What decoding one picture may allocate, the codec's own memory (libjpeg's whole-image coefficient
// buffer for progressive files) and the pixels kept together. A 100-megapixel progressive photo in
// full colour needs about 600 MB; a tiny file whose header claims 26000 x 26000 would need 4 GB, and
// is refused before it takes any.
inline constexpr int64_t kDecodeMemoryBudget = int64_t{2} << 30;

// "3.9 GB", "512 MB": a size in words for people.
std::string DescribeBytes(int64_t bytes);

// The refusal's words: "Decoding its 26000 x 26000 pixels needs 4.0 GB of memory, more than the 2.0 GB
// one photo may use".
std::string OverBudgetText(int width, int height, int64_t needed, int64_t budget);

}  // namespace fw
