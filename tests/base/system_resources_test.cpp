#include "base/system_resources.h"

#include <gtest/gtest.h>

#include <thread>

namespace fw {
namespace {

TEST(CgroupCpuLimitTest, QuotaInWholeCoresRoundedUp) {
  struct Case {
    const char* m_pszCpuMax;
    int m_nCores;
  };
  const Case kCases[] = {
      {"max 100000", 0},       // no limit
      {"max 100000\n", 0},     // as the file reads
      {"200000 100000\n", 2},  // two cores
      {"150000 100000", 2},    // a core and a half may run two threads
      {"50000 100000", 1},     // half a core still runs one
      {"100000 100000", 1},
      {"-1 100000", 0},               // v1's "no quota"
      {"", 0},                        // no file
      {"100000", 0},                  // no period
      {"abc 100000", 0},              // not numbers
      {"100000 0", 0},                // a period of nothing
      {"99999999999999999999 1", 0},  // past what a number holds
  };
  for (const Case& c : kCases) EXPECT_EQ(ParseCgroupCpuMax(c.m_pszCpuMax), c.m_nCores) << c.m_pszCpuMax;
  EXPECT_EQ(ParseCgroupCpuLimit("300000", "100000"), 3);
  EXPECT_EQ(ParseCgroupCpuLimit("-1", "100000"), 0);
}

TEST(CgroupCpuLimitTest, UsableCoresAreAtLeastOneAndNoMoreThanTheMachineHas) {
  const int cores = UsableCoreCount();
  EXPECT_GE(cores, 1);
  const unsigned machine = std::thread::hardware_concurrency();
  if (machine > 0) {
    EXPECT_LE(cores, static_cast<int>(machine));
  }
}

}  // namespace
}  // namespace fw
