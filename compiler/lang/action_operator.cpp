/*
 * Turns the operator text of an action line into flags, an operand kind and a verdict, and maps a
 * refused parse to a result code. ParseActionOperator strips blanks, converts to upper case and
 * hands the compact text to Recogniser, which picks a method by length alone and writes straight
 * into the OperatorParse it was given. Flags and kind are set as parts are recognised, before the
 * whole is judged, because OperatorResult later derives its code from the flags of a refused text.
 * Format version 3 adds the TF, CALL, counter and timer forms but narrows the events that may go
 * with the suffix C.
 */
#include "compiler/lang/action_operator.h"

#include "compiler/lang/lang_common.h"

namespace tk::comp {

namespace {

// Texts of this length or longer are no operator.
constexpr size_t kMaxOperatorText = 14;

enum class EventGroup { kNone, kFirst, kSecond };

using tk::comp::detail::IsBlank;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The event in the first two characters; sets its flag.
EventGroup ReadEvent(std::string_view t, OperatorFlags& f) {
  if (t.size() < 2) return EventGroup::kNone;
  struct Event {
    const char* text;
    bool OperatorFlags::*flag;
    EventGroup group;
  };
  static constexpr Event kEvents[] = {
      {"S1", &OperatorFlags::s1, EventGroup::kFirst},  {"V1", &OperatorFlags::v1, EventGroup::kFirst},
      {"R1", &OperatorFlags::r1, EventGroup::kFirst},  {"A1", &OperatorFlags::a1, EventGroup::kFirst},
      {"S0", &OperatorFlags::s0, EventGroup::kSecond}, {"L1", &OperatorFlags::l1, EventGroup::kSecond},
      {"L0", &OperatorFlags::l0, EventGroup::kSecond}, {"V0", &OperatorFlags::v0, EventGroup::kSecond},
  };
  // No two entries share a text, so the table order does not affect the match. An unmatched pair
  // leaves the flags untouched and gives kNone.
  for (const Event& e : kEvents) {
    if (t[0] == e.text[0] && t[1] == e.text[1]) {
      f.*e.flag = true;
      return e.group;
    }
  }
  return EventGroup::kNone;
}

class Recogniser {
 public:
  Recogniser(OperatorParse& p, bool v3) : p_(p), f_(p.flags), v3_(v3) {}

  // Expects upper-case text without blanks. An empty text, or one of eight or more characters,
  // fits no form: valid stays false and no flag is set.
  void Run(std::string_view t) {
    switch (t.size()) {
      case 1:
        Length1(t);
        break;
      case 2:
        Length2(t);
        break;
      case 3:
        Length3(t);
        break;
      case 4:
        Length4(t);
        break;
      case 5:
        Length5(t);
        break;
      case 6:
        Length6(t);
        break;
      case 7:
        Length7(t);
        break;
      default:
        break;
    }
  }

 private:
  // A Boolean or time qualifier out of `allowed`.
  bool Qualifier(char c, std::string_view allowed) {
    // A letter outside `allowed` changes nothing. So "S1D" sets no d and ends as kOperatorUnknown,
    // while "DX" sets d and ends as kOperatorTimeValue.
    if (allowed.find(c) == std::string_view::npos) return false;
    switch (c) {
      case 'N':
        f_.n = true;
        break;
      case 'R':
        f_.r = true;
        break;
      case 'S':
        f_.s = true;
        break;
      case 'D':
        f_.d = true;
        break;
      case 'L':
        f_.l = true;
        break;
      default:
        return false;
    }
    p_.kind = (c == 'D' || c == 'L') ? kOperatorValue : kOperatorBoolean;
    return true;
  }
  bool Counter(char c) {
    // The flag is set before the event is judged, so callers test the format version and the
    // neighbouring letters first.
    switch (c) {
      case 'S':
        f_.cs = true;
        break;
      case 'U':
        f_.cu = true;
        break;
      case 'D':
        f_.cd = true;
        break;
      case 'R':
        f_.cr = true;
        break;
      default:
        return false;
    }
    p_.kind = c == 'S' ? kOperatorValue : kOperatorBoolean;
    return true;
  }
  bool Timer(char c) {
    switch (c) {
      case 'L':
        f_.tl = true;
        break;
      case 'D':
        f_.td = true;
        break;
      case 'R':
        f_.tr = true;
        break;
      default:
        return false;
    }
    p_.kind = c == 'R' ? kOperatorBoolean : kOperatorValue;
    return true;
  }
  void Call() {
    f_.call = true;
    p_.kind = kOperatorCall;
  }
  void Switch(bool on) {
    (on ? f_.on : f_.off) = true;
    p_.kind = kOperatorBoolean;
  }
  // The event group that an interlocked form allows: version 3 only the
  // first group, version 2 any.
  bool InterlockEvent(EventGroup g) const { return v3_ ? g == EventGroup::kFirst : g != EventGroup::kNone; }

  void Length1(std::string_view t) { p_.valid = Qualifier(t[0], "NRSDL"); }

  void Length2(std::string_view t) {
    if (t == "TF") {
      if (!v3_) return;
      f_.tf = true;
      p_.kind = kOperatorValue;
      p_.valid = true;
      return;
    }
    const bool q = Qualifier(t[0], "NRSDL");
    // The qualifier has been read by now whatever the second letter is: "NX" is refused but keeps
    // n, which gives kOperatorQualifier.
    if (t[1] == 'C') {
      f_.c = true;
      p_.valid = q;
    }
  }

  void Length3(std::string_view t) {
    const EventGroup e = ReadEvent(t, f_);
    const bool q = Qualifier(t[2], "NRS");
    p_.valid = e != EventGroup::kNone && q;
  }

  void Length4(std::string_view t) {
    if (t == "CALL") {
      if (!v3_) return;
      Call();
      p_.valid = true;
      return;
    }
    const EventGroup e = ReadEvent(t, f_);
    const std::string_view rest = t.substr(2);
    // The suffix is tested ahead of Qualifier because that call sets flags. "S1NC" gives s1, n and
    // c. In version 3 "S0NC" is refused by its event group but keeps s0 and c, from which
    // OperatorResult derives kOperatorInterlock.
    if (rest[1] == 'C' && Qualifier(rest[0], "NRS")) {
      f_.c = true;
      p_.valid = InterlockEvent(e);
    } else if (rest == "ON") {
      Switch(true);
      p_.valid = e != EventGroup::kNone;
    } else if (v3_ && rest[0] == 'C' && Counter(rest[1])) {
      p_.valid = e != EventGroup::kNone;
    } else if (v3_ && rest[0] == 'T' && Timer(rest[1])) {
      p_.valid = e != EventGroup::kNone;
    }
  }

  void Length5(std::string_view t) {
    if (t == "CALLC") {
      if (!v3_) return;
      Call();
      f_.c = true;
      p_.valid = true;
      return;
    }
    const EventGroup e = ReadEvent(t, f_);
    const std::string_view rest = t.substr(2);
    // These suffixed counter and timer forms need version 3, so the event is compared with the
    // first group directly: "S1CUC" passes, "L1CUC" does not.
    if (v3_ && rest[0] == 'C' && rest[2] == 'C' && Counter(rest[1])) {
      f_.c = true;
      p_.valid = e == EventGroup::kFirst;
    } else if (v3_ && rest[0] == 'T' && rest[2] == 'C' && Timer(rest[1])) {
      f_.c = true;
      p_.valid = e == EventGroup::kFirst;
    } else if (rest == "ONC") {
      Switch(true);
      f_.c = true;
      p_.valid = InterlockEvent(e);
    } else if (rest == "OFF") {
      Switch(false);
      p_.valid = e != EventGroup::kNone;
    }
  }

  void Length6(std::string_view t) {
    const EventGroup e = ReadEvent(t, f_);
    const std::string_view rest = t.substr(2);
    if (rest == "CALL") {
      if (!v3_) return;
      Call();
      p_.valid = e != EventGroup::kNone;
    } else if (rest == "OFFC") {
      Switch(false);
      f_.c = true;
      p_.valid = InterlockEvent(e);
    }
  }

  void Length7(std::string_view t) {
    const EventGroup e = ReadEvent(t, f_);
    if (v3_ && t.substr(2) == "CALLC") {
      Call();
      f_.c = true;
      p_.valid = e == EventGroup::kFirst;
    }
  }

  OperatorParse& p_;
  OperatorFlags& f_;
  bool v3_;
};

}  // namespace

OperatorParse ParseActionOperator(std::string_view text, bool format_v3) {
  OperatorParse p;
  p.v2_restriction = !format_v3;
  // The length counts blanks too. A refusal here leaves compact empty and the kind at
  // kOperatorNone, so OperatorResult gives kOperatorUnknown.
  if (text.size() > kMaxOperatorText) {
    p.flags.no_event = true;
    return p;
  }
  for (char c : text)
    if (!IsBlank(c)) p.compact.push_back(UpperAscii(c));
  // The recogniser reads p.compact through a view, so the string must not change while it runs.
  Recogniser(p, format_v3).Run(p.compact);
  p.flags.no_event = !p.flags.AnyEvent();
  if (p.valid) {
    p.normalised = p.compact;
    // A valid text with an event has it in its first two characters, and one with c ends in the
    // suffix. "S1CUC" becomes "S1 CUC" and then "S1 CU C"; the second position is taken from the
    // size after the first insertion.
    if (p.flags.AnyEvent()) p.normalised.insert(2, 1, ' ');
    if (p.flags.c) p.normalised.insert(p.normalised.size() - 1, 1, ' ');
  }
  return p;
}

int32_t OperatorResult(const OperatorParse& p) {
  const OperatorFlags& f = p.flags;
  if (p.valid) return 0;
  // The order ranks the causes: "S0NC" has both n and c set, and the suffix after a second-group
  // event must win over the qualifier.
  if (f.c && f.SecondGroupEvent()) return kOperatorInterlock;
  if (f.n || f.r || f.s || f.call) return kOperatorQualifier;
  if (f.d || f.l || f.tf) return kOperatorTimeValue;
  if (f.on || f.off || f.tl || f.td || f.tr || f.Counter()) return kOperatorNeedsEvent;
  return kOperatorUnknown;
}

}  // namespace tk::comp
