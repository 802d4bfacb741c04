// What the runtime tests share: a written walk of a chart (the runtime
// network through its navigators, the editor's model through its links),
// compiled sequencer data made by hand, and a recording factory.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/block.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "runtime/block/block.h"
#include "runtime/recomp/block_image.h"

namespace runtime_test {

using tk::com::ComPtr;

// ---- the written walk ---------------------------------------------------------
//
// One text per chain: every node reached from the chain start over its four
// links, numbered in the order of a depth-first visit (down, right, left,
// up), each with its kind and the numbers of its neighbours; a step with
// its number, name, initial flag and comment text, a transition with its
// number and name, a jump source with the step it leads to. Two charts of
// the same structure and texts give the same walks; the chains are sorted.

struct CWalkNode {
  std::string token;
  const void* down = nullptr;
  const void* right = nullptr;
  const void* left = nullptr;
  const void* up = nullptr;
};

inline std::string WriteWalk(const void* start, const std::function<CWalkNode(const void*)>& read) {
  std::map<const void*, int> index;
  std::vector<CWalkNode> nodes;
  std::vector<const void*> stack{start};
  while (!stack.empty()) {
    const void* n = stack.back();
    stack.pop_back();
    if (!n || index.count(n)) continue;
    index[n] = static_cast<int>(nodes.size());
    nodes.push_back(read(n));
    const CWalkNode& w = nodes.back();
    for (const void* next : {w.up, w.left, w.right, w.down}) stack.push_back(next);
  }
  auto at = [&](const void* n) { return n ? std::to_string(index.at(n)) : std::string("-"); };
  std::string text;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const CWalkNode& w = nodes[i];
    text += std::to_string(i) + " " + w.token + " d" + at(w.down) + " r" + at(w.right) + " l" + at(w.left) +
            " u" + at(w.up) + "\n";
  }
  return text;
}

inline std::string WithoutCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

inline std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The chains of the editor's model of a block.
inline std::vector<std::string> ModelWalk(CBlock& block) {
  auto read = [](const void* p) {
    const CNode* n = static_cast<const CNode*>(p);
    CWalkNode w{{}, n->m_succ, n->m_right, n->m_left, n->m_pred};
    switch (n->GetType()) {
      case kTypeStep: {
        const auto* s = static_cast<const CStep*>(n);
        w.token = "S" + std::to_string(s->GetNumber()) + ":" + s->GetName() + (s->m_initial ? ":init" : "") + " \"" +
                  WithoutCr(s->GetComment()) + "\"";
        break;
      }
      case kTypeTransition:
        w.token = "T" + std::to_string(n->GetNumber()) + ":" + n->GetName();
        break;
      case kTypeAltBegin:
        w.token = "AO";
        break;
      case kTypeAltEnd:
        w.token = "AC";
        break;
      case kTypeSimBegin:
        w.token = "SO";
        break;
      case kTypeSimEnd:
        w.token = "SC";
        break;
      case kTypeJump: {
        const CStep* target = static_cast<const CJump*>(n)->GetTargetStep();
        w.token = "J>S" + (target ? std::to_string(target->GetNumber()) : std::string("?"));
        break;
      }
      case kTypeDestOfJump:
        w.token = "D";
        break;
      case kTypeChainEnd:
        w.token = "E";
        break;
      default:
        w.token = "?" + std::to_string(n->GetType());
        break;
    }
    // The model pairs a jump with its destination through the side links;
    // the runtime keeps that pair apart from the four links.
    if (n->GetType() == kTypeJump || n->GetType() == kTypeDestOfJump) w.right = w.left = nullptr;
    return w;
  };
  std::vector<std::string> chains;
  for (size_t i = 0; i < block.GetChainCount(); ++i)
    if (CTakroNet* chain = block.GetChain(i); chain && chain->GetHead())
      chains.push_back(WriteWalk(chain->GetHead(), read));
  return Sorted(chains);
}

// The chains of a runtime block, through GetNets and the navigators.
inline std::vector<std::string> RuntimeWalk(ITqBlock* block) {
  // Every node met is kept by its identity for the time of the walk.
  std::map<const void*, ComPtr<ITqNodeNavigator>> held;
  auto identity = [&held](ITqNodeNavigator* nav) -> const void* {
    if (!nav) return nullptr;
    ComPtr<IUnknown> unknown;
    nav->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&unknown));
    const void* id = unknown.Get();
    held.emplace(id, ComPtr<ITqNodeNavigator>(nav));
    return id;
  };
  auto neighbour = [&](ITqNodeNavigator* nav, HRESULT (ITqNodeNavigator::*get)(ITqNodeNavigator**)) {
    ComPtr<ITqNodeNavigator> next;
    (nav->*get)(&next);
    return identity(next.Get());
  };
  auto read = [&](const void* p) {
    ITqNodeNavigator* nav = held.at(p).Get();
    CWalkNode w{{},
                neighbour(nav, &ITqNodeNavigator::GetDown),
                neighbour(nav, &ITqNodeNavigator::GetRight),
                neighbour(nav, &ITqNodeNavigator::GetLeft),
                neighbour(nav, &ITqNodeNavigator::GetUp)};
    LONG type = 0;
    nav->GetElementType(&type);
    switch (type) {
      case tqStep: {
        ComPtr<ITqStep> s;
        nav->QueryInterface(ITqStep::iid, reinterpret_cast<void**>(&s));
        LONG number = 0;
        BSTR name = nullptr;
        BSTR longName = nullptr, comment = nullptr;
        VARIANT_BOOL init = VARIANT_FALSE;
        s->get_StepNumber(&number);
        s->get_StepName(&name);
        s->get_InitialStep(&init);
        s->get_LongName(&longName);
        s->get_Comment(&comment);
        // The stored comment text: the long name, "@" and the comment proper.
        std::string text = tk::com::BstrToUtf8(longName);
        text = (text.empty() ? "" : text + "@") + tk::com::BstrToUtf8(comment);
        w.token = "S" + std::to_string(number) + ":" + tk::com::BstrToUtf8(name) + (init ? ":init" : "") + " \"" +
                  WithoutCr(text) + "\"";
        SysFreeString(name), SysFreeString(longName), SysFreeString(comment);
        break;
      }
      case tqTransition: {
        ComPtr<ITqTransition> t;
        nav->QueryInterface(ITqTransition::iid, reinterpret_cast<void**>(&t));
        LONG number = 0;
        BSTR name = nullptr;
        t->get_TransitionNumber(&number);
        t->get_TransitionName(&name);
        w.token = "T" + std::to_string(number) + ":" + tk::com::BstrToUtf8(name);
        SysFreeString(name);
        break;
      }
      case tqAltBranchOpen:
        w.token = "AO";
        break;
      case tqAltBranchClose:
        w.token = "AC";
        break;
      case tqSimBranchOpen:
        w.token = "SO";
        break;
      case tqSimBranchClose:
        w.token = "SC";
        break;
      case tqJumpSource: {
        ComPtr<ITqJump> j;
        nav->QueryInterface(ITqJump::iid, reinterpret_cast<void**>(&j));
        BSTR label = nullptr;
        j->GetLabel(&label);
        w.token = "J>" + (label ? tk::com::BstrToUtf8(label) : std::string("?"));
        SysFreeString(label);
        break;
      }
      case tqJumpDestination:
        w.token = "D";
        break;
      case tqChainEnd:
        w.token = "E";
        break;
      default:
        w.token = "?" + std::to_string(type);
        break;
    }
    return w;
  };
  short count = 0;
  ITqNodeNavigator** starts = nullptr;
  std::vector<std::string> chains;
  if (FAILED(block->GetNets(&count, &starts))) return chains;
  for (short i = 0; i < count; ++i) {
    chains.push_back(WriteWalk(identity(starts[i]), read));
    starts[i]->Release();
  }
  CoTaskMemFree(starts);
  return Sorted(chains);
}

// ---- compiled sequencer data by hand ----------------------------------------------

// The tables of a chart and the trailer values around them; Data() lays
// them out as the compiler does (format mark 60, standard interface).
struct CTables {
  int steps = 0, transitions = 0, chains = 0;
  int mark = 60, kind = 252, layoutWord = 0x106, extra = 10;
  std::vector<uint8_t> sini{1, 0};                    // B + 2 bytes: n + 1, then the steps
  std::vector<uint8_t> lstt, ataj, atab, pstt, nstt;  // T + 1 each
  std::vector<uint8_t> assj, assb, ptts, ntts;        // S + 1 each

  CTables(int s, int t) : steps(s), transitions(t) {
    for (auto* v : {&lstt, &ataj, &atab, &pstt, &nstt}) v->assign(static_cast<size_t>(t) + 1, 0);
    for (auto* v : {&assj, &assb, &ptts, &ntts}) v->assign(static_cast<size_t>(s) + 1, 0);
    for (int e = 1; e <= t; ++e)
      ataj[static_cast<size_t>(e)] = atab[static_cast<size_t>(e)] = static_cast<uint8_t>(e);
    for (int e = 1; e <= s; ++e)
      assj[static_cast<size_t>(e)] = assb[static_cast<size_t>(e)] = static_cast<uint8_t>(e);
  }

  std::vector<uint8_t> Data() const {
    const int b = static_cast<int>(sini.size()) - 2;
    std::vector<uint8_t> data(static_cast<size_t>(16 * (transitions + 1) + extra + 32 * steps + 64), 0);
    auto put = [&data](const std::vector<uint8_t>& table) {
      data.insert(data.end(), table.begin(), table.end());
      if (table.size() % 2) data.push_back(0);
    };
    put(sini);
    for (const auto* v : {&lstt, &ataj, &atab, &pstt, &nstt}) put(*v);
    for (const auto* v : {&assj, &assb, &ptts, &ntts}) put(*v);
    std::vector<uint8_t> t(40, 0);
    t[6] = 0, t[7] = static_cast<uint8_t>(b), t[9] = static_cast<uint8_t>(transitions);
    t[12] = static_cast<uint8_t>(steps), t[13] = static_cast<uint8_t>(chains);
    if (mark >= 0x32) {
      t[25] = static_cast<uint8_t>(kind);
      t[28] = static_cast<uint8_t>(layoutWord >> 8), t[29] = static_cast<uint8_t>(layoutWord);
      t[32] = static_cast<uint8_t>(extra >> 8), t[33] = static_cast<uint8_t>(extra);
    } else {
      t[30] = static_cast<uint8_t>(kind >> 8), t[31] = static_cast<uint8_t>(kind);
      t[32] = static_cast<uint8_t>(layoutWord >> 8), t[33] = static_cast<uint8_t>(layoutWord);
    }
    t[36] = static_cast<uint8_t>(mark), t[37] = static_cast<uint8_t>(mark), t[38] = 'q', t[39] = 'T';
    data.insert(data.end(), t.begin(), t.end());
    return data;
  }
};

// A chain of n steps and n transitions; the last transition leads back to
// step 1 by a jump when `jumpBack`, else ends the chain. Step 1 is initial.
inline CTables LinearChain(int n, bool jumpBack) {
  CTables t(n, n);
  t.chains = 1;
  t.sini = {2, 1};
  for (int i = 1; i <= n; ++i) {
    const auto e = static_cast<size_t>(i);
    t.ntts[e] = static_cast<uint8_t>(i);
    t.ptts[e] = static_cast<uint8_t>(i - 1);
    t.pstt[e] = static_cast<uint8_t>(i);
    t.nstt[e] = static_cast<uint8_t>(i < n ? i + 1 : (jumpBack ? 1 : 0));
  }
  if (jumpBack) t.lstt[static_cast<size_t>(n)] = 1;
  return t;
}

}  // namespace runtime_test

namespace runtime_test {

// A recompiler whose open runs a script on the factory it is given.
class CScriptRecompiler final : public tk::com::ComObject<ITqRecompiler> {
 public:
  using Script = std::function<HRESULT(ITqDocFactory*)>;
  explicit CScriptRecompiler(Script script) : m_script(std::move(script)) {}
  HRESULT OpenTakroBlock(ITqDocFactory* f, LONG, LONG, LONG, LONG, LONG, LONG) override {
    return m_script(f);
  }
  HRESULT OpenTakroBlockPath(ITqDocFactory*, LONG*, LONG*, LONG*, LONG*, LONG*, LONG*, BSTR) override {
    return E_NOTIMPL;
  }

 private:
  Script m_script;
};

// Opens `block` on a script.
inline HRESULT OpenScript(ITqBlock* block, CScriptRecompiler::Script script) {
  ComPtr<CScriptRecompiler> recompiler = tk::com::MakeComObject<CScriptRecompiler>(std::move(script));
  return block->OpenBlock(recompiler.Get());
}

// Opens `block` on compiled sequencer data as the runtime recompiler reads
// them (without the host project: no names from the function block).
inline HRESULT OpenData(ITqBlock* block, std::vector<uint8_t> data) {
  return OpenScript(block, [&data](ITqDocFactory* f) -> HRESULT {
    qor::recomp::CBlockImage image;
    qor::recomp::CChartPlan plan;
    if (!qor::recomp::ReadBlockImage(std::move(data), image).ok) return S_FALSE;
    if (!qor::recomp::PlanChart(image, plan).ok) return S_FALSE;
    return qor::recomp::BuildChart(f, image, plan).ok ? S_OK : S_FALSE;
  });
}

inline ComPtr<qor::CTqBlock> NewBlock() { return tk::com::MakeComObject<qor::CTqBlock>(); }

// Records the block's events.
class CEventSink final : public tk::com::ComObject<ITqBlock_Events> {
 public:
  HRESULT ModelChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override {
    ++changes;
    return S_OK;
  }
  HRESULT TypedEvent(LONG type, LONG data1, LONG data2) override {
    typed.push_back({type, data1, data2});
    return S_OK;
  }
  int changes = 0;
  std::vector<std::array<LONG, 3>> typed;
};

}  // namespace runtime_test
