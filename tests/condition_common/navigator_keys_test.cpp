// The key table of keyboard navigation: which move a key asks for in each
// behaviour and control version, whether the target's editor opens, and
// which modifier keys stay in effect for the selection.
#include <gtest/gtest.h>

#include <string>

#include "condition/common/key_navigator.h"

namespace navigator_keys_test {

using pel::NavKey;
using pel::NavMove;

// Checks the pure mapping from a pressed key to a navigation move, without a window or elements. A
// table row gives the key, the held modifiers and the context, followed by the expected move,
// whether the editor opens and which modifiers remain. The loop turns a row into NavKeys and a
// NavKeyContext, calls NavKeyMoveFor and compares the optional result. The translation from
// Windows key codes to NavKey is checked separately at the end.
struct Row {
  const char* what;
  NavKey key;
  const char* modifiers;  // S shift, C ctrl, A alt
  bool multi;
  bool version3;
  bool onOperand;
  // Matters in the multi rows: Tab to such a target is still a move in version 3 but not in
  // version 2, and Enter gives no move.
  bool targetWithoutEdit;
  NavMove move;  // none: the key has no move
  // Not compared in rows whose move is none, and neither are the kept modifiers.
  bool edit;
  const char* kept;  // modifiers still in effect
};

// The letters come out in the fixed order S, C, A, so the expected strings in the table have to
// use that order too.
std::string Kept(const pel::NavKeys& keys) {
  return std::string(keys.shift ? "S" : "") + (keys.ctrl ? "C" : "") + (keys.alt ? "A" : "");
}

TEST(NavigatorKeys, EachKeyAsksForItsMoveByBehaviourAndVersion) {
  // Modifiers that select a range are used up by the move: Shift+End keeps nothing and
  // Ctrl+Alt+Left keeps only A. Ctrl+Left is a plain move and keeps C. On an operand, Up goes to
  // the next operand and Down to the previous one.
  const Row rows[] = {
      {"single: Tab on an element", NavKey::tab, "", false, true, false, false, NavMove::operandOf, true, ""},
      {"single v3: Tab on an operand", NavKey::tab, "", false, true, true, false, NavMove::nextOperand, true,
       ""},
      {"single v3: Shift+Tab on an operand", NavKey::tab, "S", false, true, true, false,
       NavMove::previousOperand, true, "S"},
      {"single v2: Tab on an operand", NavKey::tab, "", false, false, true, false, NavMove::operandOf, true,
       ""},
      {"single: Escape on an element", NavKey::escape, "", false, true, false, false, NavMove::none, false,
       ""},
      {"single: Escape on an operand", NavKey::escape, "", false, false, true, false, NavMove::owner, true,
       ""},
      {"single: Left on an operand", NavKey::left, "", false, true, true, false, NavMove::none, false, ""},
      {"single: Up on an operand", NavKey::up, "", false, false, true, false, NavMove::nextOperand, true, ""},
      {"single: Down on an element", NavKey::down, "", false, true, false, false, NavMove::down, true, ""},
      {"single: Home", NavKey::home, "", false, true, false, false, NavMove::none, false, ""},
      {"multi: Home", NavKey::home, "", true, true, false, false, NavMove::home, false, ""},
      {"multi: Shift+End", NavKey::end, "S", true, false, false, false, NavMove::rangeEnd, false, ""},
      {"multi: Ctrl+Alt+Left", NavKey::left, "CA", true, true, false, false, NavMove::rangeStart, false, "A"},
      {"multi: Ctrl+Left", NavKey::left, "C", true, true, false, false, NavMove::left, false, "C"},
      {"multi v2: Left on an operand", NavKey::left, "", true, false, true, false, NavMove::none, false, ""},
      {"multi v3: Left on an operand", NavKey::left, "", true, true, true, false, NavMove::left, false, ""},
      {"multi: Ctrl+Alt+Up", NavKey::up, "CA", true, true, false, false, NavMove::none, false, ""},
      {"multi: Down on an operand", NavKey::down, "S", true, true, true, false, NavMove::previousOperand,
       true, "S"},
      {"multi v3: Tab on a target without edit", NavKey::tab, "", true, true, false, true, NavMove::operandOf,
       true, ""},
      {"multi v2: Tab on a target without edit", NavKey::tab, "", true, false, false, true, NavMove::none,
       false, ""},
      {"multi: Enter on a target without edit", NavKey::enter, "", true, true, false, true, NavMove::none,
       false, ""},
      {"multi: Escape on an operand", NavKey::escape, "", true, true, true, false, NavMove::owner, false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string m = r.modifiers;
    // The initialisers are positional: shift, ctrl, alt. A letter missing from the row's string
    // means that key is not held.
    const pel::NavKeys keys{m.find('S') != std::string::npos, m.find('C') != std::string::npos,
                            m.find('A') != std::string::npos};
    pel::NavKeyContext context;
    context.multi = r.multi;
    context.version3 = r.version3;
    context.onOperand = r.onOperand;
    context.targetWithoutEdit = r.targetWithoutEdit;
    const std::optional<pel::NavKeyMove> move = pel::NavKeyMoveFor(r.key, keys, context);
    // An expected none stands for an empty optional, not for a move object holding none, so the
    // row ends here before anything is dereferenced.
    if (r.move == NavMove::none) {
      EXPECT_FALSE(move);
      continue;
    }
    // Fatal on purpose, as the lines below dereference the optional. A failure ends the test, so
    // later rows are not run; the trace names the row.
    ASSERT_TRUE(move);
    EXPECT_EQ(move->move, r.move);
    EXPECT_EQ(move->edit, r.edit);
    EXPECT_EQ(Kept(move->keys), r.kept);
  }
}

// The codes are the Windows virtual keys VK_LEFT, VK_HOME and VK_RETURN. A key without a
// navigation meaning, such as a letter, gives an empty optional.
TEST(NavigatorKeys, VirtualKeys) {
  EXPECT_EQ(pel::NavKeyOfVirtualKey(0x25), NavKey::left);
  EXPECT_EQ(pel::NavKeyOfVirtualKey(0x24), NavKey::home);
  EXPECT_EQ(pel::NavKeyOfVirtualKey(0x0D), NavKey::enter);
  EXPECT_FALSE(pel::NavKeyOfVirtualKey(0x41));  // A
}

}  // namespace navigator_keys_test
