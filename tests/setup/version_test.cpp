/*
 * Checks how version texts are split into numbers and compared, and how a release is placed
 * against a range. The last test asks the same question through the function that the setupcomp
 * library exports. No installer session is needed.
 */
#include "setup/version.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace tk::setup {
namespace {

CVersion V(const char* text) {
  CVersion v;
  v.Parse(text);
  return v;
}

TEST(VersionTest, EveryRunOfDigitsIsAPart) {
  // Anything but a digit separates the parts, and leading zeros do not count, so "01" gives 1.
  // Parts that are not in the text read as 0.
  const CVersion v = V("V2.01.01.18_11.01.00.01");
  const std::uint32_t expected[] = {2, 1, 1, 18, 11, 1, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v.Part(i), expected[i]) << i;
  EXPECT_EQ(V("5.1").Part(1), 1u);
  EXPECT_EQ(V("5.1").Part(2), 0u);
  EXPECT_EQ(V("").Part(0), 0u);
}

TEST(VersionTest, PartsCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;  // -1 a < b, 0 equal, 1 a > b
  } cases[] = {{"5.10", "5.9", 1}, {"5.1", "5.1.0.0", 0}, {"1.2.3.4.5.6.7.8.9", "1.2.3.4.5.6.7.8", 0},
               {"4.9", "5.0", -1}, {"abc", "0", 0},       {"4294967295", "1", 1}};
  // The ninth number is ignored, so the texts with nine and eight parts are equal. 4294967295 must
  // stay above 1, which a signed 32-bit number would not give.
  for (const Case& c : cases) {
    const CVersion a = V(c.a), b = V(c.b);
    EXPECT_EQ(a < b, c.order < 0) << c.a << " " << c.b;
    EXPECT_EQ(a > b, c.order > 0) << c.a << " " << c.b;
    EXPECT_EQ(a == b, c.order == 0) << c.a << " " << c.b;
    EXPECT_EQ(a <= b, c.order <= 0) << c.a << " " << c.b;
  }
}

TEST(VersionTest, ReleaseTestPlacesAReleaseAgainstItsRange) {
  struct Case {
    const char* release;
    const char* lower;
    const char* upper;
    // 0 is below the range, 1 inside it with both limits included, 2 above it. A release of zero
    // or without digits gives -1, as does a lower limit with an upper one of 0; two limits of 0
    // accept 7.3.
    int result;
  } cases[] = {{"5.1", "5.0", "5.2", 1}, {"4.9", "5.0", "5.2", 0}, {"5.3", "5.0", "5.2", 2},
               {"5.2", "5.0", "5.2", 1}, {"5.0", "5.0", "5.2", 1}, {"0.0", "5.0", "5.2", -1},
               {"", "5.0", "5.2", -1},   {"none", "0", "0", -1},   {"5.1", "5.0", "0", -1},
               {"7.3", "0", "0", 1}};
  for (const Case& c : cases)
    EXPECT_EQ(TestReleaseOf(c.release, c.lower, c.upper), c.result)
        << c.release << " " << c.lower << " " << c.upper;
}

TEST(VersionTest, SetupcompExportsTheReleaseTest) {
  void* lib = dlopen(TK_SETUPCOMP, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(lib) << dlerror();
  using Test = int (*)(const char*, const char*, const char*);
  auto test = reinterpret_cast<Test>(dlsym(lib, "TestRelease"));
  ASSERT_TRUE(test);
  EXPECT_EQ(test("5.1", "5.0", "5.2"), 1);
  // A null release is answered like an empty one.
  EXPECT_EQ(test(nullptr, "5.0", "5.2"), -1);
  // setupcomp stays loaded, as the installer keeps it.
}

}  // namespace
}  // namespace tk::setup
