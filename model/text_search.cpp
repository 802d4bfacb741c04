/*
 * Searches the texts of a chart's objects step by step and renames the prefixes of references in
 * them. BuildObjectList flattens the block into one ordered list. NextObject moves through that
 * list in a ring, and FindTextInObject searches the fields of a single object from the cursor kept
 * in the object itself. FindNext combines them and reports one event per call, so the wrap flags,
 * the match count and the object cursors must survive from one call to the next. RenameReferences
 * uses the same list but reads texts field by field without the cursor.
 */
#include "model/text_search.h"

#include <algorithm>
#include <bitset>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/object.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/tq_condition.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "platform/base/codepage.h"
#include "platform/base/not_built.h"

void ITqView::DescribeSelection(CLObject*, CSearchPos&, BOOL, int) {
  NotBuilt("the chart view's description of its text selection");
}

namespace {

// Fields of one object are numbered far below this; a walk over them
// stops here.
constexpr int kMaxFields = 100000;

// DecodeUtf8 moves pos forward itself, so the loop has no increment. Search positions are
// therefore counted in characters, not bytes: in a text of one two-byte character followed by "1",
// the "1" is at 1.
std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (size_t pos = 0; pos < utf8.size();) out.push_back(tk::DecodeUtf8(utf8, pos));
  return out;
}

// Only ASCII letters, digits and the underscore belong to a word; every other character bounds it.
bool IsWordChar(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The role of a condition, or 0 for other objects.
int ConditionRole(CLObject* object) {
  if (!object || object->GetType() != kTypeCondition) return 0;
  return static_cast<CKop*>(object)->GetRole();
}

}  // namespace

// Searches from the object's cursor, m_searchField and m_searchChar, and leaves the cursor on the
// hit, so calling again finds the next one. A character of -1 means before the first character
// going down and behind the last going up. After FALSE the cursor has usually run off the fields,
// so reset it before the object is searched again. An empty pattern returns FALSE and leaves the
// cursor alone.
BOOL FindTextInObject(CLObject& object, const std::string& pattern, BOOL matchCase, BOOL wholeWord, int direction,
                      int variant) {
  const std::u32string what = Decode(matchCase ? pattern : tk::AnsiUpper(pattern));
  if (what.empty()) return FALSE;
  const int step = direction == -1 ? -1 : 1;
  for (int guard = 0; guard < kMaxFields; ++guard) {
    std::string raw;
    if (!object.GetSearchText(object.m_searchField, raw, variant)) return FALSE;
    if (object.GetType() == kTypeStepComment) {
      // Only the comment proper behind the title is searched.
      const size_t at = raw.find('@');
      // Positions now count from behind the '@': in "Init@Open valve" the word "valve" is found at
      // 5, not at 10.
      if (at != std::string::npos) raw = raw.substr(at + 1);
    }
    const std::u32string text = Decode(matchCase ? raw : tk::AnsiUpper(raw));
    if (text.empty()) {
      // An empty field has no position to search from, so the cursor goes to the neighbouring
      // field in the search direction with its character unset.
      object.m_searchField += step;
      object.m_searchChar = -1;
      continue;
    }
    const int length = static_cast<int>(text.size());
    // Both ends of the text count as blanks. For the pattern "Motor", "Motor 1" is a whole word
    // but "Motor1" is not, because the character behind the hit is a digit.
    auto bounded = [&](size_t at) {
      const char32_t before = at == 0 ? U' ' : text[at - 1];
      const size_t end = at + what.size();
      const char32_t after = end >= text.size() ? U' ' : text[end];
      return !IsWordChar(before) && !IsWordChar(after);
    };
    size_t found = std::u32string::npos;
    if (step == 1) {
      // Going on one character behind the last hit also finds overlapping ones: "aa" in "aaa" is
      // found at 0 and then at 1.
      const int from = object.m_searchChar + 1;
      found = from <= length ? text.find(what, static_cast<size_t>(std::max(from, 0))) : std::u32string::npos;
      while (found != std::u32string::npos && wholeWord && !bounded(found)) found = text.find(what, found + 1);
    } else {
      // The limit is the last position where a hit may begin. After a hit at 0 it becomes -1,
      // which ends this field, since converting -1 to size_t would search the whole text again.
      const int limit = object.m_searchChar == -1 ? length : object.m_searchChar - 1;
      found = limit >= 0 ? text.rfind(what, static_cast<size_t>(limit)) : std::u32string::npos;
      while (found != std::u32string::npos && wholeWord && !bounded(found))
        found = found == 0 ? std::u32string::npos : text.rfind(what, found - 1);
    }
    if (found != std::u32string::npos) {
      object.m_searchChar = static_cast<int>(found);
      return TRUE;
    }
    object.m_searchChar = -1;
    object.m_searchField += step;
  }
  return FALSE;
}

// ---- CTextSearch ------------------------------------------------------------------

CTextSearch::CTextSearch(CModelDoc* doc) {
  Reset();
  m_doc = doc;
}

// Starts with a search upwards that ignores case and word bounds. The object list is still empty
// here, so SetScope only stores the flags; the first and last object in scope are set once the
// list is built.
CTextSearch::CTextSearch(DWORD word, DWORD scope) {
  Reset();
  m_matchCase = FALSE;
  m_wholeWord = FALSE;
  m_direction = -1;
  m_variant = 1;
  m_word = word;
  SetScope(scope);
}

void CTextSearch::Reset() {
  m_word = 0;
  m_scope = kScopeAll;
  m_pattern.clear();
  m_word4 = -1;
  m_matchCase = TRUE;
  m_wholeWord = TRUE;
  // Direction 0 moves forwards just as 1 does, but FindNext reports passing the first object only
  // for exactly 1.
  m_direction = 0;
  m_view = nullptr;
  m_listed = nullptr;
  m_matches = 0;
  m_variant = 0;
  m_start = 0;
  m_current = 0;
  m_objects.clear();
  m_wrapped = FALSE;
  m_backAtStart = false;
  m_firstInScope = m_lastInScope = nullptr;
  m_startField = 0;
  m_startChar = -1;
  m_startLength = 0;
}

// Steps and transitions are in scope through the common node flag or their own one. A condition is
// judged by its role, and a type not named here is out of scope whatever the flags.
BOOL CTextSearch::IsInScope(CLObject* object) const {
  if (!object) return FALSE;
  const DWORD s = m_scope;
  switch (object->GetType()) {
    case kTypeStep: return (s & (kScopeNodes | kScopeSteps)) ? TRUE : FALSE;
    case kTypeTransition: return (s & (kScopeNodes | kScopeTransitions)) ? TRUE : FALSE;
    case kTypeComment: return (s & kScopeBlockComment) ? TRUE : FALSE;
    case kTypeStepComment: return (s & kScopeStepComments) ? TRUE : FALSE;
    case kTypeActList:
    case kTypeAction: return (s & kScopeActions) ? TRUE : FALSE;
    case kTypeCall: return (s & kScopePermanent) ? TRUE : FALSE;
    case kTypeCondition:
      switch (ConditionRole(object)) {
        case kKopInterlock: return (s & kScopeInterlocks) ? TRUE : FALSE;
        case kKopSupervision: return (s & kScopeSupervisions) ? TRUE : FALSE;
        case kKopTransition: return (s & kScopeTransConditions) ? TRUE : FALSE;
        case kKopPermanent: return (s & kScopePermanent) ? TRUE : FALSE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

// The first and last object in scope tell FindNext when it has passed an end of the list. They
// depend on both the flags and the list, so this must run again whenever either changes; both are
// null when nothing is in scope.
void CTextSearch::SetScope(DWORD flags) {
  m_scope = flags;
  m_firstInScope = m_lastInScope = nullptr;
  for (CLObject* o : m_objects)
    if (IsInScope(o)) {
      if (!m_firstInScope) m_firstInScope = o;
      m_lastInScope = o;
    }
}

void CTextSearch::Attach(ITqView* view) {
  m_backAtStart = false;
  m_view = view;
  if (!view) {
    m_doc = nullptr;
    m_listed = nullptr;
    m_objects.clear();
    SetScope(m_scope);
    m_start = m_current = 0;
    return;
  }
  CModelDoc* doc = view->GetDocument();
  if (doc != m_listed || (doc && doc->Services().TextSearch().IsSearchListOutdated())) {
    // Listed anew and placed on the view's selection.
    m_doc = doc;
    BuildObjectList();
    return;
  }
  // The walk goes on from where it starts, so that it comes back there only
  // after the whole list.
  m_current = m_start;
}

// The order of insertion is the order of the search: block comment, leading permanent conditions
// or calls, the nodes column by column, then the trailing permanent ones. A step's comment, action
// list, interlock and supervision come before the step, and its single actions after it; a
// transition follows its condition. The list holds plain pointers, so it must be rebuilt once the
// model marks it outdated.
void CTextSearch::BuildObjectList() {
  m_objects.clear();
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (block) {
    auto add = [this](CLObject* o) {
      if (o) m_objects.push_back(o);
    };
    add(block->GetBlockComment());
    COpList* before = block->GetPermanentList(TRUE);
    for (int i = 0; i < before->GetCount(); ++i) add(before->GetAt(i));
    CNetIterator nodes(block, kFilterStepsAndTransitions, kModeColumnFirst, nullptr);
    for (CNode* node : nodes) {
      if (node->IsStep()) {
        auto* step = static_cast<CStep*>(node);
        add(&step->GetCommentObject());
        CActList* actions = step->GetActList();
        add(actions);
        add(step->GetInterlock());  // made when missing
        add(step->GetSupervision());
        add(step);
        for (int i = 0; actions && i < actions->GetCount(); ++i) add(actions->GetAt(i));
      } else if (node->IsTransition()) {
        auto* trans = static_cast<CTransition*>(node);
        add(trans->GetCondition());
        add(trans);
      }
    }
    COpList* after = block->GetPermanentList(FALSE);
    for (int i = 0; i < after->GetCount(); ++i) add(after->GetAt(i));
  }
  m_listed = m_doc;
  if (m_doc) m_doc->Services().TextSearch().SetSearchListOutdated(FALSE);
  // From the first object, unless the view has one selected.
  m_start = m_current = 0;
  Start();
  SetScope(m_scope);
}

CLObject* CTextSearch::GetActiveObject() { return m_view ? m_view->GetSelectedModelObject() : nullptr; }

int CTextSearch::IndexOf(const CLObject* object) const {
  auto it = std::find(m_objects.begin(), m_objects.end(), object);
  return it == m_objects.end() ? -1 : static_cast<int>(it - m_objects.begin());
}

// Begins a new search by clearing the match count and wrap flags. The start moves to the view's
// selected object only if that is in the list; otherwise m_start and m_current stay as they were.
// The selected object is returned in either case.
CLObject* CTextSearch::Start() {
  m_startField = 0;
  m_startChar = -1;
  m_startLength = 0;
  m_matches = 0;
  m_wrapped = FALSE;
  m_backAtStart = false;
  CLObject* active = GetActiveObject();
  const int index = IndexOf(active);
  if (active && index >= 0) {
    m_start = m_current = index;
    SetStartFromSelection(active);
  }
  return active;
}

// Sets the object's cursor and remembers the same place as the start, which IsAtStart later
// compares against. It does not change m_start, the index of the start object.
void CTextSearch::SetStartFromSelection(CLObject* object) {
  if (!object) return;
  if (!m_view) {
    // No view, no text selection: the search starts at the object's begin
    // (its end searching up).
    object->ResetSearchCursor(Down() ? TRUE : FALSE, m_variant);
    m_startField = object->m_searchField;
    m_startChar = Down() ? -1 : object->m_searchChar;
    m_startLength = 0;
    return;
  }
  CSearchPos pos;
  object->GetSearchPos(pos);
  m_view->DescribeSelection(object, pos, Down() ? FALSE : TRUE, m_variant);
  object->PlaceSearchCursor(pos.field, pos.character, pos.length, Down() ? TRUE : FALSE);
  m_startLength = pos.length;
  m_startField = object->m_searchField;
  m_startChar = Down() ? pos.character : object->m_searchChar;
}

// With stay, the current object itself may be returned; otherwise the search moves on by one
// first, from m_current and not from the object a caller holds. m_wrapped means that the start
// index was reached again, not that the list's end was passed: with five objects and the start at
// 2, going from 4 to 0 leaves it unset until index 2 is reached.
CLObject* CTextSearch::NextObject(bool stay) {
  const int n = static_cast<int>(m_objects.size());
  if (n == 0) return nullptr;
  const int step = m_direction == -1 ? -1 : 1;
  if (!stay) {
    m_current += step;
    if (m_current >= n) m_current = 0;
    if (m_current < 0) m_current = n - 1;
  }
  for (int i = m_current; i >= 0 && i < n; i += step) {
    if (!stay && i == m_start) m_wrapped = TRUE;
    if (IsInScope(m_objects[i])) {
      m_current = i;
      return m_objects[i];
    }
  }
  // Nothing in scope was left up to the list's end, so the whole list is scanned from the other
  // end. Null therefore means that no object is in scope.
  for (int i = step == -1 ? n - 1 : 0; i >= 0 && i < n; i += step) {
    if (i == m_start) m_wrapped = TRUE;
    if (IsInScope(m_objects[i])) {
      m_current = i;
      return m_objects[i];
    }
  }
  return nullptr;
}

// Tells whether the search has come round to where it began. Another object counts only if it lies
// beyond the start in the search direction after a wrap. In the start object the cursor decides.
bool CTextSearch::IsAtStart(CLObject* object) const {
  const int index = IndexOf(object);
  if (index < 0 || index >= static_cast<int>(m_objects.size())) return false;
  if (index != m_start) return (Down() ? index > m_start : index < m_start) && m_wrapped;
  const int field = object->m_searchField, character = object->m_searchChar;
  // With a selection at character 4 and length 3, a hit in the same field counts from 7 on, so the
  // selected text itself can still be found. With a start character of -1 only a later field
  // counts.
  if (Down())
    return field > m_startField ||
           (field == m_startField && m_startChar != -1 && character >= m_startChar + m_startLength);
  return field < m_startField || (field == m_startField && m_startChar != -1 && character < m_startChar);
}

bool CTextSearch::FindText(CLObject& object) {
  if (!m_matchCase) m_pattern = tk::AnsiUpper(m_pattern);  // stays in upper case
  return FindTextInObject(object, m_pattern, m_matchCase, m_wholeWord, m_direction, m_variant) != FALSE;
}

// Returns one event per call, and the caller passes the same object back to go on. An object that
// is null, out of scope or not listed is replaced by the current one, and the start position is
// taken from it.
int CTextSearch::FindNext(CLObject*& object) {
  if (!object || !IsInScope(object) || IndexOf(object) < 0) {
    if (m_current < 0 || m_current >= static_cast<int>(m_objects.size())) return kSearchNoObject;
    object = NextObject(true);
    if (!object) return kSearchNoObject;
    SetStartFromSelection(object);
  }
  // m_backAtStart is carried over from an earlier call that wrapped. The position is tested before
  // the search, for a cursor already past the start, and again after a hit.
  if (m_backAtStart && IsAtStart(object)) {
    m_backAtStart = false;
    return kSearchBackAtStart;
  }
  if (FindText(*object)) {
    if (m_backAtStart && IsAtStart(object)) {
      m_backAtStart = false;
      return kSearchBackAtStart;
    }
    ++m_matches;
    return kSearchFound;
  }
  if (m_backAtStart) {
    m_backAtStart = false;
    return kSearchBackAtStart;
  }
  m_wrapped = FALSE;
  // Each round moves to another object; two passes over the list see every
  // object and the start again.
  for (size_t round = 0; round <= 2 * m_objects.size() + 2; ++round) {
    // Tested at the top of the round, so the start object has been searched once more from its
    // beginning, including the part ahead of the original cursor, before the search gives up.
    if (m_wrapped && m_matches == 0) {
      object = nullptr;
      m_current = m_start;
      return kSearchNothing;
    }
    object = NextObject(false);
    if (!object) return kSearchNoObject;
    object->ResetSearchCursor(Down() ? TRUE : FALSE, m_variant);
    // Passing the list's end is reported before this object is searched; its cursor is already
    // reset, so the next call searches it. With objects 0 to 3 in scope, start 2 and no hit, the
    // first call going down searches 2 and 3 and returns kSearchWrappedDown at 0; the second
    // searches 0, 1 and 2 and returns kSearchNothing.
    if ((m_direction == 1 && object == m_firstInScope) || (m_direction == -1 && object == m_lastInScope)) {
      if (m_wrapped) m_backAtStart = true;
      return m_direction == 1 ? kSearchWrappedDown : kSearchWrappedUp;
    }
    if (FindText(*object)) {
      ++m_matches;
      if (m_wrapped) {
        if (IsAtStart(object)) return kSearchBackAtStart;
        m_backAtStart = true;
      }
      return kSearchFound;
    }
    if (m_wrapped && m_matches > 0) return kSearchBackAtStart;
  }
  return kSearchNothing;
}

// Looks for a step or transition in scope by its number, trying the given object first. The object
// is replaced only on success. A hit after the wrap returns kSearchBackAtStart, and the object is
// valid then too.
int CTextSearch::FindNumber(int number, CLObject*& object) {
  auto numbered = [&](CLObject* o) {
    if (!o || !IsInScope(o) || (o->GetType() != kTypeStep && o->GetType() != kTypeTransition)) return false;
    return static_cast<CNode*>(o)->GetNumber() == number;
  };
  if (m_objects.empty()) return kSearchNoObject;
  if (numbered(object)) return kSearchFound;
  m_wrapped = FALSE;
  for (size_t round = 0; round <= 2 * m_objects.size() + 2; ++round) {
    CLObject* o = NextObject(false);
    if (!o) return kSearchNoObject;
    if (numbered(o)) {
      object = o;
      return m_wrapped ? kSearchBackAtStart : kSearchFound;
    }
    // Round past the start: every object has been looked at.
    if (m_wrapped && (Down() ? m_current >= m_start : m_current <= m_start)) break;
  }
  m_current = m_start;
  return kSearchNothing;
}

BOOL CTextSearch::RenameReferences(const std::string& oldPrefix, const std::string& newPrefix) {
  return RenameReferences(std::vector<CReferenceRename>{{oldPrefix, newPrefix}});
}

// Applies the renames to each text in the order of the vector, each at most once per text, and a
// later rename sees the result of the earlier ones. It replaces the scope and variant and rebuilds
// the list, so a text search on the same instance must set these again. The result is TRUE even
// when nothing was changed.
BOOL CTextSearch::RenameReferences(const std::vector<CReferenceRename>& renames) {
  // The renames by old prefix: an open-addressed table of the first
  // rename of each prefix, `later` links the further ones in their order;
  // the lengths of the prefixes: each text is looked up by its beginnings
  // of those lengths.
  constexpr size_t kNoRename = static_cast<size_t>(-1);
  // The size is a power of two, so the mask can replace a modulo, and at least twice the number of
  // renames, so probing always meets a free slot. 20 renames give 64 slots.
  size_t slots = 16;
  while (slots < 2 * renames.size()) slots *= 2;
  std::vector<size_t> table(slots, kNoRename), later(renames.size(), kNoRename),
      lastOf(renames.size(), kNoRename);
  auto slotOf = [&](std::string_view prefix) {
    size_t slot = std::hash<std::string_view>()(prefix) & (slots - 1);
    while (table[slot] != kNoRename && renames[table[slot]].oldName != prefix)
      slot = (slot + 1) & (slots - 1);
    return slot;
  };
  std::set<size_t> lengths;
  // The first characters of the old prefixes: most texts start with none.
  std::bitset<256> firsts;
  for (size_t i = 0; i < renames.size(); ++i) {
    const std::string& old = renames[i].oldName;
    size_t& first = table[slotOf(old)];
    if (first == kNoRename)
      first = i;
    else
      later[lastOf[first]] = i;
    // lastOf is indexed by the first rename of a prefix. For the old names A, C, A the table holds
    // 0 for A, later[0] is 2 and lastOf[0] is 2, so each chain runs in rising order.
    lastOf[first] = i;
    lengths.insert(old.size());
    if (!old.empty()) firsts.set(static_cast<unsigned char>(old[0]));
  }
  const bool emptyPrefix = lengths.count(0) != 0;
  const std::size_t shortest = lengths.empty() ? 0 : *lengths.begin();
  m_scope = kScopeReferences;  // the list's scope (BuildObjectList)
  m_variant = 0;
  BuildObjectList();
  // Building the list may have placed the start on the view's selection.
  m_current = m_start = 0;
  std::vector<std::string> texts;
  for (CLObject* object : m_objects) {
    if (!IsInScope(object)) continue;
    const bool condition = object->GetType() == kTypeCondition;
    // Most actions and conditions have no text a prefix could start: their
    // texts are not collected.
    if (!emptyPrefix) {
      auto may = [&](const std::string& text) {
        return !text.empty() && text.size() >= shortest && firsts.test(static_cast<unsigned char>(text[0]));
      };
      if (object->GetType() == kTypeAction &&
          !static_cast<const CActItem*>(object)->MayStartSearchText(firsts, shortest))
        continue;
      if (CTqCondition* kept = condition ? static_cast<CKop*>(object)->GetTqCondition() : nullptr) {
        const std::vector<std::string>& operands = kept->GetAbsoluteOperandTexts();
        if (std::none_of(operands.begin(), operands.end(), may)) continue;
      }
    }
    // The texts as they were before the first change: a change may change
    // the fields after it, which are then read one by one.
    object->GetSearchTexts(texts, 0);
    bool changed = false;
    for (int field = 0; field < kMaxFields; ++field) {
      std::string text;
      if (!changed) {
        if (static_cast<size_t>(field) >= texts.size()) break;
        text = std::move(texts[static_cast<size_t>(field)]);
      } else if (!object->GetSearchText(field, text, 0)) {
        break;
      }
      bool renamed = false;
      // Finds the lowest rename from `from` on whose old prefix begins the text, then looks again
      // in the changed text. A to B followed by B to C turns "Ax" into "Cx"; in the opposite order
      // it ends as "Bx", because `from` only rises. That also ends the loop when renames form a
      // circle.
      for (size_t from = 0;;) {
        if (!emptyPrefix && (text.empty() || !firsts.test(static_cast<unsigned char>(text[0])))) break;
        size_t found = renames.size();
        for (size_t length : lengths) {
          // The set is sorted, so all further lengths are too long as well.
          if (length > text.size()) break;
          // The first rename of this prefix from `from` on.
          size_t i = table[slotOf(std::string_view(text).substr(0, length))];
          while (i != kNoRename && i < from) i = later[i];
          if (i != kNoRename) found = std::min(found, i);
        }
        if (found == renames.size()) break;
        from = found + 1;
        const CReferenceRename& r = renames[found];
        // A condition's text must be longer than the prefix, so one equal to it stays as it is.
        // Elsewhere a text beginning with 'T' is left alone. Either way the later renames are
        // still tried.
        if (condition ? text.size() <= r.oldName.size() : (!text.empty() && text[0] == 'T')) continue;
        text = r.newName + text.substr(r.oldName.size());
        renamed = true;
      }
      if (renamed) {
        object->ReplaceSearchText(field, text);
        changed = true;
      }
    }
  }
  return TRUE;
}
