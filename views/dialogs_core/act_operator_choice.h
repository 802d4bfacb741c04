// The operator of an action line as the action dialog offers it: an
// optional event ("S1 ", "S0 ", ...), an action ("N", "S", "CALL", ...) and
// the interlock dependency "C". The two choice lists, their selections and
// the operator text they compose.
#pragma once

#include <string>
#include <vector>

class CActOperatorChoice {
 public:
  // The event entries: the eight events with their blank, then "no event"
  // (the empty text).
  static const std::vector<std::string>& EventTexts();
  static constexpr int kNoEvent = 8;
  // The action entries as the list starts: N, S, R, CALL, ON, OFF, CS, CU,
  // CR, CD, TL, TD, TR, D, L.
  static const std::vector<std::string>& FullActions();
  // The text ids of the entries in the language resources.
  static constexpr unsigned kFirstEventText = 50278;
  static constexpr unsigned kFirstActionText = 50289;

  CActOperatorChoice();

  // Takes a valid operator into the lists (an invalid one leaves them as
  // they are): the event and the action it names, the event list disabled
  // and set to no event for "D" and "L", "D" and "L" offered while there is
  // no event, the interlock flag. Answers false for an invalid operator.
  bool Parse(const std::string& op, bool valid);
  // A selection or the interlock flag changed: the action list follows the
  // event (without one "D" and "L" instead of "ON" to "TR"), and the
  // operator is composed again.
  void SelectEvent(int index);
  void SelectAction(int index);
  void SetInterlock(bool on);
  // The operator of the selections: event text + action text + "C" when
  // interlocked; empty when neither event nor action is chosen.
  std::string Compose();

  const std::vector<std::string>& Actions() const { return m_actions; }
  int GetEventSel() const { return m_event; }
  int GetActionSel() const { return m_action; }
  bool IsEventEnabled() const { return m_eventEnabled; }
  bool IsInterlocked() const { return m_interlock; }
  const std::string& GetOperator() const { return m_operator; }

 private:
  // The action a list position stands for, empty for none.
  std::string ActionAt(int position) const;
  bool HasEvent() const { return m_event >= 0 && m_event < kNoEvent; }
  void AddDelayAndLimit();

  std::vector<std::string> m_actions;
  int m_event = -1;
  int m_action = -1;
  bool m_eventEnabled = true;
  bool m_interlock = false;
  std::string m_operator;
};
