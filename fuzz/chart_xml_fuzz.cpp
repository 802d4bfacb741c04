// Chart XML as it arrives from the clipboard or a drop, pasted into a block
// with a small chain: the first byte chooses the target kind (step or
// permanent list), the drop position, the container marker and the format
// index; the rest is the text. Whatever the text, the paste ends; what it
// built is linked only among itself, every link of it ends, it can be
// written again, and discarding it leaves the block and the symbol table
// as they were.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "front/compiler_front.h"
#include "fuzz/fuzz_support.h"
#include "model/block.h"
#include "model/chart_xml.h"
#include "model/model_doc.h"
#include "model/model_factory.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

// A symbol table of step and transition numbers and names with the
// library's answers.
class CSymbols : public CCompilerV3 {
 public:
  CSymbols() : CCompilerV3(ModelLock()) {}
  int32_t DefineStep(int32_t n, const std::string& name) override { return Define(steps, n, name); }
  int32_t UndefineStep(int32_t n, const std::string&) override { return steps.erase(n) ? 0 : 205; }
  int32_t DefineTransition(int32_t n, const std::string& name) override {
    return Define(transitions, n, name);
  }
  int32_t UndefineTransition(int32_t n, const std::string&) override {
    return transitions.erase(n) ? 0 : 205;
  }
  std::map<int, std::string> steps, transitions;

 private:
  int32_t Define(std::map<int, std::string>& table, int32_t n, const std::string& name) {
    if (n < 1 || n > 999) return 205;
    if (name.empty() || name.size() > 24 || name[0] < 'A') return 206;
    if (table.count(n)) return 201;
    for (const auto* t : {&steps, &transitions})
      for (const auto& entry : *t)
        if (entry.second == name) return 202;
    table[n] = name;
    return 0;
  }
};

class CExtender : public IExtendStructure {
 public:
  explicit CExtender(bool answer) : m_answer(answer ? TRUE : FALSE) {}
  BOOL Prepare() override { return TRUE; }
  BOOL Check(BOOL) override { return TRUE; }
  BOOL AddStep() override { return m_answer; }
  BOOL AddTransition() override { return m_answer; }
  BOOL CompleteTop() override { return m_answer; }
  BOOL AddStepBelow() override { return m_answer; }
  BOOL AddTransitionBelow() override { return m_answer; }
  BOOL ReplaceEndByTransition() override { return m_answer; }

 private:
  BOOL m_answer;
};

class CDoc : public CModelDoc,
             public IDocNumbering,
             public IDocCompileFront,
             public IDocChartXml,
             public IDocNotices {
 public:
  CDoc() : m_block(this) {
    ServicesToFill().numbering = this;
    ServicesToFill().compileFront = this;
    ServicesToFill().chartXml = this;
    ServicesToFill().notices = this;
  }
  CBlock* GetBlock() override { return &m_block; }
  bool IsStepNumberKnown(int n) override { return front.steps.count(n) > 0; }
  bool IsTransitionNumberKnown(int n) override { return front.transitions.count(n) > 0; }
  CCompiler* GetCompiler() override { return &front; }
  BOOL IsContainerMarked() override { return marked; }
  std::unique_ptr<IExtendStructure> NewExtendStructure(std::vector<CLObject*>&, CTqNameTable&) override {
    return std::make_unique<CExtender>(completes);
  }
  void ShowMessageBox(const std::string&) override {}

  CSymbols front;  // outlives the block
  BOOL marked = FALSE;
  bool completes = false;

 private:
  CBlock m_block;
};

bool IsNode(const CLObject* o) { return o->GetType() >= kTypeStep && o->GetType() <= kTypeChainEnd; }

void CheckCreated(const std::vector<CLObject*>& created, const std::vector<CNode*>& chain) {
  const size_t bound = created.size() + 1;
  for (CLObject* o : created) {
    if (!IsNode(o)) continue;
    auto* node = static_cast<CNode*>(o);
    for (CNode* kept : chain)
      for (CNode* link : {node->m_pred, node->m_succ, node->m_left, node->m_right})
        tkfuzz::Require(link != kept, "a pasted node is linked to the block's chain");
    for (CNode* CLinkedObj::*link : {&CLinkedObj::m_succ, &CLinkedObj::m_pred}) {
      size_t steps = 0;
      for (CNode* n = node; n; n = n->*link) tkfuzz::Require(++steps <= bound, "pasted links run in a ring");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  const uint8_t choice = in.Byte();
  const std::string text(in.Rest());

  CDoc doc;
  SetActiveModelDoc(&doc);
  CBlock* block = doc.GetBlock();
  CStep* first = block->Create<CStep>(&doc, nullptr, nullptr, 1);
  block->AddChain(first);
  CNode* trans = first->AppendSuccessor();
  CNode* second = trans->AppendSuccessor();
  static_cast<CStep*>(first)->SetName("Fill");
  static_cast<CTransition*>(trans)->SetNumber(1, FALSE);
  static_cast<CTransition*>(trans)->SetName("Go");
  static_cast<CStep*>(second)->SetNumber(2, FALSE);
  static_cast<CStep*>(second)->SetName("Heat");
  const std::vector<CNode*> chain = {first, trans, second};
  const size_t nodesBefore = block->GetNodeCount();
  const auto stepsBefore = doc.front.steps;
  const auto transitionsBefore = doc.front.transitions;

  doc.marked = (choice & 0x04) ? TRUE : FALSE;
  doc.completes = (choice & 0x08) != 0;
  const int mode = (choice & 0x10) ? 0 : 1;
  const int drop = (choice & 0x20) ? 1 : 3;
  std::vector<CLObject*> target;
  switch (choice & 0x03) {
    case 1:
      target.push_back(first);
      break;
    case 2:
      target.push_back(trans);
      break;
    case 3:
      target.push_back(second);
      break;
    default:
      break;
  }
  const int format = (choice >> 6) == 3 ? -1 : (choice >> 6);

  CModelDescription description;
  CClipboardPayload payload{text, format};
  try {
    description.SetActionMode(mode);
    if (description.BuildFromXml(target, drop, &payload, &doc)) {
      CheckCreated(description.GetCreatedObjects(), chain);
      CExtendedSelection sel;
      for (CLObject* o : description.GetCreatedObjects()) sel.AddSelected(o);
      CModelDescription again;
      again.AddObjects(sel);
    }
  } catch (const CNotBuiltError&) {
  }
  description.DiscardObjects();
  tkfuzz::Require(block->GetNodeCount() == nodesBefore, "discarding left nodes behind");
  tkfuzz::Require(doc.front.steps == stepsBefore && doc.front.transitions == transitionsBefore,
                  "discarding left symbols behind");

  payload.formatIndex = kXmlTypeStep;
  description.SetActionMode(1);
  description.BuildFromText(second, &payload, &doc);
  description.DiscardObjects();
  std::string name;
  int number = 0;
  description.PeekSingleObject(&payload, name, number);
  tkfuzz::Require(block->GetNodeCount() == nodesBefore, "a content paste left nodes behind");
  tkfuzz::Require(second->m_pred == trans && trans->m_succ == second, "the block's chain changed");
  SetActiveModelDoc(nullptr);
  return 0;
}
