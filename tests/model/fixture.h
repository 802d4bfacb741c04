// Small chart fixtures: a document double with a block, and helpers that
// build branches the way the editing commands do.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/block.h"
#include "model/delete_commands.h"
#include "model/main_frame.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "model/tree_over_view.h"

// A main frame without windows: no active view, idle texts go nowhere.
class CHeadlessFrame : public IMainFrame {
 public:
  void SetIdleText(int, CModelDoc*) override {}
  void SetIdleMessage(const std::string&) override {}
  ITqView* GetActiveTqView() override { return nullptr; }
};

class CTestDoc : public CModelDoc, public IDocNumbering, public IDocNeighbours, public IDocCommands {
 public:
  CTestDoc() : m_block(this) {
    ServicesToFill().numbering = this;
    ServicesToFill().neighbours = this;
    ServicesToFill().commands = this;
  }
  CBlock* GetBlock() override { return &m_block; }
  using CModelDoc::ServicesToFill;
  void RenameReferences(const std::string& a, const std::string& b) override { renames.emplace_back(a, b); }
  bool IsStepNumberKnown(int n) override { return knownSteps.count(n) > 0; }
  bool IsTransitionNumberKnown(int n) override { return knownTransitions.count(n) > 0; }

  IDeleteCommands* GetDeleteCommands() override { return deleteCommands; }
  IFigureFactory* GetFigureFactory() override { return figures; }
  IMainFrame* GetMainFrame() override { return frame; }
  std::vector<ITreeOverView*> GetTreeOverViews() override { return treeViews; }
  // The command list of a test document carries commands out at once.
  void RunCommand(ITqCommand& command) override { command.Do(); }

  std::vector<std::pair<std::string, std::string>> renames;
  std::set<int> knownSteps, knownTransitions;
  // Neighbour doubles; they outlive the block, which is destroyed first.
  IDeleteCommands* deleteCommands = nullptr;
  IFigureFactory* figures = nullptr;
  IMainFrame* frame = nullptr;
  std::vector<ITreeOverView*> treeViews;

 private:
  CBlock m_block;
};

// Closes a branch: an end below every column's last node, linked as a row;
// the leftmost end takes the node below.
inline CNode* CloseBranchRow(const std::vector<CNode*>& lasts, CNode* below) {
  std::vector<CNode*> ends;
  for (CNode* last : lasts) ends.push_back(last->CloseBranch(nullptr));
  for (size_t i = 0; i + 1 < ends.size(); ++i) {
    ends[i]->m_right = ends[i + 1];
    ends[i + 1]->m_left = ends[i];
  }
  ends[0]->m_succ = below;
  if (below) below->m_pred = ends[0];
  return ends[0];
}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { SetActiveModelDoc(&doc); }
  void TearDown() override { SetActiveModelDoc(nullptr); }

  CBlock* Block() { return doc.GetBlock(); }

  // A chain that starts with a step numbered n.
  CTakroNet* NewChain(CStep** first, int n = 1) {
    CStep* s = Block()->Create<CStep>(&doc, nullptr, nullptr, n);
    *first = s;
    return Block()->AddChain(s);
  }

  static CStep* S(CNode* n) { return static_cast<CStep*>(n); }
  static CTransition* T(CNode* n) { return static_cast<CTransition*>(n); }

  // Appends a numbered node below n.
  CStep* AddStep(CNode* n, int number) {
    auto* s = S(n->AppendSuccessor());
    s->SetNumber(number, FALSE);
    return s;
  }
  CTransition* AddTrans(CNode* n, int number) {
    auto* t = T(n->AppendSuccessor());
    t->SetNumber(number, FALSE);
    return t;
  }

  // Closes a branch: an end below every column's last node, linked as a row;
  // the leftmost end takes the node below.
  CNode* CloseRow(const std::vector<CNode*>& lasts, CNode* below) {
    std::vector<CNode*> ends;
    for (CNode* last : lasts) ends.push_back(last->CloseBranch(nullptr));
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
      ends[i]->m_right = ends[i + 1];
      ends[i + 1]->m_left = ends[i];
    }
    ends[0]->m_succ = below;
    if (below) below->m_pred = ends[0];
    return ends[0];
  }

  static std::vector<CNode*> Walk(CTakroNet* chain) {
    std::vector<CNode*> out;
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) out.push_back(n);
    return out;
  }

  static std::string Describe(const std::vector<CNode*>& nodes) {
    std::string s;
    for (CNode* n : nodes) {
      if (!s.empty()) s += ' ';
      switch (n->GetType()) {
        case kTypeStep: s += "S" + std::to_string(n->GetNumber()); break;
        case kTypeTransition: s += "T" + std::to_string(n->GetNumber()); break;
        case kTypeSimBegin: s += "SB"; break;
        case kTypeSimEnd: s += "SE"; break;
        case kTypeAltBegin: s += "AB"; break;
        case kTypeAltEnd: s += "AE"; break;
        case kTypeJump: s += "J"; break;
        case kTypeDestOfJump: s += "D"; break;
        case kTypeChainEnd: s += "END"; break;
        default: s += "?"; break;
      }
    }
    return s;
  }

  CTestDoc doc;
};
