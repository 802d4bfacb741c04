/*
 * Holds the shared behaviour of model objects: noting online changes, collecting search texts,
 * placing the search cursor, and tying a node to its neighbours or bridging over it. The search
 * methods build on the virtual field access of the derived classes. Two free functions tidy quoted
 * symbols and index lists in text.
 */
#include "model/object.h"

#include "model/node.h"

// Compares before it writes, as the old state is gone afterwards. State and value share the flag,
// so writing an unchanged value clears a change noted for the state.
void CLObject::SetOnlineState(LONG state) {
  m_online.changed = state != m_online.state ? 1 : 0;
  m_online.state = state;
}

void CLObject::SetOnlineValue(LONG value) {
  m_online.changed = value != m_online.value ? 1 : 0;
  m_online.value = value;
}

void CLObject::GetSearchTexts(std::vector<std::string>& texts, int variant) const {
  texts.clear();
  for (int field = 0;; ++field) {
    // The slot is added first and taken off again at the first missing field. An override must
    // answer FALSE at some index, or the loop does not end.
    if (!GetSearchText(field, texts.emplace_back(), variant)) {
      texts.pop_back();
      return;
    }
  }
}

void CLObject::ResetSearchCursor(BOOL forward, int variant) {
  if (forward)
    GetSearchBegin(m_searchField, m_searchChar);
  else
    GetSearchEnd(m_searchField, m_searchChar, variant);
}

void CLObject::PlaceSearchCursor(int field, int character, int length, BOOL forward) {
  m_searchField = field;
  m_searchChar = character;
  if (forward) {
    // No match in the field yet: go on with the next one. An empty
    // selection is searched from its own place on.
    if (m_searchChar == -1)
      ++m_searchField;
    else if (length == 0)
      --m_searchChar;
  } else if (m_searchChar == -1) {
    --m_searchField;
  }
}

// The object's own links must be set beforehand, and it must be a CNode, since the cast is
// unchecked.
void CLinkedObj::LinkIn() {
  CNode* self = static_cast<CNode*>(this);
  if (m_pred) m_pred->m_succ = self;
  if (m_succ) m_succ->m_pred = self;
  if (m_right) m_right->m_left = self;
  if (m_left) m_left->m_right = self;
}

// In a column A, B, C, unlinking B with kUnlinkPred makes A point down to C, while C still points
// back to B unless kUnlinkSucc is given too.
int CLinkedObj::Unlink(int flags) {
  if ((flags & kUnlinkPred) && m_pred) m_pred->m_succ = m_succ;
  if ((flags & kUnlinkSucc) && m_succ) m_succ->m_pred = m_pred;
  if ((flags & kUnlinkRight) && m_right) m_right->m_left = m_left;
  if ((flags & kUnlinkLeft) && m_left) m_left->m_right = m_right;
  return 1;
}

std::string NormalizeQuotedSymbols(const std::string& text) {
  std::string s = text;
  size_t pos = 0;
  while (true) {
    size_t open = s.find("#\"", pos);
    if (open == std::string::npos) break;
    // Searched from behind the opening pair, so that its quote cannot also serve as the closing
    // one.
    size_t close = s.find("\"#", open + 2);
    if (close == std::string::npos) break;  // not a quoted symbol
    std::string inner;
    for (size_t i = open + 2; i < close; ++i)
      if (s[i] != '"') inner += s[i];
    if (inner.empty()) {
      s.replace(open, close + 2 - open, "#3#");
      pos = open + 2;  // its last number sign may open the next run
    } else {
      s.replace(open + 2, close - open - 2, inner);
      pos = open + 2 + inner.size() + 1;  // the closing number sign
    }
  }
  return s;
}

std::string CompactIndexLists(const std::string& text) {
  std::string s = text;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t open = s.find('[', pos);
    size_t stray = s.find(']', pos);
    if (open == std::string::npos || stray < open) break;
    size_t close = s.find(']', open);
    if (close == std::string::npos) break;
    std::string part = s.substr(open, close + 1 - open);
    // In a[1, 2] the closing bracket moves from position 6 to 5, so close is worked out anew
    // before the search goes on behind it. A list without ", " keeps its blanks.
    if (part.find(", ") != std::string::npos) {
      std::string packed;
      for (char c : part)
        if (c != ' ') packed += c;
      s.replace(open, part.size(), packed);
      close = open + packed.size() - 1;
    }
    pos = close + 1;
  }
  return s;
}
