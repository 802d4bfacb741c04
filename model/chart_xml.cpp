/*
 * Turns selected chart objects into one XML text and hands it, with a type code, to the clipboard.
 * CModelDescription::AddObjects takes the objects from an extended selection, classifies them as a
 * whole and asks each for its element; the functions for steps, transitions, branches, conditions,
 * actions and calls build those elements from small tag helpers. The selection is both input and
 * working state, since branch rows mark their nodes in it so that a row is written once. The type
 * code sits in one variable shared by all descriptions, so AddObjects must come before
 * CopyToClipboard.
 */
#include "model/chart_xml.h"

#include <utility>

#include "model/act_list.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

// Shared by every description: creating one sets it back to -1 and GetTypeText overwrites it. A
// second description built between AddObjects and CopyToClipboard would therefore change the code
// sent with the first one's text.
int g_typeCode = -1;

constexpr const char* kCrLf = "\r\n";

// Indexed by type code, 0 "Structure" to 7 "Call". The order is part of the format, and the range
// test in ChartXmlTypeText has to follow the size of this table.
constexpr const char* kTypeTexts[] = {"Structure", "Step",       "Transition", "OneZem",
                                      "MoreZem",   "ZemAndCall", "Action",     "Call"};

// Each replacement scans the whole text once, going on after the text put
// in, so that "&" is never replaced inside an inserted reference.
void ReplaceAllIn(std::string& text, const std::string& what, const std::string& with) {
  // The search text must not be empty: find would then match at every position and the loop would
  // not end.
  size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) {
    text.replace(at, what.size(), with);
    at += with.size();
  }
}

std::string Number(int n) { return std::to_string(n); }

std::string Symbolic(const CSyntaxOpd& s) {
  std::string out;
  s.GetSymbolicText(out);
  return out;
}

std::string Absolute(const CSyntaxOpd& s) {
  std::string out;
  s.GetAbsoluteText(out);
  return out;
}

// Keeps the order of the list and skips its empty places. A parameter without a value still
// appears with its formal name; ACTUAL is left out only when both forms are empty.
std::string ParamElements(const CParamList& params) {
  std::string out;
  for (int i = 0; i < params.GetCount(); ++i) {
    const CCallParamString* p = params.GetAt(i);
    if (!p) continue;
    std::string children = XmlLineElement("FORMAL", p->GetFormalName());
    const std::string sym = Symbolic(*p), abs = Absolute(*p);
    if (!sym.empty() || !abs.empty()) children += XmlOperandElement("ACTUAL", sym, abs);
    out += XmlBlockElement("PARAM", children);
  }
  return out;
}

// CALL with the callee's two texts exchanged, then the parameters.
std::string CallElement(const CCallString& callee, const CParamList& params) {
  return XmlBlockElement(
      "CALL", XmlOperandElement("CALLEE", Absolute(callee), Symbolic(callee)) + ParamElements(params));
}

// Two separate sets, both tolerant of null. In asks whether the object is in the copied list and
// decides which neighbours may be named by number; Selected asks for the explicit mark and decides
// whether an object is written as included.
bool In(const CExtendedSelection* sel, const CLObject* o) { return sel && o && sel->ContainsObject(o); }
bool Selected(const CExtendedSelection* sel, const CLObject* o) { return sel && o && sel->IsSelected(o); }

bool Is(const CNode* n, int type) { return n && n->GetType() == type; }

// The bound ends the walk even if the left links form a ring.
CNode* Leftmost(CNode* n, size_t bound) {
  for (size_t i = 0; n && n->m_left && i < bound; ++i) n = n->m_left;
  return n;
}

// A walk without repetition cannot pass more nodes than the block holds, so this limit never cuts
// a proper row short. Without a document or block it is 1, which allows a single step.
size_t LinkBound(const CNode& node) {
  CModelDoc* doc = node.GetDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  return (block ? block->GetNodeCount() : 0) + 1;
}

// The jump a transition ends with: below it, or below the row of
// alternative ends it arrives at.
CNode* EndingJump(CTransition& trans) {
  CNode* n = trans.m_succ;
  if (Is(n, kTypeAltEnd)) {
    n = n->GetFirstSibling();
    n = n ? n->m_succ : nullptr;
  }
  return Is(n, kTypeJump) ? n : nullptr;
}

}  // namespace

// ---- the selection ---------------------------------------------------------------------

void CExtendedSelection::AddObject(CLObject* object) {
  // A repeated object is dropped, so the list keeps the order of first insertion, which is also
  // the order of the elements in the text.
  if (object && m_inList.insert(object).second) m_objects.push_back(object);
}

void CExtendedSelection::Select(CLObject* object) {
  if (object) m_selected.insert(object);
}

BOOL CExtendedSelection::ContainsObject(const CLObject* object) const {
  return m_inList.count(object) ? TRUE : FALSE;
}
BOOL CExtendedSelection::IsSelected(const CLObject* object) const {
  return m_selected.count(object) ? TRUE : FALSE;
}
// True for nodes that BranchXmlText has visited, whether or not their row produced an element.
BOOL CExtendedSelection::IsDescribed(const CNode* node) const {
  return m_described.count(node) ? TRUE : FALSE;
}

// ---- type code and tags ----------------------------------------------------------------

int GetChartXmlTypeCode() { return g_typeCode; }
void SetChartXmlTypeCode(int code) { g_typeCode = code; }

std::string ChartXmlTypeText(int code) { return code >= 0 && code <= 7 ? kTypeTexts[code] : std::string(); }

// The ampersand has to stay first in the table: replaced later, it would also hit the ampersands
// of the references put in for the other characters. The umlauts are matched as two-byte UTF-8
// sequences, so the text must be UTF-8 here.
std::string XmlEscape(const std::string& text) {
  // The umlauts and sharp s of the code page, as this model holds them.
  static const std::pair<const char*, const char*> kReplacements[] = {
      {"&", "&amp;"},         {"<", "&lt;"},          {">", "&gt;"},          {"\xC3\x84", "&#xC4;"},
      {"\xC3\xA4", "&#xE4;"}, {"\xC3\x96", "&#xD6;"}, {"\xC3\xB6", "&#xF6;"}, {"\xC3\x9C", "&#xDC;"},
      {"\xC3\xBC", "&#xFC;"}, {"\xC3\x9F", "&#xDF;"},
  };
  std::string out = text;
  for (const auto& [what, with] : kReplacements) ReplaceAllIn(out, what, with);
  return out;
}

// Attributes come as name, value, name, value; a last name without a value is ignored. Values are
// written as they are, unlike element text, so they must not hold quotes or markup characters.
std::string XmlOpenTag(const std::string& name, const std::vector<std::string>& attributes) {
  std::string out = "<" + name;
  if (attributes.size() > 1)
    for (size_t i = 0; i + 1 < attributes.size(); i += 2)
      out += " " + attributes[i] + "=\"" + attributes[i + 1] + "\"";
  return out + ">";
}

std::string XmlCloseTag(const std::string& name) { return "</" + name + ">"; }

std::string XmlLineElement(const std::string& name, const std::string& text,
                           const std::vector<std::string>& attributes) {
  return XmlOpenTag(name, attributes) + XmlEscape(text) + XmlCloseTag(name) + kCrLf;
}

std::string XmlBlockElement(const std::string& name, const std::string& children) {
  return XmlOpenTag(name) + kCrLf + children + XmlCloseTag(name) + kCrLf;
}

std::string XmlOperandElement(const std::string& name, const std::string& symbolic,
                              const std::string& absolute) {
  return XmlBlockElement(name, XmlLineElement("SYMBOLIC", symbolic) + XmlLineElement("ABSOLUTE", absolute));
}

// ---- elements of the model objects ------------------------------------------------------

std::string StepXmlText(CStep& step, CExtendedSelection* sel) {
  // A step that is deleted or not selected is still written, marked Deleted, because it has to
  // carry the parts that were selected without it. Selecting only the interlock of step 4 gives a
  // Deleted step with its name, number 4 and the interlock.
  const bool included = !step.IsDeleted() && Selected(sel, &step);
  std::vector<std::string> attributes;
  if (!included) attributes.insert(attributes.end(), {"Deleted", "TRUE"});
  if (step.m_initial) attributes.insert(attributes.end(), {"Initial", "TRUE"});
  std::string out = XmlOpenTag("STEP", attributes) + kCrLf;
  out += XmlLineElement("NAME", step.GetName());
  out += XmlLineElement("NUMBER", Number(step.GetNumber()));
  const std::string comment = step.GetComment();
  if (!comment.empty()) out += XmlLineElement("COMMENT", comment);
  CKop* interlock = step.GetInterlock();
  if (included || Selected(sel, interlock)) out += interlock->GetXmlText(sel);
  CKop* supervision = step.GetSupervision();
  if (included || Selected(sel, supervision)) out += supervision->GetXmlText(sel);
  CActList* actions = step.GetActList();
  if (included || Selected(sel, actions)) out += actions->GetXmlText(sel);
  return out + XmlCloseTag("STEP") + kCrLf;
}

std::string TransitionXmlText(CTransition& trans, CExtendedSelection* sel) {
  const bool included = !trans.IsDeleted() && Selected(sel, &trans);
  std::vector<std::string> attributes;
  if (!included) attributes.insert(attributes.end(), {"Deleted", "TRUE"});
  std::string out = XmlOpenTag("TRANS", attributes) + kCrLf;
  out += XmlLineElement("NAME", trans.GetName());
  out += XmlLineElement("NUMBER", Number(trans.GetNumber()));
  CKop* condition = trans.GetCondition();
  if (condition && (included || Selected(sel, condition))) out += condition->GetXmlText(sel);

  // Sources and targets are named by number only when they are copied too; a number without its
  // step in the text would point nowhere. If CollectSources reports failure, no FROM line is
  // written.
  std::vector<CStep*> sources;
  if (trans.CollectSources(sources))
    for (CStep* s : sources)
      if (In(sel, s)) out += XmlLineElement("FROM", Number(s->GetNumber()));

  std::vector<CStep*> targets;
  std::vector<CNode*> others;
  trans.CollectTargets(targets, others);
  for (CStep* s : targets)
    if (In(sel, s)) out += XmlLineElement("TO", Number(s->GetNumber()));
  // Chain ends and jumps belong to the transition itself, so a transition written as Deleted gets
  // neither.
  if (included) {
    CNode* jump = EndingJump(trans);
    const size_t bound = LinkBound(trans);
    for (CNode* other : others) {
      if (!Selected(sel, other)) continue;
      if (Is(other, kTypeChainEnd)) {
        out += XmlLineElement("TO", "", {"Node", "END"});
        continue;
      }
      if (!other->IsStep() || !jump || !Selected(sel, jump)) continue;
      // The jump must be one of those whose destinations stand above the
      // target step.
      bool found = false;
      // Destinations are stacked directly above the step, each pointing to its jump through
      // m_right. With destinations for jumps A and B above step 3, a transition ending in B passes
      // A's or B's entry in turn, finds B and writes TO 3 with Node JUMP. The first node of
      // another type ends the stack.
      CNode* d = other->m_pred;
      for (size_t i = 0; Is(d, kTypeDestOfJump) && i < bound; ++i, d = d->m_pred)
        if (d->m_right == jump) found = true;
      if (found) out += XmlLineElement("TO", Number(other->GetNumber()), {"Node", "JUMP"});
    }
  }
  return out + XmlCloseTag("TRANS") + kCrLf;
}

namespace {

// The kind of neighbour that closes the outer side of a branch row, and the
// kind its inner neighbours must be for an entry.
int ClosingKind(int type) {
  return type == kTypeSimBegin || type == kTypeSimEnd ? kTypeTransition : kTypeStep;
}
int InnerKind(int type) { return type == kTypeSimBegin || type == kTypeSimEnd ? kTypeStep : kTypeTransition; }
// Rows that meet back to back: an ALT end above a SIM begin, a SIM end above an ALT begin.
// OtherBeginKind is the same pairing seen from the upper row, so the two must be changed together.
int OtherEndKind(int beginType) { return beginType == kTypeSimBegin ? kTypeAltEnd : kTypeSimEnd; }
int OtherBeginKind(int endType) { return endType == kTypeSimEnd ? kTypeAltBegin : kTypeSimBegin; }

// The outer side of a row is closed when the node beyond it (above a begin
// row, below an end row) is copied too, directly or across a row of the
// other kind that stands right there.
bool ClosedOutside(CNode& node, CExtendedSelection* sel, size_t bound) {
  const bool begin = node.IsBranchBegin();
  const int closing = ClosingKind(node.GetType());
  // Only the leftmost node of a row is asked for the link to the outer side.
  CNode* leftmost = Leftmost(&node, bound);
  CNode* outer = begin ? leftmost->m_pred : leftmost->m_succ;
  if (Is(outer, closing)) return In(sel, outer);
  if (!Is(outer, begin ? OtherEndKind(node.GetType()) : OtherBeginKind(node.GetType()))) return false;
  // Across the second row one copied node is enough, so all its branches are tried from the left.
  CNode* r = Leftmost(outer, bound);
  for (size_t i = 0; r && i < bound; ++i, r = r->m_right) {
    CNode* beyond = begin ? r->m_pred : r->m_succ;
    if (Is(beyond, closing) && In(sel, beyond)) return true;
  }
  return false;
}

}  // namespace

// May be called for any node of a row; the first call that gets past the tests below describes the
// whole row and later calls for its nodes return empty. A row closed on its outer side gets no
// element.
std::string BranchXmlText(CNode& node, CExtendedSelection* sel) {
  const bool begin = node.IsBranchBegin();
  CNode* inner = begin ? node.m_succ : node.m_pred;
  if (!sel || !Selected(sel, &node) || !In(sel, inner) || sel->IsDescribed(&node)) return {};
  const size_t bound = LinkBound(node);
  if (ClosedOutside(node, sel, bound)) return {};

  const int innerKind = InnerKind(node.GetType());
  const char* entry = begin ? "TO" : "FROM";
  std::string entries;
  int count = 0;
  auto visit = [&](CNode* n) {
    // Marked before the neighbour is tested, so that a row with too few entries is not tried again
    // from its next node.
    sel->SetDescribed(n);
    CNode* neighbour = begin ? n->m_succ : n->m_pred;
    if (Is(neighbour, innerKind) && In(sel, neighbour)) {
      entries += XmlLineElement(entry, Number(neighbour->GetNumber()));
      ++count;
    }
  };
  if (begin) {
    CNode* n = Leftmost(&node, bound);
    for (size_t i = 0; n && Selected(sel, n) && i < bound; ++i, n = n->m_right) visit(n);
  } else {
    // An end row is walked from the given node to the left, then to the right, stopping each way
    // at the first unselected node. For steps 4, 5, 6 above the row and a call on the middle node,
    // the entries read 5, 4, 6.
    CNode* n = &node;
    for (size_t i = 0; n && Selected(sel, n) && i < bound; ++i, n = n->m_left) visit(n);
    n = node.m_right;
    for (size_t i = 0; n && Selected(sel, n) && i < bound; ++i, n = n->m_right) visit(n);
  }
  // A single remaining entry is no branch.
  if (count < 2) return {};
  static const char* const kNames[] = {"SIM_BRANCH_BEGIN", "SIM_BRANCH_END", "ALT_BRANCH_BEGIN",
                                       "ALT_BRANCH_END"};
  // The index relies on the four branch types having consecutive values in the order of kNames,
  // starting at kTypeSimBegin.
  return XmlBlockElement(kNames[node.GetType() - kTypeSimBegin], entries);
}

std::string KopXmlText(CKop& kop) {
  if (kop.IsEmpty()) return {};
  const int role = kop.GetRole();
  std::string symbolic, absolute;
  if (role == kKopPermanent) {
    kop.GetText(symbolic, FALSE, 1);
    kop.GetText(absolute, FALSE, 0);
  } else {
    std::string body;
    kop.GetText(body, TRUE, 1);
    symbolic = "??.? := " + body;
    kop.GetText(body, TRUE, 0);
    absolute = "??.? := " + body;
  }
  // Takes effect only for the permanent role; the prefix above keeps both texts of the other roles
  // from being empty.
  if (symbolic.empty() && absolute.empty()) return {};
  const char* name = role == kKopSupervision ? "SUPERVISION"
                     : role == kKopInterlock ? "INTERLOCK"
                                             : "CONDITION";
  return XmlOperandElement(name, symbolic, absolute);
}

// Writes either a CALL or a SIMPLE_ACTION after the operator. OPD1 is present even when empty,
// OPD2 only when one of its forms has text.
std::string ActionXmlText(CActItem& action) {
  std::string children =
      XmlOperandElement("OP", Symbolic(action.GetOperator()), Absolute(action.GetOperator()));
  if (action.IsCall()) {
    children += CallElement(action.GetCallee(), action.GetParams());
  } else {
    std::string simple =
        XmlOperandElement("OPD1", Symbolic(action.GetOperand1()), Absolute(action.GetOperand1()));
    const std::string sym = Symbolic(action.GetOperand2()), abs = Absolute(action.GetOperand2());
    if (!sym.empty() || !abs.empty()) simple += XmlOperandElement("OPD2", sym, abs);
    children += XmlBlockElement("SIMPLE_ACTION", simple);
  }
  return XmlBlockElement("ACTION", children);
}

// A permanent call has no operator string, so the fixed word CALL stands in both forms and the
// element has the same shape as that of a call action.
std::string CallXmlText(CFunctionCall& call) {
  return XmlBlockElement(
      "ACTION", XmlOperandElement("OP", "CALL", "CALL") + CallElement(call.GetCallee(), call.GetParams()));
}

// ---- the description ----------------------------------------------------------------------

CModelDescription::CModelDescription() { g_typeCode = -1; }

CModelDescription::~CModelDescription() = default;

// Classifies the objects and stores the code as a side effect. Steps and transitions take
// precedence over everything else: one step with branch nodes is still "Step", one step with one
// transition is "Structure". The remaining kinds count only when there is neither.
std::string CModelDescription::GetTypeText(const std::vector<CLObject*>& objects) {
  int steps = 0, transitions = 0;
  for (CLObject* o : objects) {
    if (o->GetType() == kTypeStep) ++steps;
    if (o->GetType() == kTypeTransition) ++transitions;
  }
  auto all = [&](auto test) {
    for (CLObject* o : objects)
      if (!test(o->GetType())) return false;
    return true;
  };
  int code = kXmlTypeNone;
  if (transitions == 1 && steps == 0) {
    code = kXmlTypeTransition;
  } else if (transitions == 0 && steps == 1) {
    code = kXmlTypeStep;
  } else if (steps + transitions > 0) {
    code = kXmlTypeStructure;
  } else {
    // Block calls first, then call actions only.
    size_t i = 0;
    while (i < objects.size() && objects[i]->GetType() == kTypeCall) ++i;
    while (i < objects.size() && objects[i]->GetType() == kTypeAction && objects[i]->IsCall()) ++i;
    // Reached by the end of the list only if each call stands before each call action; an empty
    // list passes as well.
    if (i == objects.size())
      code = kXmlTypeCall;
    else if (all([](int t) { return t == kTypeAction || t == kTypeActList; }))
      code = kXmlTypeAction;
    else if (all([](int t) { return t == kTypeCondition; }))
      code = objects.size() == 1 ? kXmlTypeOneZem : kXmlTypeMoreZem;
    else if (all([](int t) { return t == kTypeCall || t == kTypeCondition; }))
      code = kXmlTypeZemAndCall;
  }
  g_typeCode = code;
  return ChartXmlTypeText(code);
}

// Objects without an element are skipped, and if none yields one the result is empty rather than a
// bare frame. The closing tag has no line end.
std::string CModelDescription::BuildDescriptionText(const std::vector<CLObject*>& objects,
                                                    CExtendedSelection& selection) {
  std::string out = std::string("<?xml version=\"1.0\"?>") + kCrLf;
  out += XmlOpenTag("TqNET", {"Type", GetTypeText(objects)}) + kCrLf;
  bool any = false;
  for (CLObject* o : objects) {
    std::string element = o->GetXmlText(&selection);
    if (element.empty()) continue;
    out += element;
    any = true;
  }
  if (!any) return {};
  return out + XmlCloseTag("TqNET");
}

// FALSE when there was nothing to write. The marks set on branch nodes stay in the selection, so
// running it again with the same one would leave those rows out.
BOOL CModelDescription::AddObjects(CExtendedSelection& selection) {
  const std::vector<CLObject*> objects = selection.GetObjects();
  m_text = BuildDescriptionText(objects, selection);
  return m_text.empty() ? FALSE : TRUE;
}

HRESULT CModelDescription::CopyToClipboard(CModelDoc* doc, void* dataSource) {
  std::unique_ptr<IClipboardObj> clip = doc ? doc->Services().ChartXml().NewClipboardObj() : nullptr;
  if (!clip) NotBuilt("the clipboard object of the editing layer");
  // The text and the code must stem from the same AddObjects call, as the code is read from the
  // shared variable only now.
  clip->SetData(m_text, g_typeCode);
  return clip->WriteClipboard(dataSource, dataSource ? FALSE : TRUE);
}
