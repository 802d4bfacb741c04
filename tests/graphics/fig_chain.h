// The fixture chain of the node figure tests and the rendering: S1
// (initial) with an alternative branch of two paths (T1 S2 T3 | T2 S3 T4),
// S4, T5, a simultaneous branch of three paths (S5 | S6 | S7), T6 and a jump
// back to S1 (with its destination above S1); a second chain S8, T7 and a
// chain end. The figures are placed by hand, column by column, as the chain
// layout will place them.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "graphics/figures/gr_list.h"
#include "tests/graphics/fig_support.h"
#include "tests/model/fixture.h"

namespace figtest {

class FigChainTest : public ModelTest {
 protected:
  void SetUp() override;

  // Makes and places the figures (the DC in `info` measures the transitions).
  void LayOut(CGrDrawInfo& info);
  // The figure of a node (the Left piece for a branch row); null when none.
  CGrObj* FigureOf(const CNode* node) const;
  // The figures in the order they were made.
  std::vector<CGrObj*> Figures() const;
  // Adds every figure to a displayed list.
  void Show(CGrDisplayedList& list) const;
  // The extent of the whole drawing.
  CRect Extent() const;

  CStep *s1 = nullptr, *s2 = nullptr, *s3 = nullptr, *s4 = nullptr, *s5 = nullptr, *s6 = nullptr, *s7 = nullptr,
        *s8 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr, *t3 = nullptr, *t4 = nullptr, *t5 = nullptr, *t6 = nullptr, *t7 = nullptr;
  CNode* altBegin = nullptr;  // leftmost nodes of the branch rows
  CNode* altEnd = nullptr;
  CNode* simBegin = nullptr;
  CNode* simEnd = nullptr;
  CJump* jump = nullptr;
  CNode* destination = nullptr;
  CNode* chainEnd = nullptr;

  std::vector<std::unique_ptr<CGrObj>> figures;
  std::map<const CNode*, CGrObj*> byNode;
};

}  // namespace figtest
