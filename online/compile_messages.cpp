/*
 * Holds the messages of a check as two lists under one index and logs them to a host trace buffer,
 * from which the displayed texts are read back. AddMessage resolves a message's place, logs it,
 * and uses the host's error group to decide which list it joins. ResolveLocation goes from a
 * message's kind and numbers to a chart object; IsStillValid goes the other way, looking for the
 * remembered object and correcting the numbers. The selection is shared by the text calls and the
 * message calls, and the block and the view are plain pointers that the list does not own.
 */
#include "online/compile_messages.h"

#include "front/message_numbers.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/op_list.h"
#include "model/net_iterator.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/online_common.h"
#include "platform/resources/language_resources.h"

namespace {

// Position kinds of a whole step and a whole transition in a jump.
constexpr int kPosStep = 5;
constexpr int kPosTransition = 10;

using online_detail::Resource;

// Returns the first match in column-first order, or null without a block. The type is compared as
// well as the number, since a step and a transition may carry the same one.
CNode* FindNode(CBlock* block, int type, int number) {
  if (!block) return nullptr;
  CNetIterator it(block, type == kTypeStep ? kFilterSteps : kFilterTransitions, kModeColumnFirst, nullptr);
  for (CNode* n = it.First(); n; n = it.Next())
    if (n->GetType() == type && n->GetNumber() == number) return n;
  return nullptr;
}

// A trace entry, released when the holder goes.
class Entry {
 public:
  Entry(HAUTTRACE buffer, int index) : entry_(buffer ? AUTGetTraceEntry(buffer, index) : nullptr) {}
  ~Entry() {
    if (entry_) AUTReleaseTraceEntry(entry_);
  }
  // A copy would release the same host entry a second time.
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  HAUTENTRY get() const { return entry_; }

 private:
  HAUTENTRY entry_;
};

}  // namespace

CCompileMessageList::CCompileMessageList(CBlock* block, int mode) : m_block(block), m_mode(mode) {
  m_buffer = AUTCreateTraceBuffer(56, 3);
  // Without a buffer the list still collects and resolves messages, but m_error stays null,
  // nothing is logged and GetTextCount gives 0. Later uses of the buffer or the logger therefore
  // test for null.
  if (!m_buffer) {
    CTqError(kMsgNoMessageList, 50090, 3);
    return;
  }
  m_error = std::make_unique<CCompilerError>(m_buffer);
  AUTResetTraceBuffer(m_buffer);
}

CCompileMessageList::~CCompileMessageList() {
  if (m_buffer) AUTDeleteTraceBuffer(m_buffer);
  // The view is called from here, so it has to outlive the list or be detached with
  // SetView(nullptr) first.
  if (m_view) m_view->RepaintLine(-1);
}

void CCompileMessageList::Reset() {
  m_selection = 0;
  m_errors.clear();
  m_warnings.clear();
  if (m_buffer) AUTResetTraceBuffer(m_buffer);
}

// Messages of the former mode are dropped, and the view is told that there are no results.
void CCompileMessageList::SetMode(int mode) {
  m_mode = mode;
  Reset();
  if (m_view) m_view->SetHasResults(false);
}

void CCompileMessageList::AddResults(int mode, int warningCount, int errorCount,
                                     const std::vector<CCompileMessageCopy>& warnings,
                                     const std::vector<CCompileMessageCopy>& errors) {
  m_mode = mode;
  m_selection = 0;
  m_errors.clear();
  m_warnings.clear();
  if (m_buffer) AUTResetTraceBuffer(m_buffer);
  if (m_view) m_view->SetHasResults(true);
  AddResultsKeep(warningCount, errorCount, warnings, errors);
}

// Each count is cut to 16 bits and then to the length of its vector: 65537 counts as 1, and -1
// becomes 65535, which the vector's size limits. Errors go in before warnings so that the trace
// buffer starts with them.
void CCompileMessageList::AddResultsKeep(int warningCount, int errorCount,
                                         const std::vector<CCompileMessageCopy>& warnings,
                                         const std::vector<CCompileMessageCopy>& errors) {
  // The counts are 16-bit values; the copies bound them as well.
  const size_t e = std::min<size_t>(static_cast<uint16_t>(errorCount), errors.size());
  const size_t w = std::min<size_t>(static_cast<uint16_t>(warningCount), warnings.size());
  for (size_t i = 0; i < e; ++i) AddMessage(errors[i]);
  for (size_t i = 0; i < w; ++i) AddMessage(warnings[i]);
}

void CCompileMessageList::AddMessage(const CCompileMessageCopy& copy) {
  CCompileMessage m;
  m.errorFlag = copy.reserved == 1 ? 1 : 0;
  m.locationKind = copy.message.location;
  m.element = copy.message.element;
  m.index = copy.message.detail;
  m.subIndex = copy.message.reserved;
  m.number = copy.message.number;
  m.text = copy.text;
  // Messages of kind 120 are flagged as interface messages and not looked up in the chart.
  if (m.locationKind == 120) {
    m.interfaceFlag = 1;
  } else {
    CSearchPos pos;
    // A true result can still come with a null object, for instance when the step is not found.
    // IsStillValid later accepts a message without an object.
    if (ResolveLocation(m_block, m, pos)) m.object = pos.object;
  }
  // An error of the library's error list stays an error; anything else is
  // one when the host files its entry in a non-zero error group.
  bool error = m.errorFlag == 1;
  if (m_error) {
    m_error->LogMessage(m, -1);
    // Read directly after logging, while the last entry is the one this message produced. The
    // entry is released by hand because it is needed only for its group.
    HAUTENTRY last = AUTGetLastTraceEntry(m_buffer);
    if (last) {
      if (AUTGetTraceErrGroup(last) != 0) error = true;
      AUTReleaseTraceEntry(last);
    }
  }
  if (error) {
    // A message delivered among the warnings can end up here through its error group, so the flag
    // is set to match the list it joins.
    m.errorFlag = 1;
    m_errors.push_back(std::move(m));
  } else {
    m_warnings.push_back(std::move(m));
  }
}

// Rewrites the buffer in the order GetMessage counts, errors and then warnings. The reset comes
// first because the messages would otherwise be appended to the entries already there.
void CCompileMessageList::LogAll() {
  if (!m_buffer || !m_error) return;
  AUTResetTraceBuffer(m_buffer);
  for (const CCompileMessage& m : m_errors) m_error->LogMessage(m, -1);
  for (const CCompileMessage& m : m_warnings) m_error->LogMessage(m, -1);
}

void CCompileMessageList::Relog() {
  LogAll();
  Select(0, true);
}

void CCompileMessageList::RelogAfterJump() {
  LogAll();
  if (m_view) {
    m_view->SetHasResults(true);
    m_view->RepaintLine(-1);
  }
}

CCompileMessage* CCompileMessageList::MutableMessage(int index) {
  // The cast is valid because the messages live in this object's own non-const vectors and this
  // method is itself non-const.
  return const_cast<CCompileMessage*>(GetMessage(index));
}

namespace {

// The compiler's number for a condition that still holds the condition
// editor's placeholder.
constexpr LONG kMsgConditionPlaceholder = 501;

// The condition of a node in the role a message's kind names.
CKop* ConditionOf(CNode* node, int kind) {
  if (kind == 500) {
    auto* transition = dynamic_cast<CTransition*>(node);
    return transition ? transition->GetCondition() : nullptr;
  }
  auto* step = dynamic_cast<CStep*>(node);
  if (!step) return nullptr;
  // IsStillValid passes only kinds 500, 600 and 700, so what is left here is 700, the interlock.
  return kind == 600 ? step->GetSupervision() : step->GetInterlock();
}

// Only number 501 depends on the object's content; a message with any other number fits as soon as
// its object is found.
bool PlaceholderFits(const CCompileMessage& m, CLObject* object) {
  auto* kop = dynamic_cast<CKop*>(object);
  return m.number != kMsgConditionPlaceholder || (kop != nullptr && kop->HasPlaceholder());
}

}  // namespace

bool CCompileMessageList::IsStillValid(int index) {
  CCompileMessage* m = MutableMessage(index);
  if (!m) return false;
  if (!m->object) return true;
  if (!m_block) return false;
  // The message's object may have gone with an edit since the check: it is
  // compared with what the block holds and only used once found there.
  const void* object = m->object;
  const int kind = m->locationKind;
  if (kind == 90 || kind == 110) {
    COpList* list = m_block->GetPermanentList(kind == 90 ? TRUE : FALSE);
    for (int i = 0; list && i < list->GetCount(); ++i)
      if (list->GetAt(i) == object) {
        // The position follows the object: if an entry before it was deleted, a message that spoke
        // of position 2 now says 1.
        m->element = i;
        return PlaceholderFits(*m, list->GetAt(i));
      }
    return false;
  }
  const bool steps = kind == 200 || kind == 400 || kind == 600 || kind == 700 || kind == 920;
  // For a kind that has no search here, the message is taken as valid.
  if (!steps && kind != 300 && kind != 500) return true;
  CNetIterator it(m_block, steps ? kFilterSteps : kFilterTransitions, kModeColumnFirst, nullptr);
  for (CNode* n = it.First(); n; n = it.Next()) {
    if (n->GetType() != (steps ? kTypeStep : kTypeTransition)) continue;
    // In these cases continue moves on to the next node of the outer loop, while break leaves the
    // switch for the shared renumbering below it.
    switch (kind) {
      case 200:
      case 300:
        if (n != object) continue;
        break;
      case 920:
        if (static_cast<CStep*>(n)->GetActList() != object) continue;
        break;
      case 400: {
        CActList* actions = static_cast<CStep*>(n)->GetActList();
        int at = -1;
        for (int i = 0; actions && i < actions->GetCount() && at < 0; ++i)
          if (actions->GetItem(i) == object) at = i;
        if (at < 0) continue;
        // The action may have moved within its list or to another step, so both its index and the
        // step number are refreshed.
        m->index = at;
        break;
      }
      default: {
        CKop* condition = ConditionOf(n, kind);
        if (condition != object) continue;
        m->element = n->GetNumber();
        // Conditions return on their own because, for number 501, finding the object is not
        // enough.
        return PlaceholderFits(*m, condition);
      }
    }
    m->element = n->GetNumber();
    return true;
  }
  // Every candidate node was compared and none holds the object any more.
  return false;
}

// With 2 errors and 3 warnings, index 1 is the second error, index 2 the first warning, and index
// 5 gives null.
const CCompileMessage* CCompileMessageList::GetMessage(int index) const {
  if (index < 0) return nullptr;
  if (static_cast<size_t>(index) < m_errors.size()) return &m_errors[static_cast<size_t>(index)];
  size_t w = static_cast<size_t>(index) - m_errors.size();
  return w < m_warnings.size() ? &m_warnings[w] : nullptr;
}

int CCompileMessageList::GetFlaggedWarningCount() const {
  int n = 0;
  for (const CCompileMessage& m : m_warnings)
    if (m.errorFlag == 1) ++n;
  return n;
}

int CCompileMessageList::GetSummaryState(int warningLevel) const {
  if (!m_errors.empty()) return 2;
  if (!m_warnings.empty()) return 1;
  return warningLevel == 210 ? 3 : 0;
}

int CCompileMessageList::GetTextCount() const {
  if (!m_buffer) return 0;
  int n = AUTGetNumberOfTraceEntries(m_buffer);
  return n < 0 ? 0 : n;
}

std::string CCompileMessageList::GetText(int index, bool repaint) {
  const int count = GetTextCount();
  // An index out of range falls back to entry 0, so the result is empty for lack of entries only
  // when the buffer has none at all.
  if (index < 0 || index >= count) index = 0;
  if (index >= count) return {};
  Entry entry(m_buffer, index);
  if (!entry.get()) return {};
  // Zero-filled, so the text is a valid empty string even if the host writes nothing.
  char text[1024] = {};
  AUTGetTraceText(entry.get(), text, sizeof text);
  std::string out;
  switch (AUTGetTraceErrGroup(entry.get())) {
    case 0:
      out = Resource(kGroup0Prefix);
      break;
    case 1:
      out = Resource(kGroup1Prefix);
      break;
    default:
      break;
  }
  out += text;
  m_selection = index;
  if (repaint && m_view) m_view->RepaintLine(index);
  return out;
}

void CCompileMessageList::Select(int index, bool repaint) {
  // An index out of range keeps the old selection, but a requested repaint still happens, for the
  // line selected before.
  if (index >= 0 && index < GetErrorCount() + GetWarningCount()) m_selection = index;
  if (repaint && m_view) m_view->RepaintLine(m_selection);
}

bool CCompileMessageList::Resolve(int index, CSearchPos& pos) {
  const CCompileMessage* m = GetMessage(index);
  if (!m) return false;
  // The selection moves before the place is resolved, so it stays on this message even when false
  // is returned.
  m_selection = index;
  return ResolveLocation(m_block, *m, pos);
}

// For example, kind 400 with element 3, index 1 and subIndex 2 leads to step 3, the item at
// position 1 of its action list, and character 2.
bool CCompileMessageList::ResolveLocation(CBlock* block, const CCompileMessage& m, CSearchPos& pos) {
  pos = CSearchPos{};
  if (!block) return false;
  const int kind = m.locationKind;
  if (kind == 90 || kind == 110) {
    COpList* list = block->GetPermanentList(kind == 90 ? TRUE : FALSE);
    CLObject* object = list ? list->GetAt(m.element) : nullptr;
    pos.kind = kSearchPermanent;
    pos.object = object;
    if (object && dynamic_cast<CPermanentKop*>(object))
      pos.field = m.index + 1;  // network position
    else
      pos.character = m.index;  // action sub-index of a call
    return object != nullptr;
  }
  // This test has to follow the permanent lists, where element is a zero-based position and 0 is
  // the first entry. For steps and transitions it is a node number, and 0 names none.
  if (m.element == 0) return false;
  switch (kind) {
    case 200:
    case 400:
    case 600:
    case 700:
    case 920: {
      CStep* step = static_cast<CStep*>(FindNode(block, kTypeStep, m.element));
      pos.owner = step;
      pos.kind = kind == 200   ? kPosStep
                 : kind == 400 ? kSearchAction
                 : kind == 600 ? kSearchSupervision
                 : kind == 700 ? kSearchInterlock
                               : kSearchStepComment;
      // The kind of place is known even though the step is gone, so the result is true with a null
      // owner and object. Callers must test pos.object before using it.
      if (!step) return true;
      switch (kind) {
        case 200:
          pos.object = step;
          break;
        case 400:
          pos.character = m.subIndex;
          pos.object = step->GetActList() ? step->GetActList()->GetItem(m.index) : nullptr;
          break;
        case 600:
          pos.object = step->GetSupervision();
          pos.field = m.index + 1;
          break;
        case 700:
          pos.object = step->GetInterlock();
          pos.field = m.index + 1;
          break;
        default:
          pos.object = step->GetActList();
          break;
      }
      return true;
    }
    case 300:
    case 500: {
      CTransition* t = static_cast<CTransition*>(FindNode(block, kTypeTransition, m.element));
      pos.owner = t;
      pos.kind = kind == 300 ? kPosTransition : kSearchTransCondition;
      if (!t) return true;
      if (kind == 300) {
        pos.object = t;
      } else {
        pos.object = t->GetCondition();
        pos.field = m.index + 1;
      }
      return true;
    }
    default:
      return false;
  }
}
