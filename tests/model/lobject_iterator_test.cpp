/*
 * Checks that CLObjectIterator drops null entries on Add, walks the rest in the order added and
 * starts again with First, while an empty or finished iterator is done and has a null Current.
 */
#include "model/lobject_iterator.h"
#include "tests/model/fixture.h"

TEST_F(ModelTest, ObjectIteratorSkipsNullAndRunsOnceInOrder) {
  CStep* s;
  NewChain(&s, 1);
  CNode* t = s->AppendSuccessor();
  CLObjectIterator it;
  EXPECT_TRUE(it.IsDone());
  EXPECT_EQ(nullptr, it.Current());
  it.Add(s);
  it.Add(nullptr);
  it.Add(t);
  EXPECT_EQ(2, it.GetCount());
  std::vector<CLObject*> seen;
  for (it.First(); !it.IsDone(); it.Next()) seen.push_back(it.Current());
  EXPECT_EQ((std::vector<CLObject*>{s, t}), seen);
  it.Next();  // past the end stays done
  EXPECT_TRUE(it.IsDone());
  EXPECT_EQ(nullptr, it.Current());
  it.First();
  EXPECT_EQ(s, it.Current());
}
