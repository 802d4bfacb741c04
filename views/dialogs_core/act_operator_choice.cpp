/*
 * Translates between an action's operator text, such as "S1 CALLC", and the choices of event,
 * action and interlock. Parse splits a text into the choices; each Select or Set call stores one
 * choice and runs Compose, which rebuilds the action list and the text. m_action is a position in
 * m_actions, so it has a meaning only together with the list in force. The entries of that list
 * depend on whether an event is chosen.
 */
#include "views/dialogs_core/act_operator_choice.h"

#include <algorithm>
#include <cctype>

namespace {

// The entries that need an event, and the two that stand without one.
const std::vector<std::string>& EventActions() {
  // Allocated once and never freed, so the reference stays usable even while other static objects
  // are destroyed at exit.
  static const std::vector<std::string>& list =
      *new std::vector<std::string>{"ON", "OFF", "CS", "CU", "CR", "CD", "TL", "TD", "TR"};
  return list;
}
constexpr int kFirstEventAction = 4;
// The four plain actions plus the nine that need an event make 13; a shorter list is the one
// without an event.
constexpr int kFullWithEvent = 13;
constexpr int kLastPosition = 14;

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

int IndexOf(const std::vector<std::string>& list, const std::string& text) {
  const auto it = std::find(list.begin(), list.end(), text);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool IsAction(const std::string& text) {
  static const std::vector<std::string>& known = *new std::vector<std::string>{
      "N", "S", "R", "D", "L", "ON", "OFF", "CALL", "CS", "CU", "CR", "CD", "TL", "TD", "TR"};
  return Contains(known, text);
}

}  // namespace

const std::vector<std::string>& CActOperatorChoice::EventTexts() {
  static const std::vector<std::string>& list =
      *new std::vector<std::string>{"S1 ", "S0 ", "V1 ", "V0 ", "L1 ", "L0 ", "A1 ", "R1 ", ""};
  return list;
}

const std::vector<std::string>& CActOperatorChoice::FullActions() {
  static const std::vector<std::string>& list = *new std::vector<std::string>{
      "N", "S", "R", "CALL", "ON", "OFF", "CS", "CU", "CR", "CD", "TL", "TD", "TR", "D", "L"};
  return list;
}

CActOperatorChoice::CActOperatorChoice() : m_actions(FullActions()) {}

// Appending keeps the order of FullActions: after the 13 entries with an event, D and L land at
// positions 13 and 14.
void CActOperatorChoice::AddDelayAndLimit() {
  for (const char* entry : {"D", "L"})
    if (!Contains(m_actions, entry)) m_actions.emplace_back(entry);
}

bool CActOperatorChoice::Parse(const std::string& op, bool valid) {
  // An operator marked as not valid leaves the present choices untouched.
  if (!valid) return false;
  std::string compact;
  for (char c : op)
    if (c != ' ') compact += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int event = kNoEvent;
  std::string rest = compact;
  // An event needs something after it: "S1" alone is not split and matches no action. "S1 CALLC"
  // becomes "S1CALLC", giving event S1 and the rest "CALLC".
  if (compact.size() > 2) {
    for (int i = 0; i < kNoEvent; ++i) {
      if (compact.compare(0, 2, EventTexts()[static_cast<size_t>(i)], 0, 2) == 0) {
        event = i;
        rest = compact.substr(2);
        break;
      }
    }
  }
  std::string action;
  bool interlock = false;
  // The whole rest is tried before a final C is taken as the interlock: "CALLC" is no action, but
  // "CALL" is, so the interlock is set.
  if (IsAction(rest)) {
    action = rest;
  } else if (rest.size() > 1 && rest.back() == 'C' && IsAction(rest.substr(0, rest.size() - 1))) {
    action = rest.substr(0, rest.size() - 1);
    interlock = true;
  }
  // D and L take no event, so one in front of them is dropped.
  if (action == "D" || action == "L") {
    m_event = kNoEvent;
    m_eventEnabled = false;
  } else {
    m_event = event;
    m_eventEnabled = true;
  }
  if (!m_eventEnabled || !HasEvent()) {
    AddDelayAndLimit();
  } else if (!Contains(m_actions, EventActions().front())) {
    // Inserted behind the four plain actions, which turns N, S, R, CALL, D, L into the order of
    // FullActions that ActionAt relies on.
    m_actions.insert(m_actions.begin() + kFirstEventAction, EventActions().begin(), EventActions().end());
  }
  // Looked up only now, because the position must refer to the list as just extended. An unknown
  // action gives -1, yet Parse still returns true.
  m_action = action.empty() ? -1 : IndexOf(m_actions, action);
  m_interlock = interlock;
  return true;
}

void CActOperatorChoice::SelectEvent(int index) {
  m_event = index;
  Compose();
}

void CActOperatorChoice::SelectAction(int index) {
  m_action = index;
  Compose();
}

void CActOperatorChoice::SetInterlock(bool on) {
  m_interlock = on;
  Compose();
}

std::string CActOperatorChoice::ActionAt(int position) const {
  if (position < 0 || position > kLastPosition) return std::string();
  if (position < kFirstEventAction) return FullActions()[static_cast<size_t>(position)];
  // Position 4 is "D" in the six-entry list but "ON" in the longer ones.
  const int later = position - kFirstEventAction;
  if (static_cast<int>(m_actions.size()) < kFullWithEvent) {
    static const char* const kWithoutEvent[] = {"D", "L"};
    return later < 2 ? kWithoutEvent[later] : std::string();
  }
  return FullActions()[static_cast<size_t>(position)];
}

std::string CActOperatorChoice::Compose() {
  // The action's text is taken before the list is rebuilt, since the same position may name
  // another action afterwards. With "ON" chosen and the event then removed, the new list lacks
  // "ON" and m_action becomes -1.
  const std::string action = ActionAt(m_action);
  std::vector<std::string> actions(FullActions().begin(), FullActions().begin() + kFirstEventAction);
  if (HasEvent()) {
    actions.insert(actions.end(), EventActions().begin(), EventActions().end());
  } else {
    actions.emplace_back("D");
    actions.emplace_back("L");
  }
  m_actions = std::move(actions);
  m_action = action.empty() ? -1 : IndexOf(m_actions, action);
  // An action the new list does not offer is no longer chosen.
  const std::string chosen = m_action < 0 ? std::string() : action;
  const std::string event = HasEvent() ? EventTexts()[static_cast<size_t>(m_event)] : std::string();
  // The interlock alone makes no operator. Event V1 with action S and the interlock gives "V1 SC",
  // the space coming from the event's text.
  if (event.empty() && chosen.empty())
    m_operator.clear();
  else
    m_operator = event + chosen + (m_interlock ? "C" : "");
  return m_operator;
}
