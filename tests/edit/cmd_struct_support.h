// What the tests of the structure, change and numbering commands share: a
// compiler front whose symbol tables the tests read, a reference-chart
// document that hands the editor's delete commands to the model, and the
// comparison of the front's tables with the model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_delete.h"
#include "front/compiler_front.h"
#include "front/message_numbers.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/takro_net.h"
#include "tests/reference/reference_charts.h"
#include "tests/reference/reference_project.h"

namespace cmd_struct_support {

// A front that keeps the symbol tables in the open: numbers 1..999, each
// number and each name (in any case) once.
class CTableFront : public CCompiler {
 public:
  CTableFront() : CCompiler(ModelLock()) {}
  int32_t DefineStep(int32_t number, const std::string& name) override { return Define(steps, number, name); }
  int32_t UndefineStep(int32_t number, const std::string&) override { return Undefine(steps, number); }
  int32_t DefineTransition(int32_t number, const std::string& name) override {
    return Define(transitions, number, name);
  }
  int32_t UndefineTransition(int32_t number, const std::string&) override { return Undefine(transitions, number); }

  std::map<int32_t, std::string> steps, transitions;

 private:
  static bool Same(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
  }
  static int32_t Define(std::map<int32_t, std::string>& table, int32_t number, const std::string& name) {
    if (number < 1 || number > 999) return kMsgNumberInvalid;
    if (table.count(number)) return kMsgNumberUsed;
    for (const auto& [n, known] : table)
      if (Same(known, name)) return kMsgNameUsed;
    table.emplace(number, name);
    return 0;
  }
  static int32_t Undefine(std::map<int32_t, std::string>& table, int32_t number) {
    return table.erase(number) ? 0 : kMsgNumberInvalid;
  }
};

// A reference chart's document with the editor's delete commands, made
// the active document while it lives.
class CCmdDoc : public tk::reference::CReferenceDoc,
                public IDocNeighbours,
                public IDocNumbering,
                public IDocNotices {
 public:
  CCmdDoc() : CReferenceDoc(&front) {
    ServicesToFill().neighbours = this;
    ServicesToFill().numbering = this;
    ServicesToFill().notices = this;
  }
  ~CCmdDoc() override {
    ServicesToFill().neighbours = nullptr;
    ServicesToFill().numbering = nullptr;
    ServicesToFill().notices = nullptr;
    if (GetActiveModelDoc() == this) SetActiveModelDoc(nullptr);
  }
  IDeleteCommands* GetDeleteCommands() override { return &deletes; }
  bool IsStepNumberKnown(int n) override { return front.steps.count(n) != 0; }
  bool IsTransitionNumberKnown(int n) override { return front.transitions.count(n) != 0; }
  void ShowMessageBox(const std::string& text) override { messages.push_back(text); }

  CTableFront front;
  CEditDeleteCommands deletes;
  std::vector<std::string> messages;
};

// Builds the chart into the document and leaves the document active.
inline void Build(const char* name, CCmdDoc& doc) {
  const tk::reference::CReferenceChart* chart = tk::reference::FindReferenceChart(name);
  ASSERT_NE(chart, nullptr) << name;
  tk::reference::BuildReferenceChart(*chart, doc);
  SetActiveModelDoc(&doc);
}

inline std::string Source(CCmdDoc& doc) { return tk::reference::WriteReferenceChart(doc); }

// Every node of every chain, in walk order.
inline std::vector<CNode*> Nodes(CBlock& block) {
  std::vector<CNode*> nodes;
  for (size_t c = 0; c < block.GetChainCount(); ++c) {
    CTakroNet* chain = block.GetChain(c);
    if (!chain || !chain->GetHead()) continue;
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) nodes.push_back(n);
  }
  return nodes;
}

// The numbers and names of the chart's steps (kind 0) or transitions.
inline std::map<int32_t, std::string> ModelTable(CBlock& block, int kind) {
  std::map<int32_t, std::string> table;
  for (CNode* n : Nodes(block))
    if (n->GetType() == kind) table[n->GetNumber()] = n->GetName();
  return table;
}

// Empty when the front knows exactly the model's steps and transitions.
inline std::string SymbolDifference(CCmdDoc& doc) {
  std::string out;
  auto compare = [&](const std::map<int32_t, std::string>& model, const std::map<int32_t, std::string>& front,
                     const char* what) {
    for (const auto& [n, name] : model) {
      auto it = front.find(n);
      if (it == front.end())
        out += std::string(what) + std::to_string(n) + " " + name + " unknown to the front; ";
      else if (it->second != name)
        out += std::string(what) + std::to_string(n) + " is " + name + " in the model, " + it->second + " in the front; ";
    }
    for (const auto& [n, name] : front)
      if (!model.count(n)) out += std::string(what) + std::to_string(n) + " " + name + " only in the front; ";
  };
  compare(ModelTable(*doc.GetBlock(), kTypeStep), doc.front.steps, "S");
  compare(ModelTable(*doc.GetBlock(), kTypeTransition), doc.front.transitions, "T");
  return out;
}

// The condition server for the charts' conditions, once per program.
class ConditionServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::make_unique<tk::reference::CTemporaryRegistry>();
    ASSERT_TRUE(registry_->IsReady());
    std::string problem;
    ASSERT_TRUE(tk::reference::ServeConditionClasses(problem)) << problem;
  }
  void TearDown() override { registry_.reset(); }

 private:
  std::unique_ptr<tk::reference::CTemporaryRegistry> registry_;
};

}  // namespace cmd_struct_support

namespace cmd_struct_support {

// A chain in short: S<n> and T<n> for steps and transitions (a trailing
// '*' when marked deleted), A( | ) and P( | ) for alternative and
// simultaneous branches with their paths, J<n> for a jump to step n, E for
// a chain end; jump destinations are left out.
inline std::string ShapeFrom(CNode* n, CNode** endOut, int depth = 0) {
  std::string out;
  for (int guard = 0; n && guard < 10000; ++guard) {
    const int t = n->GetType();
    if (t == kTypeAltEnd || t == kTypeSimEnd) {
      if (endOut) *endOut = n;
      return out;
    }
    auto sep = [&] {
      if (!out.empty()) out += ' ';
    };
    if (t == kTypeAltBegin || t == kTypeSimBegin) {
      sep();
      out += t == kTypeAltBegin ? "A(" : "P(";
      CNode* end = nullptr;
      bool first = true;
      for (CNode* piece = n; piece; piece = piece->m_right) {
        if (!first) out += " | ";
        first = false;
        CNode* pathEnd = nullptr;
        out += ShapeFrom(piece->m_succ, &pathEnd, depth + 1);
        if (!end && pathEnd) end = pathEnd;
      }
      out += ")";
      if (!end) return out;
      while (end->m_left) end = end->m_left;
      n = end->m_succ;
      continue;
    }
    if (t == kTypeStep || t == kTypeTransition) {
      sep();
      out += (t == kTypeStep ? "S" : "T") + std::to_string(n->GetNumber()) + (n->IsDeleted() ? "*" : "");
    } else if (t == kTypeJump) {
      sep();
      out += "J" + std::to_string(n->GetNumber());
    } else if (t == kTypeChainEnd) {
      sep();
      out += "E";
    }
    n = n->m_succ;
  }
  return out;
}

inline std::string Shape(CBlock& block) {
  std::string out;
  for (size_t c = 0; c < block.GetChainCount(); ++c) {
    if (c) out += " / ";
    CTakroNet* chain = block.GetChain(c);
    out += chain ? ShapeFrom(chain->GetHead(), nullptr) : "-";
  }
  return out;
}

// A step or transition of the block by number.
inline CNode* Step(CCmdDoc& doc, int n) { return doc.GetBlock()->FindNode(0, n); }
inline CNode* Trans(CCmdDoc& doc, int n) { return doc.GetBlock()->FindNode(1, n); }

}  // namespace cmd_struct_support

namespace cmd_struct_support {

// A document with an empty block made active, and the commands run on it
// kept in order.
class CCmdBench {
 public:
  CCmdBench() { SetActiveModelDoc(&doc); }
  CBlock& Block() { return *doc.GetBlock(); }
  // Runs the command and keeps it; the command, null when it did not run.
  template <class T>
  T* Run(std::unique_ptr<T> cmd) {
    T* raw = cmd.get();
    if (!cmd->Do(nullptr) || !cmd->IsDone()) return nullptr;
    history.push_back(std::move(cmd));
    return raw;
  }
  // A new chain "S1 T1"-like, appended.
  void NewChain();

  CCmdDoc doc;
  std::vector<std::unique_ptr<CTqCommand>> history;
};

}  // namespace cmd_struct_support
