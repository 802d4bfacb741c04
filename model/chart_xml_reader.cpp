// The reading side of CModelDescription: pasted and dropped chart XML
// becomes model objects of the document's block, detached from its chains
// until the paste command links them in.
#include <algorithm>

#include "front/compiler_front.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "model/block.h"
#include "model/branch_repair.h"
#include "model/chart_xml.h"
#include "model/model_common.h"
#include "model/model_doc.h"
#include "model/model_factory.h"
#include "model/node.h"
#include "model/tq_condition.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"

namespace {

using model_detail::kCmdPaste;
using model_detail::kContextMenu;

bool IsNodeObject(const CLObject* o) {
  return o && o->GetType() >= kTypeStep && o->GetType() <= kTypeChainEnd;
}

CNode* FirstNode(const std::vector<CLObject*>& objects) {
  for (CLObject* o : objects)
    if (IsNodeObject(o)) return static_cast<CNode*>(o);
  return nullptr;
}

void CountNodes(const std::vector<CLObject*>& objects, int& steps, int& transitions) {
  steps = transitions = 0;
  for (CLObject* o : objects) {
    if (o->GetType() == kTypeStep) ++steps;
    if (o->GetType() == kTypeTransition) ++transitions;
  }
}

bool IsJumpKind(const CNode* n) { return n->GetType() == kTypeJump || n->GetType() == kTypeDestOfJump; }

// Whether every link of the created nodes ends within as many steps as
// there are nodes: hostile text must not leave a ring of links behind that
// a walk would follow for ever. A jump and its destination name each other
// as right neighbours; that pair is no row.
bool LinksEnd(const std::vector<CLObject*>& objects) {
  const size_t bound = objects.size() + 1;
  for (CLObject* o : objects) {
    if (!IsNodeObject(o)) continue;
    for (CNode* CLinkedObj::*link :
         {&CLinkedObj::m_succ, &CLinkedObj::m_pred, &CLinkedObj::m_right, &CLinkedObj::m_left}) {
      const bool row = link == &CLinkedObj::m_right || link == &CLinkedObj::m_left;
      size_t steps = 0;
      for (CNode* n = static_cast<CNode*>(o); n && !(row && IsJumpKind(n)); n = n->*link)
        if (++steps > bound) return false;
    }
  }
  return true;
}

}  // namespace

void CModelDescription::PasteError() {
  m_built = FALSE;
  std::string title = "Einfuegen";
  if (auto menu = tk::resources::AppResources().LoadMenu(kContextMenu))
    if (auto text = tk::resources::FindMenuItemText(*menu, kCmdPaste)) title = *text;
  title.erase(std::remove(title.begin(), title.end(), '&'), title.end());
  AUTSetErrorTitle(title.c_str());
  CTqError error(kMsgPasteLimit, 0, 3, "TKR");
}

BOOL CModelDescription::BuildFromXml(const std::vector<CLObject*>& targetSelection, int dropPosition,
                                     const CClipboardPayload* payload, CModelDoc* doc) {
  m_doc = doc;
  m_target = targetSelection;
  m_dropPosition = dropPosition;
  m_created.clear();
  if (!payload || !doc) return FALSE;
  CTqNameTable names(doc);
  CModelFactory factory(&names, doc);
  m_text = payload->text;
  SetChartXmlTypeCode(payload->formatIndex);
  if (!factory.LoadXml(m_text, m_actionMode)) return FALSE;
  if (!doc->Services().ChartXml().CanAddSteps(*doc, factory.CountSteps()) ||
      !doc->Services().ChartXml().CanAddTransitions(*doc, factory.CountTransitions())) {
    PasteError();
    return FALSE;
  }
  {
    // A pasted chart brings its conditions by the hundred.
    CConditionClassScope classes;
    if (!factory.Build(m_created, m_owned)) return FALSE;
  }
  if (!LinksEnd(m_created)) {
    doc->Services().Notices().ShowMessageBox("The chart XML links its nodes in a ring; nothing is pasted.");
    return FALSE;
  }
  if (CompleteStructure(GetChartXmlTypeCode(), names) == 0) return FALSE;
  int steps = 0, transitions = 0;
  CountNodes(m_created, steps, transitions);
  if (!doc->Services().ChartXml().CanAddSteps(*doc, steps) ||
      !doc->Services().ChartXml().CanAddTransitions(*doc, transitions)) {
    PasteError();
    return FALSE;
  }
  if (!names.MakeNamesUnique()) return FALSE;
  m_built = TRUE;
  return TRUE;
}

BOOL CModelDescription::BuildFromText(CNode* target, const CClipboardPayload* payload, CModelDoc* doc) {
  m_doc = doc;
  m_created.clear();
  if (!payload || !doc || !target) return FALSE;
  CTqNameTable names(doc);
  CModelFactory factory(&names, doc);
  m_text = payload->text;
  SetChartXmlTypeCode(payload->formatIndex);
  if (!factory.LoadXml(m_text, m_actionMode)) return FALSE;
  const int code = GetChartXmlTypeCode();
  if (code != kXmlTypeStep && code != kXmlTypeTransition) return FALSE;
  std::string name;
  int number = -1;
  const int kind = factory.BuildSingleContent(m_created, m_owned, name, number);
  const int wanted = code == kXmlTypeStep ? 0 : 1;
  const int targetType = code == kXmlTypeStep ? kTypeStep : kTypeTransition;
  if (kind == wanted && target->GetType() == targetType) {
    names.RenameReferences(
        {{name, target->GetName()},
         CTqNameTable::NumberRename(code == kXmlTypeStep ? "S" : "T", number, target->GetNumber())});
  }
  return TRUE;
}

int CModelDescription::PeekSingleObject(const CClipboardPayload* payload, std::string& name, int& number) {
  if (!payload) return -1;
  CModelFactory factory;
  if (!factory.LoadXml(payload->text, m_actionMode)) return -1;
  return factory.PeekSingleObject(name, number);
}

int CModelDescription::ExtensionCase(BOOL& secondPass) const {
  secondPass = FALSE;
  if (m_target.empty()) return 4;
  CLObject* object = m_target.front();
  if (!IsNodeObject(object)) return -1;
  auto* node = static_cast<CNode*>(object);
  const int p = m_dropPosition;
  secondPass = node->m_succ || p == 1 ? TRUE : FALSE;
  if (node->IsStep() && !node->m_pred && p == 1) return 5;
  switch (node->GetType()) {
    case kTypeStep:
      return p == 1 ? 2 : p == 3 ? 3 : -1;
    case kTypeTransition: {
      if (p == 1) return 3;
      if (p != 3) return -1;
      const int below = node->m_succ ? node->m_succ->GetType() : -1;
      return below == kTypeJump || below == kTypeChainEnd ? 6 : 2;
    }
    case kTypeSimBegin:
    case kTypeAltEnd:
      return 2;
    case kTypeSimEnd:
    case kTypeAltBegin:
      return 3;
    default:
      return -1;
  }
}

int CModelDescription::CompleteStructure(int typeCode, CTqNameTable& names) {
  const int count = static_cast<int>(m_created.size());
  if (typeCode < kXmlTypeStructure || typeCode > kXmlTypeTransition) return count;
  std::unique_ptr<IExtendStructure> extender =
      m_doc ? m_doc->Services().ChartXml().NewExtendStructure(m_created, names) : nullptr;
  if (!extender) NotBuilt("the structure extender of the editing layer");
  BOOL secondPass = FALSE;
  const int c = ExtensionCase(secondPass);
  extender->Prepare();
  if (!extender->Check(FALSE)) return 0;
  BOOL last = FALSE;
  switch (c) {
    case 0:
    case 2:
    case 6:
      last = extender->AddStep();
      break;
    case 1:
    case 3:
      last = extender->AddTransition();
      break;
    case 4:
    case 5:
      last = extender->CompleteTop();
      break;
    default:
      break;
  }
  if (secondPass) {
    if (!last) return static_cast<int>(m_created.size());
    if (CNode* first = FirstNode(m_created)) CBranchRepair(first, 1).Run();
    extender->Prepare();
    switch (c) {
      case 0:
      case 3:
        last = extender->AddStepBelow();
        break;
      case 1:
      case 2:
      case 5:
        last = extender->AddTransitionBelow();
        break;
      case 6:
        last = extender->ReplaceEndByTransition();
        break;
      default:
        last = FALSE;
        break;
    }
  }
  if (last) {
    extender->Check(TRUE);
    if (typeCode == kXmlTypeStructure)
      if (CNode* first = FirstNode(m_created)) CBranchRepair(first, 1).Run();
  }
  return static_cast<int>(m_created.size());
}

std::unique_ptr<CLObject> CModelDescription::ReleaseObject(CLObject* object) {
  for (auto it = m_owned.begin(); it != m_owned.end(); ++it)
    if (it->get() == object) {
      std::unique_ptr<CLObject> out = std::move(*it);
      m_owned.erase(it);
      return out;
    }
  return nullptr;
}

void CModelDescription::DiscardObjects() {
  if (!m_takenOver) {
    CCompiler* compiler = m_doc ? m_doc->Services().CompileFront().GetCompiler() : nullptr;
    CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
    for (CLObject* o : m_created) {
      if (!IsNodeObject(o)) continue;
      auto* node = static_cast<CNode*>(o);
      if (m_built && compiler) {
        if (node->IsStep()) compiler->UndefineStep(node->GetNumber(), node->GetName());
        if (node->IsTransition()) compiler->UndefineTransition(node->GetNumber(), node->GetName());
      }
      if (block) block->DeleteNode(node);
    }
  }
  m_owned.clear();
  m_doc = nullptr;
  SetChartXmlTypeCode(-1);
  m_actionMode = -1;
  m_takenOver = FALSE;
  m_built = FALSE;
  m_target.clear();
  m_created.clear();
  m_text.clear();
}
