// The control cache of a view on its own: which controls a relayout keeps,
// which it releases and in which order, with a creator that records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "views/hosting/zem_ocx.h"

namespace zem_cache_test {

// Conditions are only keys to the cache: distinct addresses suffice.
CTqCondition* Cond(int i) {
  static char keys[8];
  return reinterpret_cast<CTqCondition*>(&keys[i]);
}

class RecordingCreator : public IZemOcxCreator {
 public:
  std::unique_ptr<CZemOcxEx> CreateControl(CTqCondition* condition, int x, int y) override {
    log.push_back("create " + Name(condition) + " " + std::to_string(x) + "," + std::to_string(y));
    if (giveNull) return nullptr;
    auto control = std::make_unique<CZemOcxEx>();
    made.push_back(control.get());
    return control;
  }
  void ReleaseControl(std::unique_ptr<CZemOcxEx> control, CTqCondition* condition) override {
    log.push_back("release " + Name(condition));
    released.push_back(control.get());
  }
  static std::string Name(CTqCondition* c) {
    for (int i = 0; i < 8; ++i)
      if (c == Cond(i)) return std::string(1, static_cast<char>('A' + i));
    return "?";
  }
  std::vector<std::string> log;
  std::vector<CZemOcxEx*> made;
  std::vector<CZemOcxEx*> released;
  bool giveNull = false;
};

class ZemCache : public ::testing::Test {
 protected:
  // One layout pass of a view that shows `conditions` (indexes).
  void Relayout(std::initializer_list<int> conditions) {
    cache.MarkAllUnused();
    for (int i : conditions) cache.GetOrCreate(Cond(i), 10 * i, 20 * i);
    cache.ReleaseUnused();
  }
  RecordingCreator creator;
  CZemOcxCache cache{&creator};
};

TEST_F(ZemCache, ARelayoutReusesTheControlsStillShownAndReleasesExactlyTheOthers) {
  Relayout({0, 1, 2});
  ASSERT_EQ(creator.made.size(), 3u);
  EXPECT_EQ(creator.log, (std::vector<std::string>{"create A 0,0", "create B 10,20", "create C 20,40"}));
  CZemOcxEx* a = cache.Find(Cond(0));
  CZemOcxEx* c = cache.Find(Cond(2));

  creator.log.clear();
  Relayout({2, 1, 0});  // the same conditions in another order
  EXPECT_TRUE(creator.log.empty());
  EXPECT_EQ(cache.GetCount(), 3);

  Relayout({0, 2});  // B is no longer shown
  EXPECT_EQ(creator.log, (std::vector<std::string>{"release B"}));
  EXPECT_EQ(cache.Find(Cond(1)), nullptr);
  EXPECT_EQ(cache.Find(Cond(0)), a);
  EXPECT_EQ(cache.Find(Cond(2)), c);

  // Shown again, B gets a new control.
  creator.log.clear();
  Relayout({0, 1, 2});
  EXPECT_EQ(creator.log, (std::vector<std::string>{"create B 10,20"}));
}

TEST_F(ZemCache, ReleasingGoesInTheOrderTheControlsWereMade) {
  for (int i : {3, 0, 2, 1}) cache.GetOrCreate(Cond(i), 0, 0);
  creator.log.clear();
  cache.ReleaseAll();
  EXPECT_EQ(creator.log, (std::vector<std::string>{"release D", "release A", "release C", "release B"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cache.Find(Cond(i)), nullptr) << i;
  EXPECT_EQ(cache.GetCount(), 0);
}

TEST_F(ZemCache, UpdatesWithoutRelayoutKeepEveryControl) {
  Relayout({0, 1});
  creator.log.clear();
  cache.MarkAllUnused();
  cache.KeepAll();
  cache.ReleaseUnused();
  EXPECT_TRUE(creator.log.empty());
  EXPECT_NE(cache.Find(Cond(0)), nullptr);
  EXPECT_NE(cache.Find(Cond(1)), nullptr);
}

TEST_F(ZemCache, LookupsRemovalAndClearing) {
  EXPECT_EQ(cache.Find(Cond(5)), nullptr);  // never asked for

  // A creator that gives no control still gets its entry: it is not asked again.
  creator.giveNull = true;
  EXPECT_EQ(cache.GetOrCreate(Cond(4), 1, 2), nullptr);
  EXPECT_EQ(cache.GetOrCreate(Cond(4), 1, 2), nullptr);
  EXPECT_EQ(creator.log.size(), 1u);
  EXPECT_EQ(cache.GetCount(), 1);
  creator.giveNull = false;

  // Removing hands the control out without a release.
  CZemOcxEx* b = cache.GetOrCreate(Cond(1), 0, 0);
  creator.log.clear();
  std::unique_ptr<CZemOcxEx> taken = cache.Remove(Cond(1));
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(cache.Find(Cond(1)), nullptr);
  EXPECT_EQ(cache.Remove(Cond(1)), nullptr);
  EXPECT_TRUE(creator.log.empty());

  // Clearing forgets the creator: nothing is released through it, then or later.
  cache.GetOrCreate(Cond(0), 0, 0);
  creator.log.clear();
  cache.Clear();
  EXPECT_EQ(cache.GetCount(), 0);
  cache.ReleaseAll();
  EXPECT_EQ(cache.GetOrCreate(Cond(0), 0, 0), nullptr);
  EXPECT_TRUE(creator.log.empty());
}

}  // namespace zem_cache_test
