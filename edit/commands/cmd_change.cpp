#include "edit/commands/cmd_change.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_node_rules.h"
#include "edit/commands/ifx_cmd.h"
#include "front/tq_error.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/syntax_string.h"
#include "model/tq_condition.h"
#include "model/transition.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace {

constexpr size_t kCommentLimit = 2048;



// The leading decimal number of a text: white space and a sign allowed,
// reading stops at the first other character, 0 without digits.
int ReadNumber(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// White space other than blanks removed.
std::string OnlyBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c == ' ' || !std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string CollapseBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

std::string Cut(const std::string& text, size_t count) { return text.size() > count ? text.substr(0, count) : text; }

// The part of a comment before its first '@' and the part after it.
std::string HeadOf(const std::string& text) {
  const size_t at = text.find('@');
  return at == std::string::npos ? text : text.substr(0, at);
}
std::string BodyOf(const std::string& text) {
  const size_t at = text.find('@');
  return at == std::string::npos ? text : text.substr(at + 1);
}


// The question whether a refused name or number is given up: error 7628;
// only No (7) gives it up, Yes puts the focus back into the edit.
bool AskDiscard() {
  CTqError question;
  return question.Log(7628, 0, 3) == 7;
}

}  // namespace

std::string CalleePart(const std::string& callText) {
  const size_t comma = callText.find(',');
  return comma == std::string::npos ? std::string() : callText.substr(0, comma);
}

// ---- modify node --------------------------------------------------------------------

int CCmdModifyNode::Do(CCmdList* list) {
  if (m_node && m_node->IsDeleted() && (m_node->IsStep() || m_node->IsTransition())) {
    m_node->SetDeleted(FALSE);
    m_revived = TRUE;
  }
  CTqCommand::Do(list);
  SetHasRun(1);
  return 1;
}

void CCmdModifyNode::Undo(CCmdList* list) {
  if (m_revived) m_node->SetDeleted(TRUE);
  CTqCommand::Undo(list);
}

void CCmdModifyNode::Redo(CCmdList* list) {
  if (m_revived) m_node->SetDeleted(FALSE);
  CTqCommand::Redo(list);
}

void CCmdChangeAttribute::SetTarget(CLObject* object) {
  m_object = object;
  m_node = object ? object->GetOwnerNode() : nullptr;
}

// ---- step ---------------------------------------------------------------------------

CStep* CCmdChangeStep::Step() const {
  return m_object && m_object->GetType() == kTypeStep ? static_cast<CStep*>(m_object) : nullptr;
}

void CCmdChangeStep::SetFromText(const std::string& text, int mask) {
  if (mask == 0) mask = m_mask;
  CStep* step = Step();
  if (mask & kNumber) m_number = ReadNumber(text);
  if (mask & kName) m_name = Cut(text, kMaxNameLength);
  if (mask & kComment) {
    const size_t at = text.find('@');
    m_comment = at == std::string::npos ? text : OnlyBlanks(text.substr(0, at)) + text.substr(at);
    m_comment = Cut(m_comment, kCommentLimit);
  }
  if (mask & kHead) m_comment = Cut(OnlyBlanks(text) + "@" + (step ? step->GetCommentBody() : ""), kCommentLimit);
  if (mask & kBody) m_comment = Cut((step ? step->GetCommentHead() : "") + "@" + text, kCommentLimit);
  if (mask & kInitial) m_initial = !text.empty() && text[0] == 'T' ? 1 : 0;
  m_mask |= mask;
}

void CCmdChangeStep::SetValue(int value, int mask) {
  if (mask & kNumber) m_number = value;
  if (mask & kInitial) m_initial = value ? 1 : 0;
  m_mask |= mask & (kNumber | kInitial);
}

int CCmdChangeStep::IsValid() {
  CStep* s = Step();
  if (!s) return 0;
  if ((m_mask & kNumber) && m_number != s->GetNumber()) return 1;
  if ((m_mask & kName) && m_name != s->GetName()) return 1;
  if ((m_mask & kComment) && m_comment != s->GetComment()) return 1;
  if ((m_mask & kInitial) && (m_initial != 0) != (s->m_initial != 0)) return 1;
  if ((m_mask & kHead) && HeadOf(m_comment) != s->GetCommentHead()) return 1;
  if ((m_mask & kBody) && BodyOf(m_comment) != s->GetCommentBody()) return 1;
  return 0;
}

int CCmdChangeStep::GetUpdateHint() { return (m_mask & (kComment | kHead | kBody)) ? 2 : 1; }

int CCmdChangeStep::Do(CCmdList* list) {
  CStep* s = Step();
  if (!s) return 0;
  m_done_mask = 0;
  bool refused = false;
  if (m_mask & kNumber) {
    if (m_number != s->GetNumber()) {
      const int old = s->GetNumber();
      if (s->SetNumber(m_number, TRUE)) {
        m_number = old;
        m_done_mask |= kNumber;
        if (CountsChange()) {
          AddChanges(kCmdChangeStructure, 1);
          StartCheck();
        }
      } else {
        refused = true;
      }
    }
  }
  if (!refused && (m_mask & kName) && m_name != s->GetName()) {
    if (IsGeneratedName(m_name, 'S')) {
      refused = true;
    } else {
      const std::string old = s->GetName();
      s->SetName(m_name);
      if (s->GetName() == m_name) {
        m_name = old;
        m_done_mask |= kName;
        if (CountsChange()) {
          AddChanges(kCmdChangeStructure, 1);
          StartCheck();
        }
      } else {
        refused = true;
      }
    }
  }
  if (!refused && (m_mask & kComment) && m_comment != s->GetComment()) {
    const std::string old = s->GetComment();
    s->SetComment(m_comment);
    m_comment = old;
    m_done_mask |= kComment;
    if (CountsChange()) AddChanges(kCmdChangeStepComment, 1);
  }
  if (!refused && (m_mask & kInitial) && (m_initial != 0) != (s->m_initial != 0)) {
    std::swap(m_initial, s->m_initial);
    m_done_mask |= kInitial;
    if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
  }
  if (!refused && (m_mask & kHead) && HeadOf(m_comment) != s->GetCommentHead()) {
    const std::string old = s->GetComment();
    s->SetCommentHead(HeadOf(m_comment));
    m_comment = old;
    m_done_mask |= kHead;
    if (CountsChange()) AddChanges(kCmdChangeStepComment, 1);
  }
  if (!refused && (m_mask & kBody) && !(m_done_mask & kHead) && BodyOf(m_comment) != s->GetCommentBody()) {
    const std::string old = s->GetComment();
    s->SetCommentBody(BodyOf(m_comment));
    m_comment = old;
    m_done_mask |= kBody;
    if (CountsChange()) AddChanges(kCmdChangeStepComment, 1);
  }
  if (refused) {
    SetHasRun(0);
    return 0;
  }
  return CCmdModifyNode::Do(list);
}

void CCmdChangeStep::Swap(int delta) {
  CStep* s = Step();
  if (m_done_mask & kNumber) {
    const int cur = s->GetNumber();
    s->SetNumber(m_number, TRUE);
    m_number = cur;
    if (CountsChange()) {
      AddChanges(kCmdChangeStructure, delta);
      StartCheck();
    }
  }
  if (m_done_mask & kName) {
    const std::string cur = s->GetName();
    s->SetName(m_name);
    m_name = cur;
    if (CountsChange()) {
      AddChanges(kCmdChangeStructure, delta);
      StartCheck();
    }
  }
  if (m_done_mask & (kComment | kHead | kBody)) {
    const std::string cur = s->GetComment();
    s->SetComment(m_comment);
    m_comment = cur;
    if (CountsChange()) AddChanges(kCmdChangeStepComment, delta);
  }
  if (m_done_mask & kInitial) {
    std::swap(m_initial, s->m_initial);
    if (CountsChange()) AddChanges(kCmdChangeStructure, delta);
  }
}

void CCmdChangeStep::Undo(CCmdList* list) {
  if (!IsDone()) return;
  Swap(-1);
  CCmdModifyNode::Undo(list);
}

void CCmdChangeStep::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  Swap(1);
  CCmdModifyNode::Redo(list);
}

bool CCmdChangeStep::ConfirmDiscard() { return AskDiscard(); }

std::string CCmdChangeStep::GetName() { return ResourceText(32823, "Schritt ändern"); }

// ---- transition ---------------------------------------------------------------------

CTransition* CCmdChangeTransition::Trans() const {
  return m_object && m_object->GetType() == kTypeTransition ? static_cast<CTransition*>(m_object) : nullptr;
}

void CCmdChangeTransition::SetFromText(const std::string& text, int mask) {
  if (mask == 0) mask = m_mask;
  if (mask & 1) m_number = ReadNumber(text);
  if (mask & 2) m_name = Cut(text, kMaxNameLength);
  m_mask |= mask & 3;
}

void CCmdChangeTransition::SetValue(int value, int mask) {
  if (mask & 1) {
    m_number = value;
    m_mask |= 1;
  }
}

int CCmdChangeTransition::IsValid() {
  CTransition* t = Trans();
  if (!t) return 0;
  return ((m_mask & 1) && m_number != t->GetNumber()) || ((m_mask & 2) && m_name != t->GetName()) ? 1 : 0;
}

int CCmdChangeTransition::Do(CCmdList* list) {
  CTransition* t = Trans();
  if (!t) return 0;
  m_done_mask = 0;
  bool refused = false;
  if ((m_mask & 1) && m_number != t->GetNumber()) {
    const int old = t->GetNumber();
    if (t->SetNumber(m_number, TRUE)) {
      m_number = old;
      m_done_mask |= 1;
      if (CountsChange()) {
        AddChanges(kCmdChangeStructure, 1);
        StartCheck();
      }
    } else {
      refused = true;
    }
  }
  if (!refused && (m_mask & 2) && m_name != t->GetName()) {
    if (IsGeneratedName(m_name, 'T')) {
      refused = true;
    } else {
      const std::string old = t->GetName();
      t->SetName(m_name);
      if (t->GetName() == m_name) {
        m_name = old;
        m_done_mask |= 2;
        if (CountsChange()) {
          AddChanges(kCmdChangeStructure, 1);
          StartCheck();
        }
      } else {
        refused = true;
      }
    }
  }
  if (refused) {
    SetHasRun(0);
    return 0;
  }
  return CCmdModifyNode::Do(list);
}

void CCmdChangeTransition::Swap(int delta) {
  CTransition* t = Trans();
  if (m_done_mask & 1) {
    const int cur = t->GetNumber();
    t->SetNumber(m_number, TRUE);
    m_number = cur;
  }
  if (m_done_mask & 2) {
    const std::string cur = t->GetName();
    t->SetName(m_name);
    m_name = cur;
  }
  if (CountsChange() && m_done_mask) {
    AddChanges(kCmdChangeStructure, delta);
    StartCheck();
  }
}

void CCmdChangeTransition::Undo(CCmdList* list) {
  if (!IsDone()) return;
  Swap(-1);
  CCmdModifyNode::Undo(list);
}

void CCmdChangeTransition::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  Swap(1);
  CCmdModifyNode::Redo(list);
}

bool CCmdChangeTransition::ConfirmDiscard() { return AskDiscard(); }

std::string CCmdChangeTransition::GetName() { return ResourceText(32925, "Transition ändern"); }

// ---- block comment ------------------------------------------------------------------

int CCmdChangeBlockComment::IsValid() {
  auto* comment = static_cast<CBlockComment*>(m_object);
  return comment && comment->GetText() != m_text ? 1 : 0;
}

void CCmdChangeBlockComment::Swap(int delta) {
  auto* comment = static_cast<CBlockComment*>(m_object);
  std::string old = comment->GetText();
  comment->SetText(m_text);
  m_text = std::move(old);
  if (CountsChange()) AddChanges(kCmdChangeBlockComment, delta);
}

int CCmdChangeBlockComment::Do(CCmdList* list) {
  if (!m_object) return 0;
  Swap(1);
  CTqCommand::Do(list);
  SetHasRun(1);
  return 1;
}

void CCmdChangeBlockComment::Undo(CCmdList* list) {
  if (!IsDone()) return;
  Swap(-1);
  CTqCommand::Undo(list);
}

void CCmdChangeBlockComment::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  Swap(1);
  CTqCommand::Redo(list);
}

std::string CCmdChangeBlockComment::GetName() { return ResourceText(32830, "Bausteinkommentar ändern"); }

// ---- jump ---------------------------------------------------------------------------

CCmdChangeJump::CCmdChangeJump(CModelDoc* doc, int mask) : CCmdChangeAttribute(doc), m_mask(mask) {}
CCmdChangeJump::~CCmdChangeJump() = default;

std::unique_ptr<CTqCommand> CCmdChangeJump::Clone() { return std::make_unique<CCmdChangeJump>(GetDocument(), 1); }

BOOL CCmdChangeJump::CanExecute(CLObject* object) {
  CNode* x = AsChainNode(object);
  return x && CanInsertJumpBelow(x);
}

void CCmdChangeJump::SetJump(CJump* jump) {
  m_jump = jump;
  SetTarget(jump);
  if (jump) m_number = jump->GetNumber();
}

void CCmdChangeJump::SetText(const std::string& text) {
  if (m_mask & 1) m_number = ReadNumber(text);
}

BOOL CCmdChangeJump::SetTargetModel(CLObject* object) {
  if (!object) return FALSE;
  if (object->GetType() == kTypeStep) {
    m_number = static_cast<CStep*>(object)->GetNumber();
    return TRUE;
  }
  if (object->GetType() == kTypeTransition) {
    m_insert = std::make_unique<CCmdInsertJump>(GetDocument(), static_cast<CNode*>(object));
    m_insert->SetMacroMember(1);
    return TRUE;
  }
  return FALSE;
}

int CCmdChangeJump::CanApplyToModel(CLObject* object) {
  CNode* x = AsChainNode(object);
  if (!x || x->IsDeleted()) return 0;
  if (!m_jump && !(m_insert && m_insert->HasRun())) return MayFollow(x, kTypeJump) && !x->m_succ ? 1 : 0;
  return MayFollow(x, kTypeDestOfJump) ? 1 : 0;
}

int CCmdChangeJump::IsValid() {
  return m_jump && m_number != m_jump->GetNumber() &&
                 FindStepWithNumber(GetDocument() ? GetDocument()->GetBlock() : nullptr, m_number)
             ? 1
             : 0;
}

int CCmdChangeJump::Do(CCmdList* list) {
  if (m_insert && !m_insert->HasRun()) {
    m_insert->Do(nullptr);
        SetDone(1);
    m_jump = static_cast<CJump*>(m_insert->GetNewNode());
    SetTarget(m_jump);
    return 1;
  }
  if (!m_jump) return 0;
  if ((m_mask & 1) && m_number != m_jump->GetNumber()) {
    CDestOfJump* marker = m_jump->GetDestination();
    const int old = m_jump->GetNumber();
    if (!m_jump->SetTarget(m_number, nullptr)) {
      SetHasRun(0);
      return 0;
    }
    if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
    m_number = old;
    m_marker = marker;
  }
  CTqCommand::Do(list);
  SetDone(1);
  SetHasRun(1);
  return 1;
}

void CCmdChangeJump::Apply() {
  CDestOfJump* current = m_jump->GetDestination();
  const int number = m_jump->GetNumber();
  m_jump->SetTarget(m_number, m_marker);
  m_number = number;
  m_marker = current;
}

void CCmdChangeJump::Undo(CCmdList* list) {
  if (!IsDone()) return;
  if ((m_mask & 1) && HasRun() && m_number != m_jump->GetNumber() && (m_marker || m_number == -1)) {
    Apply();
    if (CountsChange()) AddChanges(kCmdChangeStructure, -1);
  }
  if (HasRun())
    CTqCommand::Undo(list);
  else
    SetDone(0);
  if (m_insert && m_insert->IsDone()) m_insert->Undo(nullptr);
}

void CCmdChangeJump::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (m_insert && m_insert->CanRedo()) m_insert->Redo(nullptr);
  if (m_mask & 1) {
    Apply();
    if (CountsChange()) AddChanges(kCmdChangeStructure, 1);
  }
  CTqCommand::Redo(list);
}

std::string CCmdChangeJump::GetName() { return ResourceText(32831, "Sprung ändern"); }

CLObject* CCmdChangeJump::GetSelectObject() {
  if (m_insert) return m_insert->GetSelectObject();
  return m_jump;
}

// ---- action line --------------------------------------------------------------------

CActItem* CCmdChangeActItem::Item() const {
  return m_object && m_object->GetType() == kTypeAction ? static_cast<CActItem*>(m_object) : nullptr;
}

void CCmdChangeActItem::SetItem(CActItem* item) { SetTarget(item); }

void CCmdChangeActItem::SetFromText(const std::string& text, int mask) {
  if (mask == 0) mask = m_mask;
  std::string formatted = text;
  if (mask == kOperator)
    formatted = TrimRight(CollapseBlanks(OnlyBlanks(text)));
  else if (mask == kOperand1 || mask == kOperand2 || mask == kCall || mask == kParam)
    formatted = TrimRight(OnlyBlanks(text));
  for (int i = 0; i < 5; ++i)
    if (mask & (1 << i)) m_fields[i] = formatted;
  m_mask |= mask;
}

std::string CCmdChangeActItem::Current(int bit) const {
  CActItem* item = Item();
  switch (bit) {
    case kOperator: return item->GetOperator().GetText();
    case kOperand1: return item->GetOperand1().GetText();
    case kOperand2: return item->GetOperand2().GetText();
    case kCall: return item->GetCallee().GetText();
    case kParam: {
      CCallParamString* p = item->GetParam(m_param);
      return p ? p->GetText() : std::string();
    }
    default: return {};
  }
}

void CCmdChangeActItem::Store(int bit, const std::string& text) {
  CActItem* item = Item();
  switch (bit) {
    case kOperator: item->SetText(text); break;
    case kOperand1: item->SetOperand1(text); break;
    case kOperand2: item->SetOperand2(text); break;
    case kCall: item->SetCallString(text); break;
    case kParam: item->SetParamValue(text, m_param); break;
    default: break;
  }
}

int CCmdChangeActItem::IsValid() {
  if (!Item()) return 0;
  for (int i = 0; i < 5; ++i)
    if ((m_mask & (1 << i)) && m_fields[i] != Current(1 << i)) return 1;
  return 0;
}

void CCmdChangeActItem::ClearParams() {
  CActItem* item = Item();
  m_clearedValues.clear();
  m_clearedIndexes.clear();
  for (int i = 0; i < item->GetParamCount(); ++i) {
    CCallParamString* p = item->GetParam(i);
    if (p && !p->GetText().empty()) {
      m_clearedValues.push_back(p->GetText());
      m_clearedIndexes.push_back(i);
      item->SetParamValue("", i);
    }
  }
}

void CCmdChangeActItem::RestoreParams() {
  CActItem* item = Item();
  for (size_t i = 0; i < m_clearedIndexes.size(); ++i) item->SetParamValue(m_clearedValues[i], m_clearedIndexes[i]);
}

void CCmdChangeActItem::Swap(int bit) {
  const int i = bit == kOperator ? 0 : bit == kOperand1 ? 1 : bit == kOperand2 ? 2 : bit == kCall ? 3 : 4;
  std::string old = Current(bit);
  Store(bit, m_fields[i]);
  m_fields[i] = std::move(old);
}

void CCmdChangeActItem::Finish(int delta) {
  CActItem* item = Item();
  if (CountsChange())
    if (CNode* owner = item->GetOwnerNode(); owner && owner->IsStep())
      static_cast<CStep*>(owner)->UpdateOperandTables(GetDocument(), TRUE);
  m_operand2Changed = (item->HasOperand2() != FALSE) != (m_hadOperand2 != FALSE);
  m_callChanged = (item->IsCall() != FALSE) != (m_wasCall != FALSE);
  if (CountsChange()) AddChanges(kCmdChangeAction, delta);
}

int CCmdChangeActItem::Do(CCmdList* list) {
  CActItem* item = Item();
  if (!item) return 0;
  // While the status display runs the action lines stay as they are.
  if (ICmdDocument* doc = GetCmdDocument(); doc && doc->IsStatusDisplayShown()) return 0;
  m_hadOperand2 = item->HasOperand2();
  m_wasCall = item->IsCall();
  m_changed = 0;
  for (int i = 0; i < 5; ++i) {
    const int bit = 1 << i;
    if (!(m_mask & bit) || m_fields[i] == Current(bit)) continue;
    if (bit == kCall) {
      const std::string cur = Current(kCall);
      if (CalleePart(m_fields[i]) != CalleePart(cur) || cur.find(',') == std::string::npos) ClearParams();
    }
    Swap(bit);
    m_changed |= bit;
  }
  if (CountsChange())
    if (CNode* owner = item->GetOwnerNode(); owner && owner->IsStep())
      static_cast<CStep*>(owner)->UpdateOperandTables(GetDocument(), TRUE);
  m_operand2Changed = (item->HasOperand2() != FALSE) != (m_hadOperand2 != FALSE);
  m_callChanged = (item->IsCall() != FALSE) != (m_wasCall != FALSE);
  CTqCommand::Do(list);
  if (!m_changed) {
    SetDone(0);
    return 0;
  }
  if (CountsChange()) AddChanges(kCmdChangeAction, 1);
  SetHasRun(1);
  return 1;
}

void CCmdChangeActItem::Undo(CCmdList* list) {
  if (!IsDone()) return;
  for (int i = 0; i < 5; ++i) {
    const int bit = 1 << i;
    if (!(m_changed & bit)) continue;
    Swap(bit);
    if (bit == kCall) {
      const std::string now = Current(kCall);
      if (CalleePart(now) != CalleePart(m_fields[i]) || now.find(',') == std::string::npos) RestoreParams();
    }
  }
  Finish(-1);
  CTqCommand::Undo(list);
}

void CCmdChangeActItem::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  for (int i = 0; i < 5; ++i) {
    const int bit = 1 << i;
    if (!(m_changed & bit)) continue;
    if (bit == kCall) {
      const std::string cur = Current(kCall);
      if (CalleePart(m_fields[i]) != CalleePart(cur) || cur.find(',') == std::string::npos) ClearParams();
    }
    Swap(bit);
  }
  Finish(1);
  CTqCommand::Redo(list);
}

std::string CCmdChangeActItem::GetName() { return ResourceText(32817, "Aktion ändern"); }

// ---- permanent call -----------------------------------------------------------------

CFunctionCall* CCmdChangeCall::Call() const {
  return m_object && m_object->GetType() == kTypeCall ? static_cast<CFunctionCall*>(m_object) : nullptr;
}

void CCmdChangeCall::SetFromText(const std::string& text, int mask) {
  if (mask & 1) m_call = text;
  if (mask & 2) m_value = text;
  m_mask |= mask & 3;
}

int CCmdChangeCall::IsValid() {
  CFunctionCall* call = Call();
  if (!call) return 0;
  if ((m_mask & 1) && m_call != call->GetCallee().GetText()) return 1;
  CCallParamString* p = call->GetParam(m_param);
  return (m_mask & 2) && p && m_value != p->GetText() ? 1 : 0;
}

void CCmdChangeCall::Apply(bool compare) {
  CFunctionCall* call = Call();
  if ((m_mask & 1) && (!compare || m_call != call->GetCallee().GetText())) {
    const std::string cur = call->GetCallee().GetText();
    if (CalleePart(m_call) != CalleePart(cur)) {
      m_clearedValues.clear();
      m_clearedIndexes.clear();
      for (int i = 0; i < call->GetParamCount(); ++i) {
        CCallParamString* p = call->GetParam(i);
        if (p && !p->GetText().empty()) {
          m_clearedValues.push_back(p->GetText());
          m_clearedIndexes.push_back(i);
          call->SetParamValue("", i);
        }
      }
    }
    call->SetTextMember(m_call);
    m_call = cur;
    m_changed |= 1;
  }
  CCallParamString* p = call->GetParam(m_param);
  if ((m_mask & 2) && p && (!compare || m_value != p->GetText())) {
    const std::string cur = p->GetText();
    call->SetParamValue(m_value, m_param);
    m_value = cur;
    m_changed |= 2;
  }
}

int CCmdChangeCall::Do(CCmdList* list) {
  if (!Call()) return 0;
  m_changed = 0;
  Apply(true);
  CTqCommand::Do(list);
  if (!m_changed) {
    SetDone(0);
    return 0;
  }
  if (CountsChange()) {
    GetDocument()->GetBlock()->UpdateOperandTables(GetDocument());
    AddChanges(kCmdChangePermanentContent, 1);
  }
  SetHasRun(1);
  return 1;
}

void CCmdChangeCall::Undo(CCmdList* list) {
  if (!IsDone()) return;
  CFunctionCall* call = Call();
  if (m_changed & 1) {
    const std::string cur = call->GetCallee().GetText();
    call->SetTextMember(m_call);
    if (CalleePart(cur) != CalleePart(m_call))
      for (size_t i = 0; i < m_clearedIndexes.size(); ++i) call->SetParamValue(m_clearedValues[i], m_clearedIndexes[i]);
    m_call = cur;
  }
  if (m_changed & 2) {
    CCallParamString* p = call->GetParam(m_param);
    const std::string cur = p ? p->GetText() : std::string();
    call->SetParamValue(m_value, m_param);
    m_value = cur;
  }
  if (CountsChange()) {
    GetDocument()->GetBlock()->UpdateOperandTables(GetDocument());
    AddChanges(kCmdChangePermanentContent, -1);
  }
  CTqCommand::Undo(list);
}

void CCmdChangeCall::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  const int changed = m_changed;
  const int mask = m_mask;
  m_mask = changed;
  Apply(false);
  m_mask = mask;
  if (CountsChange()) {
    GetDocument()->GetBlock()->UpdateOperandTables(GetDocument());
    AddChanges(kCmdChangePermanentContent, 1);
  }
  CTqCommand::Redo(list);
}

std::string CCmdChangeCall::GetName() { return ResourceText(32921, "Aufruf ändern"); }

// ---- condition ----------------------------------------------------------------------

CCmdZem::CCmdZem(CModelDoc* doc, CTqCondition* wrapper, long record)
    : CCmdChangeAttribute(doc), m_wrapper(wrapper), m_record(record) {}

void CCmdZem::Count(int delta) {
  CKop* kop = m_wrapper ? m_wrapper->GetOwner() : nullptr;
  if (!kop || !CountsChange()) return;
  switch (kop->GetRole()) {
    case 1: AddChanges(kCmdChangeSupervision, delta); break;
    case 2: AddChanges(kCmdChangeInterlock, delta); break;
    case 3: AddChanges(kCmdChangeTransition, delta); break;
    case 4: AddChanges(kCmdChangePermanentContent, delta); break;
    default: break;
  }
  if ((kop->GetRole() == 1 || kop->GetRole() == 2) && m_emptinessChanged) AddChanges(kCmdChangeStructure, delta);
}

int CCmdZem::Do(CCmdList* list) {
  SetHasRun(1);
  if (CKop* kop = m_wrapper ? m_wrapper->GetOwner() : nullptr) {
    m_node = kop->GetOwnerNode();
    m_object = kop;
    m_emptinessChanged = (m_wrapper->WasEmpty() != FALSE) != (kop->IsEmpty() != FALSE);
  }
  CCmdModifyNode::Do(list);
  Count(1);
  if (!GetSavedSelection() && m_object) {
    CSelectionState condition;
    condition.AddCondition(m_object);
    SaveSelection(condition);
  }
  return 1;
}

void CCmdZem::Undo(CCmdList* list) {
  if (!IsDone()) return;
  if (condserver::IUndoManager* undo = m_wrapper ? m_wrapper->GetUndoManager() : nullptr) undo->Undo(m_record);
  CCmdModifyNode::Undo(list);
  Count(-1);
}

void CCmdZem::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (condserver::IUndoManager* undo = m_wrapper ? m_wrapper->GetUndoManager() : nullptr) undo->Redo(m_record);
  CCmdModifyNode::Redo(list);
  Count(1);
}

std::string CCmdZem::GetName() {
  if (m_namedByRecord && m_wrapper)
    if (condserver::IUndoManager* undo = m_wrapper->GetUndoManager()) {
      tk::com::Bstr text;
      if (SUCCEEDED(undo->get_Description(m_record, &text))) return text.ToCp1252();
    }
  return ResourceText(50450, "");
}

CLObject* CCmdZem::GetSelectObject() { return m_wrapper ? static_cast<CLObject*>(m_wrapper->GetOwner()) : nullptr; }

// ---- block interface ----------------------------------------------------------------

void CCmdIFX::SetInterfaceKind(int32_t kind) {
  if (CBlock* block = GetDocument() ? GetDocument()->GetBlock() : nullptr) block->GetSettings().SetFBInterface(kind);
}

int CCmdIFX::Do(CCmdList* list) {
  SetHasRun(1);
  CTqCommand::Do(list);
  if (GetDocument() && !m_kindAfter) {
    m_kindBefore = GetDocument()->TakeInterfaceKindBefore();
    if (CBlock* block = GetDocument()->GetBlock()) m_kindAfter = block->GetSettings().fbInterface;
  }
  if (CountsChange()) AddChanges(kCmdChangeInterface, 1);
  return 1;
}

void CCmdIFX::Undo(CCmdList* list) {
  if (!IsDone()) return;
  if (CountsChange()) AddChanges(kCmdChangeInterface, -1);
  IfxCmd(m_editor).Undo(m_step);
  // The interface as it was may read to the link as another kind than the
  // block had (a block's own static markers read as user declarations).
  if (GetDocument()) GetDocument()->TakeInterfaceKindBefore();
  if (m_kindBefore) SetInterfaceKind(*m_kindBefore);
  CTqCommand::Undo(list);
}

void CCmdIFX::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (CountsChange()) AddChanges(kCmdChangeInterface, 1);
  IfxCmd(m_editor).Redo(m_step);
  if (GetDocument()) GetDocument()->TakeInterfaceKindBefore();
  if (m_kindBefore && m_kindAfter) SetInterfaceKind(*m_kindAfter);
  CTqCommand::Redo(list);
}

std::string CCmdIFX::GetName() {
  std::string text = IfxCmd(m_editor).GetText(m_step);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}
