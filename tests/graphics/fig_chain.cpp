/*
 * Builds a small model of two chains through the model's own editing calls, then places a figure
 * for each of its nodes by hand. SetUp creates the nodes and keeps pointers to them; LayOut reads
 * those pointers, so it has to run after SetUp, and it fills both the list that owns the figures
 * and the look-up from node to figure. FigureOf, Figures, Show and Extent only read what the last
 * LayOut left behind. A further LayOut destroys the earlier figures, so raw pointers obtained
 * before it must not be used afterwards.
 */
#include "tests/graphics/fig_chain.h"

#include <algorithm>

#include "graphics/figures/gr_branch.h"
#include "graphics/figures/gr_jump.h"
#include "graphics/figures/gr_step.h"
#include "graphics/figures/gr_transition.h"

namespace figtest {

namespace fig_chain_local {

// Whatever is not a step is cast to a transition without a check, so branch nodes and jumps must
// not be passed in.
void Name(CNode* n, int number, const std::string& name) {
  if (n->IsStep()) {
    auto* s = static_cast<CStep*>(n);
    s->SetNumber(number, FALSE);
    s->SetName(name);
  } else {
    auto* t = static_cast<CTransition*>(n);
    t->SetNumber(number, FALSE);
    t->SetName(name);
  }
}

// The row of a branch from its leftmost node, left to right; bounded.
std::vector<CNode*> Row(CNode* first) {
  // The cap of 16 ends the walk even if the right-hand links formed a ring; a null first node
  // gives an empty row.
  std::vector<CNode*> row;
  for (CNode* n = first; n && row.size() < 16; n = n->m_right) row.push_back(n);
  return row;
}

}  // namespace fig_chain_local

using namespace fig_chain_local;

void FigChainTest::SetUp() {
  ModelTest::SetUp();
  s1 = Block()->Create<CStep>(&doc, nullptr, nullptr, 1, FALSE);
  Name(s1, 1, "Fill");
  s1->m_initial = TRUE;
  Block()->AddChain(s1);
  t1 = AddTrans(s1, 1);
  Name(t1, 1, "Full");
  t2 = T(s1->OpenBranch());
  Name(t2, 2, "Empty");
  // Opening the branch put a row of branch nodes between s1 and its transitions, so the successor
  // of s1 is now the leftmost branch node and no longer t1.
  altBegin = s1->m_succ;
  // The columns left to right as the row has them.
  std::vector<CNode*> altColumns;
  for (CNode* b : Row(altBegin)) altColumns.push_back(b->m_succ);
  ASSERT_EQ(altColumns.size(), 2u);
  // Path of T1 gets S2 Heat, T3; path of T2 gets S3 Drain, T4.
  s2 = AddStep(t1, 2);
  Name(s2, 2, "Heat");
  t3 = AddTrans(s2, 3);
  Name(t3, 3, "Hot");
  s3 = AddStep(t2, 3);
  Name(s3, 3, "Drain");
  t4 = AddTrans(s3, 4);
  Name(t4, 4, "Drained");
  s4 = Block()->Create<CStep>(&doc, nullptr, nullptr, 4, FALSE);
  Name(s4, 4, "Stir");
  // The side on which the new path was inserted is read from the row, not assumed; CloseRow gets
  // the last node of each path in that same left-to-right order.
  const bool t1First = altColumns[0] == t1;
  altEnd = CloseRow(t1First ? std::vector<CNode*>{t3, t4} : std::vector<CNode*>{t4, t3}, s4);

  t5 = AddTrans(s4, 5);
  Name(t5, 5, "Stirred");
  s5 = AddStep(t5, 5);
  Name(s5, 5, "Cool");
  s6 = S(t5->OpenBranch());
  Name(s6, 6, "Pump");
  simBegin = t5->m_succ;
  // The third path is opened from the rightmost node, so the walk goes to the end of the row
  // first; the count of three below confirms that simBegin is still the leftmost node.
  CNode* last = simBegin;
  while (last->m_right) last = last->m_right;
  s7 = S(last->OpenBranch());
  Name(s7, 7, "Report");
  std::vector<CNode*> simColumns;
  for (CNode* b : Row(simBegin)) simColumns.push_back(b->m_succ);
  ASSERT_EQ(simColumns.size(), 3u);
  t6 = Block()->Create<CTransition>(&doc, nullptr, nullptr, 6, FALSE);
  Name(t6, 6, "Done");
  simEnd = CloseRow(simColumns, t6);
  jump = static_cast<CJump*>(t6->AppendJump());
  ASSERT_TRUE(jump->SetTarget(1, nullptr));
  // The destination is asked for only after SetTarget has tied the jump to step number 1.
  destination = jump->GetDestination();

  s8 = Block()->Create<CStep>(&doc, nullptr, nullptr, 8, FALSE);
  Name(s8, 8, "Idle");
  Block()->AddChain(s8);
  t7 = AddTrans(s8, 7);
  Name(t7, 7, "Go");
  chainEnd = t7->AppendChainEnd();
}

void FigChainTest::LayOut(CGrDrawInfo& info) {
  figures.clear();
  byNode.clear();
  const auto add = [&](std::unique_ptr<CGrObj> figure, const CNode* node) -> CGrObj* {
    CGrObj* raw = figure.get();
    // The first figure made for a node keeps the entry; later ones are owned by the list but not
    // found by node.
    if (node && !byNode.count(node)) byNode[node] = raw;
    figures.push_back(std::move(figure));
    return raw;
  };
  // Places a column of nodes from y down; answers the figures.
  const auto column = [&](const std::vector<CNode*>& nodes, int x, int& y) {
    std::vector<CGrObj*> placed;
    for (CNode* n : nodes) {
      std::unique_ptr<CGrObj> f;
      if (n->IsStep())
        f = std::make_unique<CGrStep>(static_cast<CStep*>(n), x, y, static_cast<CStep*>(n)->m_initial, &info);
      else if (n->IsTransition())
        f = std::make_unique<CGrTransition>(static_cast<CTransition*>(n), x, y, &info);
      else if (n->GetType() == kTypeJump)
        f = std::make_unique<CGrJump>(n, x, y, &info);
      else if (n->GetType() == kTypeDestOfJump)
        f = std::make_unique<CGrDestOfJump>(n, x, y, &info);
      else
        f = std::make_unique<CGrPitTransition>(n, x, y, &info);
      // The bottom is read from the finished figure, because a transition's height depends on its
      // name; y then is the top of the next figure.
      y = f->GetBottom();
      placed.push_back(add(std::move(f), n));
    }
    return placed;
  };
  const auto row = [&](CNode* first, CGrBranch::Kind kind, int y) {
    const std::vector<CNode*> nodes = Row(first);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const auto piece = i == 0 ? CGrBranch::Piece::Left
                         : i + 1 == nodes.size() ? CGrBranch::Piece::Right
                                                 : CGrBranch::Piece::Mid;
      // The pieces are 400 apart: three nodes give Left at 0, Mid at 400 and Right at 800. A row
      // of one node would be a Left piece.
      add(std::make_unique<CGrBranch>(kind, piece, nodes[i], static_cast<int>(i) * 400, y, &info), nodes[i]);
    }
    return nodes;
  };
  // Places the columns of a branch; the shorter ones stretch their last
  // figure down to the end row.
  const auto columns = [&](CNode* beginRow, const std::vector<std::vector<CNode*>>& paths, int& y) {
    std::vector<std::vector<CGrObj*>> placed;
    int bottom = y;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // Each path starts from the same y with its own copy, so the columns do not push each other
      // down.
      int cy = y;
      placed.push_back(column(paths[i], static_cast<int>(i) * 400, cy));
      bottom = std::max(bottom, cy);
    }
    // With columns ending at 500 and 460, the last figure of the second is stretched to 500, so
    // both meet the end row placed there.
    for (auto& p : placed)
      if (!p.empty() && p.back()->GetBottom() < bottom) p.back()->SetBottom(bottom);
    y = bottom;
  };

  int y = 0;
  column({destination, s1}, 0, y);
  const std::vector<CNode*> alt = row(altBegin, CGrBranch::Kind::AltBegin, y);
  // The row lambda takes y by value, so the height of the branch figures, 40, is added by the
  // caller.
  y += 40;
  std::vector<std::vector<CNode*>> altPaths;
  for (CNode* b : alt) {
    CNode* first = b->m_succ;
    // The first node tells which path a column holds, so the layout is right whichever side t1 is
    // on.
    altPaths.push_back(first == t1 ? std::vector<CNode*>{t1, s2, t3} : std::vector<CNode*>{t2, s3, t4});
  }
  columns(altBegin, altPaths, y);
  row(altEnd, CGrBranch::Kind::AltEnd, y);
  y += 40;
  column({s4, t5}, 0, y);
  const std::vector<CNode*> sim = row(simBegin, CGrBranch::Kind::SimBegin, y);
  y += 40;
  std::vector<std::vector<CNode*>> simPaths;
  for (CNode* b : sim) simPaths.push_back({b->m_succ});
  columns(simBegin, simPaths, y);
  row(simEnd, CGrBranch::Kind::SimEnd, y);
  y += 40;
  column({t6, jump}, 0, y);

  int y2 = 0;
  // The three columns of the first chain end at 3 * 400 = 1200, so 1400 keeps the second chain
  // clear of them; it has its own y from 0.
  column({s8, t7, chainEnd}, 1400, y2);
}

CGrObj* FigChainTest::FigureOf(const CNode* node) const {
  const auto it = byNode.find(node);
  return it == byNode.end() ? nullptr : it->second;
}

std::vector<CGrObj*> FigChainTest::Figures() const {
  std::vector<CGrObj*> out;
  for (const auto& f : figures) out.push_back(f.get());
  return out;
}

void FigChainTest::Show(CGrDisplayedList& list) const {
  // The list gets plain pointers in the order the figures were made, while ownership stays with
  // the fixture.
  for (const auto& f : figures) list.AddTail(f.get());
}

CRect FigChainTest::Extent() const {
  // Left and top stay 0, where LayOut starts placing; without figures the result is an empty
  // rectangle.
  CRect all(0, 0, 0, 0);
  for (const auto& f : figures) {
    all.right = std::max<LONG>(all.right, f->GetRight());
    all.bottom = std::max<LONG>(all.bottom, f->GetBottom());
  }
  return all;
}

}  // namespace figtest
