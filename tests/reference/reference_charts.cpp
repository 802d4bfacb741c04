/*
 * Makes sample step and transition blocks by calling the model's own operations, and finds, reads
 * and writes their source text. A caller picks a chart record by name or step count;
 * BuildReferenceChart or BuildLargestChart then makes the document active and runs a build
 * function, which drives a Builder over the document's block. Builder checks the model's answers
 * and throws on a refusal, so a failed build leaves a partly filled block behind. The document
 * also serves as the block's front provider and answers the source writer. The chart tables are
 * made on first use and kept until the process ends.
 */
#include "tests/reference/reference_charts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "condition/model/include/cond_server_interfaces.h"
#include "front/compile_session.h"
#include "front/message_numbers.h"
#include "host/objbase/aut.h"
#include "model/act_list.h"
#include "model/block_source.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/net_iterator.h"
#include "model/node.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"

namespace tk::reference {

// ---- the standalone front and the document --------------------------------------------

namespace {

// Sizes are compared first because this form of std::equal reads as many characters from b as a
// has. The casts to unsigned char are needed since std::toupper is undefined for negative values,
// which a non-ASCII byte in a plain char can be. In the default C locale just a to z are folded,
// so two names differing in the case of an umlaut count as different.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Answers 0 when the entry was added, otherwise a message number with the table left as it was.
// The checks run in a fixed order, so a number that is both taken and paired with a taken name
// reports kMsgNumberUsed.
int32_t Define(std::map<int32_t, std::string>& table, int32_t number, const std::string& name) {
  if (number < 1 || number > 999) return kMsgNumberInvalid;
  if (table.count(number)) return kMsgNumberUsed;
  // The table is keyed by number, so a name is found by walking it. For the 250 steps of the
  // largest chart this adds up to at most 250 * 249 / 2 = 31125 comparisons, most of them settled
  // by the length or the first differing letter.
  for (const auto& [n, known] : table)
    if (SameName(known, name)) return kMsgNameUsed;
  table.emplace(number, name);
  return 0;
}

// erase answers how many entries it removed, 1 or 0 here, so a number that was never defined
// yields kMsgNumberInvalid rather than passing silently.
int32_t Undefine(std::map<int32_t, std::string>& table, int32_t number) {
  return table.erase(number) ? 0 : kMsgNumberInvalid;
}

}  // namespace

// Steps and transitions have a table each, so step 1 and transition 1 can stand side by side, and
// a step and a transition may even share a name.
int32_t CStandaloneFront::DefineStep(int32_t number, const std::string& name) {
  return Define(m_steps, number, name);
}
// The number alone identifies the entry; the name handed in is not compared with the stored one.
int32_t CStandaloneFront::UndefineStep(int32_t number, const std::string&) {
  return Undefine(m_steps, number);
}
int32_t CStandaloneFront::DefineTransition(int32_t number, const std::string& name) {
  return Define(m_transitions, number, name);
}
int32_t CStandaloneFront::UndefineTransition(int32_t number, const std::string&) {
  return Undefine(m_transitions, number);
}

// Both constructors call this before they create the block, so the document's services are already
// in place for whatever the block asks while it is being constructed.
void CReferenceDoc::HandServices() {
  ServicesToFill().compileFront = this;
  ServicesToFill().commands = this;
  ServicesToFill().conditions = this;
  ServicesToFill().sourceWriter = this;
}

// A front handed in stays the caller's and is not deleted here; just the standalone one is owned
// through m_ownFront. m_front is set before the block is created, so GetCompiler already answers
// the right front at that moment.
CReferenceDoc::CReferenceDoc(CCompiler* front) {
  HandServices();
  if (!front) {
    m_ownFront = std::make_unique<CStandaloneFront>(ModelLock());
    front = m_ownFront.get();
  }
  m_front = front;
  m_block = std::make_unique<CBlock>(this);
}

// GetCompiler answers null until SetFront is called, so code run on this document before then must
// cope with having no front.
CReferenceDoc::CReferenceDoc(CWithoutFront) : m_front(nullptr) {
  HandServices();
  m_block = std::make_unique<CBlock>(this);
}

// The block goes before the front it was built on.
CReferenceDoc::~CReferenceDoc() { m_block.reset(); }

// m_block is still null while the CBlock constructor runs, because make_unique assigns its result
// afterwards, and null again once the destructor has reset it. In both cases the answer is
// condKop, as for any editor setting other than kFBD.
LONG CReferenceDoc::GetConditionLanguage() {
  return m_block && m_block->GetSettings().conditionEditor == source_settings::kFBD ? condserver::condFup
                                                                                    : condserver::condKop;
}

// Answers TRUE even when interfaceText is empty, so a caller can't tell a chart without its own
// interface by the result; it has to look at the text.
BOOL CReferenceDoc::GetInterfaceText(std::string& text, DWORD& number) {
  text = interfaceText;
  number = initVarStat;
  return TRUE;
}

// Goes through the steps' action lists and stops at the first item that qualifies, either by the
// event in its operator or by an assignment in its first operand. Block calls are skipped before
// either test, so a call with an event doesn't count by itself. The cast to CStep relies on the
// iterator's step filter.
BOOL CReferenceDoc::UsesExtendedActions() {
  CNetIterator steps(m_block.get(), kFilterSteps, kModeColumnFirst, nullptr);
  for (CNode* n : steps) {
    CActList* list = static_cast<CStep*>(n)->GetActList();
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CActItem* item = list->GetItem(i);
      if (!item || item->IsCall()) continue;
      if (tk::online::IsExtendedActionEvent(item->GetOperator().GetText()) ||
          tk::online::HasAssignment(item->GetOperand1().GetText()))
        return TRUE;
    }
  }
  return FALSE;
}

// ---- building blocks -------------------------------------------------------------------

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// Builds a chart through the model's operations, the way the editing
// commands do; every failure to do so is a fault of the chart or the model
// and stops the build.
class Builder {
 public:
  // A block of the symbol and number with the comment, on the plain target
  // machine (no runtime function).
  Builder(CReferenceDoc& doc, const std::string& symbol, WORD number, const std::string& comment)
      : m_doc(doc), m_block(*doc.GetBlock()) {
    // The link belongs to the document, not to the block. Setting symbol and number here means
    // that building another chart into the same document renames its link, while nodes already in
    // the block stay.
    doc.link.symbol = symbol;
    doc.link.number = number;
    m_block.SetComment(comment);
    m_block.GetSettings().targetMachine = source_settings::kKX500;
  }

  CBlock& Block() { return m_block; }

  // Turns a refusal by the model into an exception that names the failing part. The message is put
  // together before the call, so what must not depend on ok being true.
  static void Require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("reference chart: " + what);
  }

  // A new chain whose first node is this step.
  CStep* Chain(int number, const std::string& name, bool initial = true) {
    CStep* s = m_block.Create<CStep>(&m_doc, nullptr, nullptr, number);
    Name(s, number, name);
    s->m_initial = initial ? TRUE : FALSE;
    m_block.AddChain(s);
    return s;
  }
  // AppendSuccessor chooses the kind of node by itself, so the cast comes before the kind is known
  // and IsStep confirms it. Calling this below another step fails here instead of giving a
  // CTransition treated as a CStep.
  CStep* Step(CNode* above, int number, const std::string& name) {
    auto* s = static_cast<CStep*>(above->AppendSuccessor());
    Require(s && s->IsStep(), "no step below " + std::to_string(above->GetNumber()));
    Name(s, number, name);
    return s;
  }
  // With an empty condition the transition's network is left untouched. Charts that need a
  // particular language use this and call Condition themselves afterwards.
  CTransition* Trans(CNode* above, int number, const std::string& name, const std::string& condition = {}) {
    auto* t = static_cast<CTransition*>(above->AppendSuccessor());
    Require(t && t->IsTransition(), "no transition below " + std::to_string(above->GetNumber()));
    Name(t, number, name);
    if (!condition.empty()) Condition(t->GetCondition(), "CONDITION := " + condition);
    return t;
  }
  // Below a step an alternative branch (its columns start with
  // transitions), below a transition a simultaneous one (columns start with
  // steps). The first nodes of the columns, left to right, not yet named.
  std::vector<CNode*> Columns(CNode* above, int count) {
    Require(count >= 2 && !above->m_succ, "a branch needs two columns below an open end");
    std::vector<CNode*> firsts(static_cast<size_t>(count));
    firsts[1] = above->OpenBranch();
    Require(firsts[1] != nullptr, "branch not opened");
    CNode* begin = above->m_succ;
    firsts[0] = begin->AppendSuccessor();
    for (size_t i = 2; i < firsts.size(); ++i) {
      // Further columns are opened from the branch node over the column to their left. With count
      // 3, firsts[2] comes from firsts[1]->m_pred, so the order in the vector stays the order on
      // the chart.
      firsts[i] = firsts[i - 1]->m_pred->OpenBranch();
      Require(firsts[i] != nullptr, "column not opened");
    }
    return firsts;
  }
  CStep* NameStep(CNode* n, int number, const std::string& name) {
    Require(n->IsStep(), "column of steps expected");
    auto* s = static_cast<CStep*>(n);
    Name(s, number, name);
    return s;
  }
  CTransition* NameTrans(CNode* n, int number, const std::string& name, const std::string& condition = {}) {
    Require(n->IsTransition(), "column of transitions expected");
    auto* t = static_cast<CTransition*>(n);
    Name(t, number, name);
    if (!condition.empty()) Condition(t->GetCondition(), "CONDITION := " + condition);
    return t;
  }
  // Closes a branch below the last node of every column; answers the
  // leftmost end, below which the chain goes on.
  CNode* Close(const std::vector<CNode*>& lasts) {
    std::vector<CNode*> ends;
    for (CNode* last : lasts) {
      CNode* end = last->CloseBranch(nullptr);
      Require(end != nullptr, "column not closed");
      ends.push_back(end);
    }
    // CloseBranch gives each column an end of its own, and this loop joins them into one line. For
    // three columns it links end 0 with 1 and 1 with 2 in both directions; without it the ends
    // would not be tied together by these calls.
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
      ends[i]->m_right = ends[i + 1];
      ends[i + 1]->m_left = ends[i];
    }
    return ends[0];
  }
  // The target is given by step number rather than by node. In these charts the target step
  // already exists when the jump is made.
  void Jump(CTransition* t, int stepNumber) {
    auto* jump = static_cast<CJump*>(t->AppendJump());
    Require(jump && jump->SetTarget(stepNumber, nullptr), "jump to step " + std::to_string(stepNumber));
  }
  void End(CTransition* t) { Require(t->AppendChainEnd() != nullptr, "chain end"); }

  // The text must carry its left side as well, such as "CONDITION := " or, for a permanent
  // condition, operand and coil. A language of 0 leaves the condition object's language alone;
  // otherwise it is set first, so that the text is taken in with the wanted language already
  // chosen.
  void Condition(CKop* kop, const std::string& text, LONG language = 0) {
    Require(kop && kop->ConditionObject(), "condition without its object");
    if (language) Require(kop->ConditionObject()->put_Language(language) == S_OK, "language of " + text);
    Require(kop->SetConditionText(text), "condition text " + text);
  }
  void Supervision(CStep* s, const std::string& text, LONG language = 0) {
    Condition(s->GetSupervision(), "Ueberwachung ( V ) := " + text, language);
  }
  void Interlock(CStep* s, const std::string& text, LONG language = 0) {
    Condition(s->GetInterlock(), "Verriegelung ( C ) := " + text, language);
  }

  CActItem* Action(CStep* s, const std::string& op, const std::string& opd1, const std::string& opd2 = {}) {
    CActItem* item = s->GetActList()->InsertItem(std::make_unique<CActItem>(&m_doc, op, opd1, opd2), -1);
    Require(item != nullptr, "action " + op);
    // A time or value follows the operand.
    if (!opd2.empty() && !item->GetOperator().HasSecondOperand()) item->GetOperator().SplitOperator(2);
    return item;
  }
  // The callee is the action's first operand, with the instance data block in the same string
  // where there is one, as in "FB10, DB10". Whether the item is a call follows from the operator
  // text, so a misspelt operator is caught before parameters are added.
  CActItem* Call(CStep* s, const std::string& op, const std::string& callee, const Params& params = {}) {
    CActItem* item = Action(s, op, callee);
    Require(item->IsCall(), "call operator " + op);
    for (size_t i = 0; i < params.size(); ++i) {
      // The parameter has to exist at index i before its value can be set there, so the two calls
      // must stay in this order.
      item->AddParam(params[i].first, static_cast<int>(i));
      item->SetParamValue(params[i].second, static_cast<int>(i));
    }
    return item;
  }

  // The pointer is kept aside because ownership moves into the block, and the text is set on the
  // object once it is part of the block. A negative position from AddPermanentOp means it was
  // refused. Here, unlike in PermanentCall, the content comes after the insertion.
  void PermanentCondition(BOOL atBegin, const std::string& text) {
    auto kop = std::make_unique<CPermanentKop>(&m_block);
    CPermanentKop* raw = kop.get();
    Require(m_block.AddPermanentOp(std::move(kop), atBegin) >= 0, "permanent condition");
    Require(raw->SetConditionText(text), "permanent condition " + text);
  }
  // Callee and parameters are filled in while the call is still held here, and the finished call
  // is then handed to the block. Calls and conditions with the same atBegin share one sequence, in
  // the order the chart adds them.
  void PermanentCall(BOOL atBegin, const std::string& callee, const Params& params = {}) {
    auto call = std::make_unique<CFunctionCall>(&m_block);
    CFunctionCall* raw = call.get();
    raw->SetTextMember(callee);
    for (size_t i = 0; i < params.size(); ++i) {
      raw->AddParam(params[i].first, static_cast<int>(i));
      raw->SetParamValue(params[i].second, static_cast<int>(i));
    }
    Require(m_block.AddPermanentOp(std::move(call), atBegin) >= 0, "permanent call " + callee);
  }

 private:
  // Shared by steps and transitions. The result of SetNumber is checked directly, but a refused
  // name shows just in the name string afterwards, hence the IsValid test after SetName.
  template <class Node>
  static void Name(Node* n, int number, const std::string& name) {
    Require(n->SetNumber(number, FALSE), "number " + std::to_string(number));
    n->SetName(name);
    Require(n->GetNameString().IsValid(), "name " + name);
  }

  CReferenceDoc& m_doc;
  CBlock& m_block;
};

// Turns a running bit index into a byte.bit address: Bit("A", 41) gives "A5.1", as 41 / 8 = 5 and
// 41 % 8 = 1. The index must not be negative, or the remainder would put a minus sign into the
// address.
std::string Bit(const char* area, int n) {
  return area + std::to_string(n / 8) + "." + std::to_string(n % 8);
}

// ---- the charts ------------------------------------------------------------------------

// One chain S1 to S4, each transition with one contact, a jump back to S1.
void BuildLinear(CReferenceDoc& doc) {
  Builder b(doc, "Linear", 1, "Four steps in a row, back to the start");
  CStep* s = b.Chain(1, "Start");
  // The comment holds an en dash and a u umlaut on purpose of coverage beyond ASCII; both have a
  // code in Windows-1252, the dash one that Latin-1 lacks. It also contains "(*" and "*)" inside
  // the comment text.
  s->SetComment("Wartet auf den Starttaster (*S1*) \u2013 prüft den Füllstand");
  b.Action(s, "N", "A0.0");
  CTransition* t = b.Trans(s, 1, "StartPressed", "E0.0");
  s = b.Step(t, 2, "Fill");
  b.Action(s, "N", "A0.1");
  t = b.Trans(s, 2, "Full", "E0.1");
  s = b.Step(t, 3, "Heat");
  b.Action(s, "N", "A0.2");
  t = b.Trans(s, 3, "Hot", "E0.2");
  s = b.Step(t, 4, "Drain");
  b.Action(s, "N", "A0.3");
  t = b.Trans(s, 4, "Empty", "E0.3");
  b.Jump(t, 1);
}

// Alternative and simultaneous branches nested in each other:
//   S1, T1, sim( S2 alt( T2 S4 T4 | T3 S5 T5 ) S6 | S3 ), T6, S7,
//   alt( T7 S8 T8 | T9 sim( S9 | S10 | S11 ) T10 ), S12, T11, jump S1.
void BuildBranches(CReferenceDoc& doc) {
  Builder b(doc, "Branches", 2, "Branches nested in each other");
  CStep* s1 = b.Chain(1, "Idle");
  b.Action(s1, "N", "A1.0");
  CTransition* t1 = b.Trans(s1, 1, "Go", "E1.0");

  std::vector<CNode*> sim = b.Columns(t1, 2);
  CStep* s2 = b.NameStep(sim[0], 2, "Dose");
  b.Action(s2, "N", "A1.2");
  CStep* s3 = b.NameStep(sim[1], 3, "Stir");
  b.Action(s3, "N", "A1.3");
  // The inner alternative hangs below S2 in the left column, while the right column already ends
  // with S3. S3 is not touched again until the outer branch is closed.
  std::vector<CNode*> alt = b.Columns(s2, 2);
  CTransition* t2 = b.NameTrans(alt[0], 2, "DoseA", "E1.2");
  CTransition* t3 = b.NameTrans(alt[1], 3, "DoseB", "E1.3");
  CStep* s4 = b.Step(t2, 4, "FeedA");
  b.Action(s4, "N", "A1.4");
  CTransition* t4 = b.Trans(s4, 4, "FedA", "E1.4");
  CStep* s5 = b.Step(t3, 5, "FeedB");
  b.Action(s5, "N", "A1.5");
  CTransition* t5 = b.Trans(s5, 5, "FedB", "E1.5");
  // The inner branch is closed first, because S6 below its end is the last node of the left column
  // that the outer Close then needs. An alternative ends in transitions and goes on with a step; a
  // simultaneous branch ends in steps and goes on with a transition.
  CStep* s6 = b.Step(b.Close({t4, t5}), 6, "Dosed");
  b.Action(s6, "N", "A1.6");
  CTransition* t6 = b.Trans(b.Close({s6, s3}), 6, "Mixed", "E1.6");

  CStep* s7 = b.Step(t6, 7, "Check");
  b.Action(s7, "N", "A1.7");
  std::vector<CNode*> alt2 = b.Columns(s7, 2);
  CTransition* t7 = b.NameTrans(alt2[0], 7, "Good", "E2.0");
  CTransition* t9 = b.NameTrans(alt2[1], 9, "Bad", "E2.1");
  CStep* s8 = b.Step(t7, 8, "Pack");
  b.Action(s8, "N", "A2.0");
  CTransition* t8 = b.Trans(s8, 8, "Packed", "E2.2");
  std::vector<CNode*> sim2 = b.Columns(t9, 3);
  CStep* s9 = b.NameStep(sim2[0], 9, "Reject");
  CStep* s10 = b.NameStep(sim2[1], 10, "Alarm");
  CStep* s11 = b.NameStep(sim2[2], 11, "Log");
  b.Action(s9, "N", "A2.1");
  b.Action(s10, "N", "A2.2");
  b.Action(s11, "N", "A2.3");
  // Same nesting the other way round: the three simultaneous columns are closed first, and T10
  // below them becomes the last node of the alternative's right column, closed together with T8.
  CTransition* t10 = b.Trans(b.Close({s9, s10, s11}), 10, "Handled", "E2.3");
  CStep* s12 = b.Step(b.Close({t8, t10}), 12, "Done");
  b.Action(s12, "N", "A2.4");
  CTransition* t11 = b.Trans(s12, 11, "Again", "E2.4");
  b.Jump(t11, 1);
}

// Jumps to the start and into the middle of a chain, chain ends.
void BuildJumps(CReferenceDoc& doc) {
  Builder b(doc, "Jumps", 3, "Jumps and chain ends");
  CStep* s1 = b.Chain(1, "Ready");
  b.Action(s1, "N", "A3.1");
  CTransition* t1 = b.Trans(s1, 1, "Enter", "E3.0");
  CStep* s2 = b.Step(t1, 2, "Work");
  b.Action(s2, "N", "A3.0");
  CTransition* t2 = b.Trans(s2, 2, "Next", "E3.1");
  CStep* s3 = b.Step(t2, 3, "Repeat");
  b.Action(s3, "N", "A3.2");
  CTransition* t3 = b.Trans(s3, 3, "Loop", "E3.2");
  // Jumping to step 2 leaves step 1 out of the loop: S2, T2, S3 and T3 repeat, while S1 is passed
  // once at the start.
  b.Jump(t3, 2);

  CStep* s4 = b.Chain(4, "Watch");
  b.Action(s4, "N", "A3.3");
  CTransition* t4 = b.Trans(s4, 4, "Trip", "E3.3");
  CStep* s5 = b.Step(t4, 5, "Stop");
  // M3.0 is set here and reset by step 7 of the third chain, so these two chains share an operand
  // although no node links them.
  b.Action(s5, "S", "M3.0");
  CTransition* t5 = b.Trans(s5, 5, "Stopped", "E3.4");
  b.End(t5);

  CStep* s6 = b.Chain(6, "Service");
  b.Action(s6, "N", "A3.4");
  CTransition* t6 = b.Trans(s6, 6, "Serviced", "E3.5");
  CStep* s7 = b.Step(t6, 7, "Restart");
  b.Action(s7, "R", "M3.0");
  CTransition* t7 = b.Trans(s7, 7, "Restarted", "E3.6");
  b.Jump(t7, 6);
}

// Four chains of different lengths, each with its own initial step.
void BuildChains(CReferenceDoc& doc) {
  Builder b(doc, "Chains", 4, "Several chains");
  int step = 1, trans = 1;
  for (int chain = 0; chain < 4; ++chain) {
    const std::string prefix = std::string(1, static_cast<char>('A' + chain));
    CStep* s = b.Chain(step, prefix + "Start");
    // The number of the chain's first step is remembered here because step moves on with each
    // further step, and the jump below needs the start of this chain.
    const int first = step++;
    b.Action(s, "N", Bit("A", 40 + 8 * chain));
    CTransition* t = nullptr;
    for (int k = 0; k <= chain; ++k) {
      t = b.Trans(s, trans, prefix + "T" + std::to_string(k), Bit("E", 40 + 8 * chain + k));
      ++trans;
      // Leaves after the last transition without a step below it, so that t is an open end for the
      // jump or chain end. For chain 0 this happens in the first pass, with AT0 as the sole
      // transition.
      if (k == chain) break;
      s = b.Step(t, step, prefix + "S" + std::to_string(k));
      b.Action(s, "N", Bit("A", 41 + 8 * chain + k));
      ++step;
    }
    if (chain % 2 == 0)
      b.Jump(t, first);
    else
      b.End(t);
  }
}

// Every qualifier, event and interlocked form of an action, timers,
// counters, assignments and block calls.
void BuildActions(CReferenceDoc& doc) {
  Builder b(doc, "Actions", 5, "Every kind of action");
  CStep* s1 = b.Chain(1, "Qualifiers");
  // The actions below whose operator ends in C depend on the step's interlock, so the step is
  // given one.
  b.Interlock(s1, "E4.0");
  b.Action(s1, "N", "A5.0");
  b.Action(s1, "S", "M5.0");
  b.Action(s1, "R", "M5.1");
  b.Action(s1, "D", "A5.1", "T#2s");
  b.Action(s1, "L", "A5.2", "T#3s");
  b.Action(s1, "N C", "A5.3");
  b.Action(s1, "S C", "M5.2");
  b.Action(s1, "R C", "M5.3");
  b.Action(s1, "D C", "A5.5", "T#4s");
  b.Action(s1, "L C", "A5.6", "T#5s");
  b.Action(s1, "TF", "T3", "Y4T#1s");
  CTransition* t1 = b.Trans(s1, 1, "ToEvents", "E5.0");

  CStep* s2 = b.Step(t1, 2, "Events");
  b.Interlock(s2, "E4.1");
  b.Supervision(s2, "E4.2");
  b.Action(s2, "S1 N", "M6.0");
  b.Action(s2, "S0 S", "M6.1");
  b.Action(s2, "L1 R", "M6.2");
  b.Action(s2, "L0 N", "M6.3");
  b.Action(s2, "V1 S", "M6.4");
  b.Action(s2, "V0 R", "M6.5");
  b.Action(s2, "R1 N", "M6.6");
  b.Action(s2, "A1 S", "M6.7");
  b.Action(s2, "S1 N C", "M7.0");
  // The operand here is a step name, that of step 1. Renaming step 1 means changing these four
  // actions with it.
  b.Action(s2, "S1 ON", "Qualifiers");
  b.Action(s2, "S0 OFF", "Qualifiers");
  b.Action(s2, "S1 ON C", "Qualifiers");
  b.Action(s2, "S1 OFF C", "Qualifiers");
  b.Action(s2, "L1 OFF", "S_ALL");
  CTransition* t2 = b.Trans(s2, 2, "ToTimers", "E5.1");

  CStep* s3 = b.Step(t2, 3, "Timers");
  b.Interlock(s3, "E4.3");
  b.Action(s3, "S1 TL", "T1", "Y4T#5s");
  b.Action(s3, "S1 TD", "T2", "MW30");
  b.Action(s3, "S0 TR", "T1");
  b.Action(s3, "S1 CS", "Z1", "C#10");
  b.Action(s3, "S1 CU", "Z1");
  b.Action(s3, "S1 CD", "Z1");
  b.Action(s3, "S0 CR", "Z1");
  b.Action(s3, "S1 CU C", "Z2");
  // The whole assignment is passed as the first operand and no second one is given, which is the
  // form that UsesExtendedActions looks for with HasAssignment.
  b.Action(s3, "N", "MW20 := MW22");
  CTransition* t3 = b.Trans(s3, 3, "ToCalls", "E5.2");

  CStep* s4 = b.Step(t3, 4, "Calls");
  b.Interlock(s4, "E4.4");
  // Parameter names must match the declarations of the called blocks, kCalledFbDeclaration and
  // kCalledFcDeclaration, and DB10 must be listed as instance data of FB 10 in this chart's record
  // in ReferenceCharts.
  b.Call(s4, "CALL", "FB10, DB10", {{"START", "E5.4"}, {"SPEED", "MW24"}, {"READY", "M8.0"}});
  b.Call(s4, "CALL C", "FC11", {{"ON", "M8.1"}});
  b.Call(s4, "S1 CALL", "FC11", {{"ON", "E5.5"}});
  b.Call(s4, "S1 CALL C", "FC11", {{"ON", "E5.6"}});
  CTransition* t4 = b.Trans(s4, 4, "Back", "E5.3");
  b.Jump(t4, 1);
}

// Conditions in LAD and FBD: contacts in series and parallel, negations,
// AND and OR boxes, comparators.
void BuildConditions(CReferenceDoc& doc) {
  Builder b(doc, "Conditions", 6, "Conditions in LAD and FBD");
  CStep* s1 = b.Chain(1, "Wait");
  b.Action(s1, "N", "A6.1");
  // The transitions of this chart are made without a condition, and the text follows in a separate
  // call, because Trans has no way to pass the language on.
  CTransition* t1 = b.Trans(s1, 1, "Series");
  b.Condition(t1->GetCondition(), "CONDITION := E6.0 AND E6.1 AND NOT E6.2", condserver::condKop);
  CStep* s2 = b.Step(t1, 2, "Second");
  b.Action(s2, "N", "A6.2");
  CTransition* t2 = b.Trans(s2, 2, "Parallel");
  b.Condition(t2->GetCondition(), "CONDITION := E6.3 AND (E6.4 OR E6.5 OR NOT E6.6)", condserver::condKop);
  CStep* s3 = b.Step(t2, 3, "Third");
  b.Action(s3, "N", "A6.3");
  CTransition* t3 = b.Trans(s3, 3, "Compare");
  b.Condition(t3->GetCondition(), "CONDITION := E6.7 AND MW60 >=I MW62", condserver::condKop);
  CStep* s4 = b.Step(t3, 4, "Fourth");
  b.Action(s4, "N", "A6.4");
  CTransition* t4 = b.Trans(s4, 4, "FbdAnd");
  b.Condition(t4->GetCondition(), "CONDITION := E7.0 AND (E7.1 OR E7.2) AND NOT E7.3", condserver::condFup);
  CStep* s5 = b.Step(t4, 5, "Fifth");
  b.Action(s5, "N", "A6.5");
  CTransition* t5 = b.Trans(s5, 5, "FbdCompare");
  b.Condition(t5->GetCondition(), "CONDITION := MD64 <D MD68 OR MW72 ==I MW74", condserver::condFup);
  CStep* s6 = b.Step(t5, 6, "Sixth");
  b.Action(s6, "N C", "A6.6");
  b.Interlock(s6, "E7.4 OR MW76 <>I MW78", condserver::condFup);
  CTransition* t6 = b.Trans(s6, 6, "Last");
  b.Condition(t6->GetCondition(), "CONDITION := E7.5 AND NOT E7.6 OR E7.7", condserver::condKop);
  b.Jump(t6, 1);
}

// Supervisions with the step times T and U and interlocks.
void BuildSupervision(CReferenceDoc& doc) {
  Builder b(doc, "Supervision", 7, "Supervisions and interlocks with times");
  CStep* s1 = b.Chain(1, "Open");
  // Open.T refers to the step by its name, as Move.U and Close.T do further down. A renamed step
  // needs its new name in these texts too, including the condition of transition 3.
  b.Supervision(s1, "Open.T >D T#10s");
  b.Interlock(s1, "E8.0");
  b.Action(s1, "N C", "A8.0");
  CTransition* t1 = b.Trans(s1, 1, "Opened", "E8.1");
  CStep* s2 = b.Step(t1, 2, "Move");
  b.Supervision(s2, "Move.U >D T#1m30s AND E8.2");
  b.Interlock(s2, "E8.3 AND NOT E8.4");
  b.Action(s2, "N C", "A8.1");
  CTransition* t2 = b.Trans(s2, 2, "Moved", "E8.5");
  CStep* s3 = b.Step(t2, 3, "Close");
  b.Supervision(s3, "Close.T >D T#500ms OR E8.6");
  b.Action(s3, "N", "A8.2");
  CTransition* t3 = b.Trans(s3, 3, "Closed", "E8.7 AND Close.T >D T#200ms");
  b.Jump(t3, 1);
}

// Permanent instructions before and after the chains: conditions with
// each coil and block calls.
void BuildPermanent(CReferenceDoc& doc) {
  Builder b(doc, "Permanent", 8, "Permanent instructions before and after");
  // The order of these calls is the order of the instructions: M9.0 is assigned here and then
  // passed to FC11 two entries later. Both lists are filled before the first chain exists, which
  // doesn't matter to their place in the block.
  b.PermanentCondition(TRUE, "M9.0 (=) := E9.0 AND E9.1");
  b.PermanentCondition(TRUE, "M9.1 (S) := E9.2 OR E9.3");
  b.PermanentCall(TRUE, "FC11", {{"ON", "M9.0"}});
  b.PermanentCondition(TRUE, "M9.2 (R) := NOT E9.4");
  // Uses DB11 as instance of FB 10, matching the pair {11, 10} in this chart's record. Its READY
  // parameter is M9.3, which the next permanent condition reads.
  b.PermanentCall(FALSE, "FB10, DB11", {{"START", "M9.1"}, {"SPEED", "MW90"}, {"READY", "M9.3"}});
  b.PermanentCondition(FALSE, "A9.0 (=) := M9.3 AND MW92 >I 100");
  CStep* s1 = b.Chain(1, "Run");
  b.Action(s1, "N", "A9.1");
  CTransition* t1 = b.Trans(s1, 1, "Halt", "E9.5");
  CStep* s2 = b.Step(t1, 2, "Halted");
  b.Action(s2, "N", "A9.2");
  CTransition* t2 = b.Trans(s2, 2, "Resume", "E9.6");
  b.Jump(t2, 1);
}

// A small chart with the FB interface of the settings.
void BuildInterface(CReferenceDoc& doc, int32_t fbInterface, WORD number, const std::string& symbol) {
  Builder b(doc, symbol, number, "FB interface " + std::to_string(fbInterface));
  b.Block().GetSettings().fbInterface = fbInterface;
  CStep* s1 = b.Chain(1, "Off");
  b.Action(s1, "R", "A10.0");
  CTransition* t1 = b.Trans(s1, 1, "SwitchOn", "E10.0");
  CStep* s2 = b.Step(t1, 2, "On");
  b.Action(s2, "S", "A10.0");
  CTransition* t2 = b.Trans(s2, 2, "SwitchOff", "E10.1");
  b.Jump(t2, 1);
}

// Used twice: the builder gives it to the document as interface text, and the chart's record
// carries it as declaration. One constant keeps the two equal.
constexpr const char* kUserInterfaceDeclaration =
    "VAR_INPUT\n"
    "  Enable : BOOL;\n"
    "END_VAR\n"
    "VAR_OUTPUT\n"
    "  Busy : BOOL;\n"
    "END_VAR";

void BuildInterfaceUser(CReferenceDoc& doc) {
  doc.interfaceText = kUserInterfaceDeclaration;
  BuildInterface(doc, source_settings::kUserDefined, 250, "IfUser");
}
// Forms as users type them, on a user-defined interface with statics of
// its own: comparators with and without their type letter, a permanent
// condition whose target is hash-quoted, user messages.
constexpr const char* kUserFormsDeclaration =
    "VAR_INPUT\n"
    "  Enable : BOOL;\n"
    "  Limit : INT;\n"
    "END_VAR\n"
    "VAR_OUTPUT\n"
    "  Busy : BOOL;\n"
    "END_VAR\n"
    "VAR\n"
    "  Count : INT;\n"
    "  Ready : BOOL;\n"
    "  Total : DINT;\n"
    "  Level : REAL;\n"
    "END_VAR";

void BuildUserForms(CReferenceDoc& doc) {
  doc.interfaceText = kUserFormsDeclaration;
  Builder b(doc, "UserForms", 9, "Forms as users type them");
  b.Block().GetSettings().fbInterface = source_settings::kUserDefined;
  b.Block().GetSettings().messageUse = source_settings::kMsgYes;
  // The target is written inside hash signs and quotes to cover that spelling; elsewhere in the
  // charts permanent targets are written bare.
  b.PermanentCondition(TRUE, "#\"M11.0\"# (=) := E11.6 AND E11.7");
  CStep* s1 = b.Chain(1, "Idle");
  b.Action(s1, "N", "A11.1");
  CTransition* t1 = b.Trans(s1, 1, "Greater");
  // The first three transitions cover the six comparators without type letter, two each: > and <,
  // then <> and ==, then >= and <=. They pair double words with words, so the comparison's type
  // can't be read from two equally sized operands. The addresses are spaced so that no operand
  // overlaps another, for example MD100 with bytes 100 to 103 before MW104.
  b.Condition(t1->GetCondition(), "CONDITION := E11.0 AND MD100 > MW104 AND MW108 < MD112",
              condserver::condKop);
  CStep* s2 = b.Step(t1, 2, "Second");
  b.Action(s2, "N", "A11.2");
  CTransition* t2 = b.Trans(s2, 2, "Equal");
  b.Condition(t2->GetCondition(), "CONDITION := MD116 <> MW120 OR MW124 == MD128", condserver::condFup);
  CStep* s3 = b.Step(t2, 3, "Third");
  b.Action(s3, "N", "A11.3");
  CTransition* t3 = b.Trans(s3, 3, "Bounds");
  b.Condition(t3->GetCondition(), "CONDITION := MD132 >= MW136 AND MW140 <= MD144", condserver::condKop);
  CStep* s4 = b.Step(t3, 4, "Fourth");
  b.Action(s4, "N", "A11.4");
  b.Interlock(s4, "E11.2 OR MW148 <>I MW150", condserver::condFup);
  CTransition* t4 = b.Trans(s4, 4, "Typed");
  // The counterpart with explicit type letters, I, D and R, in one condition.
  b.Condition(t4->GetCondition(), "CONDITION := MW152 >=I MW154 OR MD156 <D MD160 OR MD164 ==R MD168",
              condserver::condKop);
  b.Jump(t4, 1);
}

void BuildInterfaceComplex(CReferenceDoc& doc) {
  BuildInterface(doc, source_settings::kComplex, 251, "IfComplex");
}
void BuildInterfaceStandard(CReferenceDoc& doc) {
  BuildInterface(doc, source_settings::kStandard, 252, "IfStandard");
}
void BuildInterfaceMinimum(CReferenceDoc& doc) {
  BuildInterface(doc, source_settings::kMinimum, 253, "IfMinimum");
}

// The largest block: 250 steps and 250 transitions in one chain with a jump
// back; four actions per step, eight contacts per transition condition. The
// same chain with fewer steps makes the smaller blocks of the growth series.
void BuildLinearSeries(CReferenceDoc& doc, int steps) {
  Builder b(doc, "Largest", 20,
            std::to_string(steps) + " steps and " + std::to_string(steps) + " transitions");
  CNode* above = nullptr;
  CTransition* t = nullptr;
  for (int k = 1; k <= steps; ++k) {
    const std::string n = std::to_string(k);
    // above is null in the first pass alone, so step 1 opens the chain and later steps are
    // appended below the previous transition.
    CStep* s = above ? b.Step(above, k, "Stage" + n) : b.Chain(k, "Stage" + n);
    // Operands are derived from k. Step 1 uses A0.1, sets M250.1, resets M250.0 and delays A37.5;
    // step 250 uses A31.2, sets M281.2, resets M281.1 and delays A68.6. From step 2 on, the reset
    // hits the bit that the step before has set. The offset of 300 keeps the delayed outputs clear
    // of the plain ones up to 250.
    b.Action(s, "N", Bit("A", k));
    b.Action(s, "S", Bit("M", 2000 + k));
    b.Action(s, "R", Bit("M", 2000 + k - 1));
    b.Action(s, "D", Bit("A", 300 + k), "T#2s");
    std::string condition;
    for (int c = 0; c < 8; ++c) {
      if (c) condition += " AND ";
      // Each transition has an input byte of its own: transition k reads bits Ek.0 to Ek.7, so
      // transition 250 ends at E250.7.
      condition += Bit("E", 8 * k + c);
    }
    t = b.Trans(s, k, "Trans" + n, condition);
    above = t;
  }
  b.Jump(t, 1);
}

void BuildLargest(CReferenceDoc& doc) { BuildLinearSeries(doc, kLargestSteps); }

// Serves both charts that call FB 10. A changed parameter name has to be changed in BuildActions
// and BuildPermanent as well.
constexpr const char* kCalledFbDeclaration =
    "VAR_INPUT START : BOOL; SPEED : WORD; END_VAR\nVAR_OUTPUT READY : BOOL; END_VAR\n";
constexpr const char* kCalledFcDeclaration = "VAR_INPUT ON : BOOL; END_VAR\n";

}  // namespace

// The vector is allocated once and never deleted, so references and pointers into it stay valid
// even while other static objects are destroyed at exit. Each record follows the field order of
// CReferenceChart: the empty braces stand for called blocks, instance data, errors and warnings,
// and a missing last field leaves declaration null.
const std::vector<CReferenceChart>& ReferenceCharts() {
  static const std::vector<CReferenceChart>& charts = *new std::vector<CReferenceChart>{
      {"linear", "one chain of four steps with a jump back", BuildLinear, {}, {}, {}, {}},
      {"branches",
       "alternative and simultaneous branches nested in each other",
       BuildBranches,
       {},
       {},
       {},
       {}},
      {"jumps", "jumps to the start and into the middle of a chain, chain ends", BuildJumps, {}, {}, {}, {}},
      {"chains", "four chains", BuildChains, {}, {}, {}, {}},
      {"actions",
       "every action kind and qualifier, with block calls",
       BuildActions,
       {{AUT_TYPE_FB, "FB10", 10, kCalledFbDeclaration}, {AUT_TYPE_FC, "FC11", 11, kCalledFcDeclaration}},
       {{10, 10}},
       {},
       {}},
      {"conditions", "conditions in LAD and FBD with comparators", BuildConditions, {}, {}, {}, {}},
      {"supervision", "supervisions and interlocks with times", BuildSupervision, {}, {}, {}, {}},
      {"permanent",
       "permanent instructions before and after",
       BuildPermanent,
       {{AUT_TYPE_FB, "FB10", 10, kCalledFbDeclaration}, {AUT_TYPE_FC, "FC11", 11, kCalledFcDeclaration}},
       {{11, 10}},
       {},
       {}},
      {"interface_user",
       "FB interface 250 (user-defined)",
       BuildInterfaceUser,
       {},
       {},
       {},
       {},
       kUserInterfaceDeclaration},
      {"user_forms",
       "comparators with and without type letter, a hash-quoted permanent target, user statics",
       BuildUserForms,
       {},
       {},
       {},
       {},
       kUserFormsDeclaration},
      {"interface_complex", "FB interface 251", BuildInterfaceComplex, {}, {}, {}, {}},
      {"interface_standard", "FB interface 252", BuildInterfaceStandard, {}, {}, {}, {}},
      {"interface_minimum", "FB interface 253", BuildInterfaceMinimum, {}, {}, {}, {}},
      {kLargestChart, "250 steps and 250 transitions", BuildLargest, {}, {}, {}, {}},
  };
  return charts;
}

CReferenceChart ChainChart(int steps) {
  // The names live as long as the process, as those of the fixed charts.
  static std::map<int, std::string>& names = *new std::map<int, std::string>;
  // A record holds its name as a bare pointer, so the string must not move. A std::map keeps its
  // elements in place when others are added, and try_emplace returns the existing string when the
  // same step count is asked for again, so earlier pointers stay good.
  const std::string& name = names.try_emplace(steps, "chain_" + std::to_string(steps)).first->second;
  // The lambda copies steps, since the record and its build function outlive this call.
  return {name.c_str(),
          "the largest chart's chain",
          [steps](CReferenceDoc& doc) { BuildLinearSeries(doc, steps); },
          {},
          {},
          {},
          {}};
}

// The order must match kGrowthSteps, as FindGrowthChart uses one index for both. The last entry is
// a copy of the record in ReferenceCharts and keeps the name kLargestChart instead of a chain_
// name; the lookup is dereferenced unchecked, so that record must stay in the table.
const std::vector<CReferenceChart>& GrowthCharts() {
  static const std::vector<CReferenceChart>& charts = *new std::vector<CReferenceChart>{
      ChainChart(25), ChainChart(50), ChainChart(100), *FindReferenceChart(kLargestChart)};
  return charts;
}

// Looks the count up in kGrowthSteps and uses its position in GrowthCharts: 100 is at index 2 and
// gives chain_100. Counts outside the series, such as 75, give null even though ChainChart could
// make them.
const CReferenceChart* FindGrowthChart(int steps) {
  for (size_t i = 0; i < std::size(kGrowthSteps); ++i)
    if (kGrowthSteps[i] == steps) return &GrowthCharts()[i];
  return nullptr;
}

// Compares exactly, case included, unlike the step and transition names in the standalone front.
// The pointer refers into the permanent table and must not be deleted.
const CReferenceChart* FindReferenceChart(const std::string& name) {
  for (const CReferenceChart& c : ReferenceCharts())
    if (name == c.name) return &c;
  return nullptr;
}

std::string ReferenceChartPath(const std::string& name) {
  return std::string(TK_REFERENCE_CHART_DIR) + "/" + name + ".txt";
}

// Binary mode keeps the bytes as stored, with CR LF unchanged on Windows too, so they can be
// compared with what WriteReferenceChart returns. An existing but empty file gives the same result
// as one that can't be opened.
std::string ReadReferenceChartFile(const std::string& name) {
  std::ifstream file(ReferenceChartPath(name), std::ios::binary);
  if (!file) return {};
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string WriteReferenceChart(CReferenceDoc& doc) {
  std::ostringstream text;
  // When the writer fails, the text it may have put into the stream so far is dropped, so a caller
  // doesn't take a partial block for a whole one.
  if (!doc.GetBlock()->WriteSource(text, kSourceSymbolic)) return {};
  return SourceTextToFile(text.str());
}

namespace {

template <class Build>
void BuildActive(CReferenceDoc& doc, Build build) {
  CModelDoc* before = GetActiveModelDoc();
  SetActiveModelDoc(&doc);
  try {
    build();
  } catch (...) {
    SetActiveModelDoc(before);
    throw;
  }
  SetActiveModelDoc(before);
}

}  // namespace

// Runs just the chart's build function. Called blocks, instance data and expected messages in the
// record are not looked at here and remain the caller's business.
void BuildReferenceChart(const CReferenceChart& chart, CReferenceDoc& doc) {
  BuildActive(doc, [&] { chart.build(doc); });
}

// Makes the chain straight in the document without a chart record, so no name is stored as
// ChainChart does.
void BuildLargestChart(CReferenceDoc& doc, int steps) {
  BuildActive(doc, [&] { BuildLinearSeries(doc, steps); });
}

}  // namespace tk::reference
