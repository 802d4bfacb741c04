/*
 * Walks model objects down to their operand texts and sorts the names into a primary and a
 * secondary list. Containers such as steps, networks and lists pass on to their parts; actions,
 * calls and conditions hand over operands, which the compiler front resolves into an absolute and
 * a symbolic form. m_symbolic decides which form counts as primary. Without a front, syntax
 * operands add nothing, as their area can't be found. The visited set lives as long as the
 * visitor, so a second walk needs a new one.
 */
#include "app/doc/symbols_visitor.h"

#include <algorithm>

#include "app/doc/block_link.h"
#include "app/doc/tq_doc.h"
#include "front/compiler_front.h"
#include "model/act_list.h"
#include "model/edit_window.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/net_iterator.h"
#include "model/op_list.h"
#include "model/operand_iterator.h"
#include "model/part_detection.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/string_analyser.h"
#include "model/string_tokenizer.h"
#include "model/takro_net.h"
#include "model/tq_condition.h"
#include "model/transition.h"

namespace {

// Declaration sections of a block interface: never listed.
bool IsSectionName(const std::string& text) {
  return text == "IN" || text == "OUT" || text == "IN_OUT" || text == "STAT" || text == "TEMP";
}

// The data type of the step structures.
constexpr const char* kStepStructType = "TqS";

// The text up to the first '.' that stands outside double quotes.
std::string CutBeforeMember(const std::string& text) {
  // A dot inside quotes belongs to the name: "a.b".c is cut to "a.b" with its quotes, while a.b
  // gives a.
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"')
      quoted = !quoted;
    else if (text[i] == '.' && !quoted)
      return text.substr(0, i);
  }
  return text;
}

}  // namespace

CSymbolsVisitor::CSymbolsVisitor(CTqDoc* doc, bool stopAtFirst, ISymbolsView* view)
    : m_stopAtFirst(stopAtFirst), m_view(view) {
  m_compiler = doc ? doc->GetCompiler() : nullptr;
  m_symbolic = doc && doc->GetLink() && doc->GetLink()->IsContainerFlag();
  m_resultSymbolic = m_symbolic;
}

// False for null and for an object met before, so an object reachable on two ways is read once.
bool CSymbolsVisitor::Enter(CLObject* object) { return object && m_visited.insert(object).second; }

void CSymbolsVisitor::AddName(bool primary, std::string text) {
  // The question mark texts are placeholders of operands not filled in yet. A leading '%' is
  // dropped before the duplicate test, so "%M1.0" and "M1.0" become one entry.
  if (text.empty() || text == "??.?" || text == "??" || text == "???") return;
  if (text[0] == '%') text.erase(0, 1);
  if (text.empty()) return;
  std::vector<std::string>& list = primary ? m_primary : m_secondary;
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

BOOL CSymbolsVisitor::AddOperandText(const std::string& text) {
  const std::string cut = CutBeforeMember(text);
  CSignalDesc desc;
  // A failed lookup must not leave half a description behind: it is emptied, and the branches
  // below then treat the text as unknown.
  if (!m_compiler || m_compiler->GetSignalListDesc(cut, 1, desc) != 0) desc = CSignalDesc{};
  const std::string& key = m_symbolic ? desc.symbolic : desc.absolute;
  if (IsSectionName(key) || desc.dataType == kStepStructType) return FALSE;
  const std::string& a = desc.absolute;
  const std::string& s = desc.symbolic;
  // With symbols preferred, absolute "M1.0" and symbolic "Motor" put "Motor" into the primary
  // list. Equal forms mean that there is no real symbol, so the address goes to the secondary
  // list, as does an address alone. A text unknown in both forms counts as primary here, but as
  // secondary when addresses are preferred.
  if (m_symbolic) {
    if (!a.empty() && s == a)
      AddName(false, s);
    else if (!s.empty())
      AddName(true, s);
    else if (a.empty())
      AddName(true, cut);
    else
      AddName(false, a);
  } else if (!a.empty() || !s.empty()) {
    AddName(true, a);
  } else {
    AddName(false, cut);
  }
  return TRUE;
}

BOOL CSymbolsVisitor::AddSyntaxOperand(CSyntaxOpd& operand) {
  std::string absolute;
  operand.GetAbsoluteText(absolute);
  COperandDesc desc;
  if (absolute.empty() || !m_compiler) return FALSE;
  m_compiler->GetActOperandDesc(absolute, desc);
  const char kind = desc.area;
  // The area '-' sends the operand to the lookup by its text. Otherwise 'G' and the areas listed
  // further down are taken, and the rest adds nothing.
  if (kind == '-') return AddOperandText(operand.GetText());
  CSyntaxOpd member;
  CSyntaxOpd* use = &operand;
  if (kind == 'G') {
    // A member is listed as its owner: "X.y" is cut to "X", which is looked up anew. Should that
    // lookup fail, the operand carries just the cut text.
    if (desc.first > 0) {
      const std::string text = operand.GetText();
      const std::string cut = text.substr(0, text.find('.'));
      member.SetText(cut);
      CSignalDesc signal;
      if (m_compiler->GetSignalListDesc(cut, 1, signal) == 0) {
        member.SetAbsoluteText(signal.absolute);
        member.SetSymbolicText(signal.symbolic);
      }
      use = &member;
    }
  } else if (kind != 'A' && kind != 'E' && kind != 'M' && kind != 'T' && kind != 'Z') {
    return FALSE;
  }
  std::string s, a;
  use->GetSymbolicText(s);
  use->GetAbsoluteText(a);
  if (m_symbolic)
    AddName(s != a, s);
  else
    AddName(true, a);
  return TRUE;
}

BOOL CSymbolsVisitor::AddSyntaxString(CSyntaxOpd& string) {
  // An action's first operand can hold several parts, and each is added on its own. The dynamic
  // type decides, so a plain operand falls through to the single case.
  if (auto* first = dynamic_cast<CActOpd1String*>(&string)) {
    BOOL any = FALSE;
    for (size_t i = 0; i < first->GetPartCount(); ++i) {
      CActPartString& part = first->GetPart(i);
      if (IsSectionName(part.GetText())) continue;
      if (AddSyntaxOperand(part)) any = TRUE;
    }
    return any;
  }
  return AddSyntaxOperand(string);
}

BOOL CSymbolsVisitor::AddOperand(const std::string& text) {
  CActPartString part(text);
  // Parsing may change the text, so the section names and the step structure are tested on the
  // parsed form.
  part.Parse(m_compiler);
  const std::string parsed = part.GetText();
  if (IsSectionName(parsed) || parsed == kStepStructType) return FALSE;
  return AddSyntaxString(part);
}

BOOL CSymbolsVisitor::SplitAndAdd(const std::string& text) {
  // "FB10,DB11" adds "FB10" and "DB11". The result is TRUE even if neither gave a name, so a
  // caller learns nothing from it about the lists.
  const size_t comma = text.find(',');
  if (comma == std::string::npos) {
    AddOperand(text);
  } else {
    // A callee with its instance data block gives both names.
    AddOperand(text.substr(0, comma));
    AddOperand(text.substr(comma + 1));
  }
  return TRUE;
}

void CSymbolsVisitor::AddItemOperands(CLObject* object) {
  CItemOperandIterator operands({object});
  for (operands.First(); !operands.IsDone(); operands.Next()) {
    CSyntaxOpd* operand = operands.Current();
    if (operand && !operand->GetText().empty()) AddSyntaxString(*operand);
  }
}

void CSymbolsVisitor::VisitActItem(CActItem* item) {
  if (!Enter(item)) return;
  AddItemOperands(item);
  if (item->IsCall()) SplitAndAdd(item->GetCallee().GetText());
}

void CSymbolsVisitor::VisitFunctionCall(CFunctionCall* call) {
  if (!Enter(call)) return;
  AddItemOperands(call);
  SplitAndAdd(call->GetCallee().GetText());
}

void CSymbolsVisitor::VisitActList(CActList* list) {
  if (!Enter(list)) return;
  for (int i = 0; i < list->GetCount(); ++i) VisitActItem(list->GetAt(i));
}

void CSymbolsVisitor::VisitStep(CStep* step) {
  if (!Enter(step)) return;
  if (CActList* actions = step->GetActList()) VisitActList(actions);
  if (step->HasSupervision()) VisitKop(step->GetSupervision());
  if (step->HasInterlock()) VisitKop(step->GetInterlock());
}

void CSymbolsVisitor::VisitTransition(CTransition* trans) {
  if (!Enter(trans)) return;
  if (CKop* condition = trans->GetCondition()) VisitKop(condition);
}

void CSymbolsVisitor::VisitKop(CKop* kop) {
  if (!Enter(kop)) return;
  std::vector<std::string> texts;
  // The operands selected in the control win. If the view has none to give, the list is cleared of
  // what it may have left, and every operand of the condition is read.
  if (!m_view || !m_view->GetActiveConditionOperands(kop, texts) || texts.empty()) {
    texts.clear();
    CConditionOperandsIterator operands(kop);
    for (int i = 0; i < operands.GetCount(); ++i) {
      tk::com::ComPtr<condserver::IOperand> operand;
      operand.Attach(operands.GetAt(i));
      if (!operand) continue;
      tk::com::Bstr text;
      operand->get_Text(&text);
      texts.push_back(text.ToUtf8());
    }
  }
  for (const std::string& text : texts) AddOperand(text);
}

void CSymbolsVisitor::VisitPermanentKop(CPermanentKop* kop) { VisitKop(kop); }

void CSymbolsVisitor::VisitOpList(COpList* list) {
  if (!Enter(list)) return;
  // The stop is tested between entries, so the entry that gave the first name may still add more.
  for (int i = 0; i < list->GetCount() && !Stop(); ++i)
    if (CLObject* entry = list->GetAt(i)) entry->Accept(this);
}

void CSymbolsVisitor::VisitNetwork(CTqNetwork* entry) {
  if (!Enter(entry) || !entry->GetChain()) return;
  CNetIterator nodes(entry->GetChain()->GetHead(), kFilterStepsAndTransitions, 1);
  for (CNode* node = nodes.First(); node && !Stop(); node = nodes.Next()) node->Accept(this);
}

void CSymbolsVisitor::VisitSelection(const std::vector<CLObject*>& objects) {
  for (CLObject* object : objects) {
    if (object) object->Accept(this);
    if (Stop()) break;
  }
}

// Tries the part at the caret first and falls back to the whole window text when that part is no
// operand or gives nothing. The caret step applies just to an action's first operand and to a
// callee, where one text can hold several names.
void CSymbolsVisitor::AnalyseText(CLObject* object, int editPart, CSyntaxOpd* edited, IEditWindow& window) {
  if (!object) return;
  auto* item = dynamic_cast<CActItem*>(object);
  const bool callee = (item && item->IsCall() && editPart == 1) ||
                      (dynamic_cast<CFunctionCall*>(object) != nullptr && editPart == 0);
  bool done = false;
  if (dynamic_cast<CActOpd1String*>(edited) != nullptr || callee) {
    CSimpleTokenizer tokenizer;
    CTokenManager tokens(&tokenizer);
    COperandDetection detection;
    CStringAnalyser analyser(&detection, &tokens);
    analyser.AnalyseWindowText(window);
    int start = 0, end = 0;
    std::string part;
    if (analyser.GetPart(start, end, part, FALSE) && !part.empty()) {
      long selStart = 0, selEnd = 0;
      window.GetSelection(selStart, selEnd);
      const long lo = std::min(selStart, selEnd), hi = std::max(selStart, selEnd);
      std::string token = part;
      // No selection, or one that covers the part exactly, means that part. A selection of some
      // other range makes the whole text count instead.
      const bool whole = lo == hi || (lo == start && hi == end);
      if (tokens.FindOperand(token, FALSE, FALSE) != 0 && whole)
        done = (callee ? SplitAndAdd(part) : AddOperand(part)) != FALSE;
    }
  }
  const std::string text = window.GetWindowText();
  if (done) return;
  if (callee) {
    SplitAndAdd(text);
  } else if (edited) {
    // The edited string takes the typed text for the analysis and gets its
    // own back afterwards.
    const std::string before = edited->GetText();
    if (text != before) edited->SetText(text);
    AddSyntaxString(*edited);
    // Compared again after the lookup, since that may have changed the text too.
    if (edited->GetText() != before) edited->SetText(before);
  }
}
