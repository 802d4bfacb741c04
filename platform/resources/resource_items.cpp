/*
 * Builds menus, dialogs, accelerator tables and toolbars from the sections of a parsed resource
 * document. ReadResourceItems picks a reader for each known section name, and ReadSection runs it
 * on the section's elements and stores the results by id. The readers take their values through
 * small checking helpers such as Number, Flag and Styles. Any of these may call Fail, whose
 * exception passes through all the nested callbacks and is turned into false and an error text in
 * ReadResourceItems. The two public lookups, for a menu item's text and for a key name, report a
 * miss with nullopt instead.
 */
#include "platform/resources/resource_items.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "platform/resources/resource_xml.h"
#include "platform/xml/node.h"

namespace tk::resources {

using detail::IsBlank;
using detail::Where;

namespace {

// Thrown by Fail and caught in ReadResourceItems only, so code that calls Fail must run beneath
// that function.
struct Failure {
  std::string message;
};

// Being [[noreturn]], it lets callers use a value right after the check that calls it, and lets
// Flag and Number end in a call to it without a return.
[[noreturn]] void Fail(const xml::Node& node, const std::string& what) {
  throw Failure{detail::Excerpt(node) + ": " + what};
}

// Calls `each` for the element children of `parent`; white space, comments
// and processing instructions are skipped, anything else is an error.
void ForEachElement(const xml::Node& parent, const std::function<void(const xml::Node&)>& each) {
  for (const xml::Node& child : parent.ChildNodes()) {
    const xml::NodeType type = child.Type();
    if (type == xml::NodeType::Comment || type == xml::NodeType::ProcessingInstruction) continue;
    if (type == xml::NodeType::Text && IsBlank(child.Value())) continue;
    if (!child.IsElement()) Fail(child, "unexpected text");
    each(child);
  }
}

// Takes an optional minus sign and one to nine digits, so the value fits even a 32-bit long. "-12"
// gives -12; "-", "+5" and " 5" give nullopt.
std::optional<long> ParseNumber(std::string_view s) {
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// The fallback stands in for a missing attribute only; one that is present but empty or malformed
// is an error. The fallback itself is returned without the range check, which is how ReadControl
// can pass -1 for "no id".
long Number(const xml::Node& node, std::string_view name, long min, long max, std::optional<long> fallback = {}) {
  const std::optional<std::string> text = node.GetAttribute(name);
  if (!text) {
    if (fallback) return *fallback;
    Fail(node, "no " + std::string(name));
  }
  const std::optional<long> value = ParseNumber(*text);
  if (!value || *value < min || *value > max) {
    Fail(node, std::string(name) + " is not a number from " + std::to_string(min) + " to " + std::to_string(max));
  }
  return *value;
}

UINT Id(const xml::Node& node) { return static_cast<UINT>(Number(node, "id", 0, 0xFFFF)); }

bool Flag(const xml::Node& node, std::string_view name) {
  const std::optional<std::string> text = node.GetAttribute(name);
  if (!text) return false;
  if (*text == "1" || *text == "true") return true;
  if (*text == "0" || *text == "false") return false;
  Fail(node, std::string(name) + " is neither 1 nor 0");
}

// The cast matters: std::toupper is undefined for negative values other than EOF, which bytes
// above 0x7F would be where char is signed.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Splits "a|b+c" at any of `separators`, trimming blanks.
std::vector<std::string> Split(std::string_view s, std::string_view separators) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Running while start <= size keeps empty parts, also after a trailing separator: "A|" gives "A"
  // and "", and an empty string gives one empty part. Callers look each part up by name, so a
  // stray separator ends as an unknown name error.
  while (start <= s.size()) {
    std::size_t end = s.find_first_of(separators, start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view part = s.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// ---- menus ---------------------------------------------------------------------
void ReadMenuItems(const xml::Node& parent, std::vector<MenuItem>& items, int depth) {
  // The items directly in a menu are at depth 0 and each popup adds one, so sixteen popups may
  // nest and the seventeenth is refused. This bounds the recursion that a file can cause.
  if (depth > 16) Fail(parent, "menus nest too deep");
  ForEachElement(parent, [&](const xml::Node& e) {
    MenuItem item;
    const std::string name = e.Name();
    if (name == "separator") {
      item.kind = MenuItem::Kind::separator;
    } else if (name == "item" || name == "popup") {
      item.kind = name == "item" ? MenuItem::Kind::command : MenuItem::Kind::popup;
      const std::optional<std::string> text = e.GetAttribute("text");
      if (!text) Fail(e, "no text");
      item.text = *text;
      item.grayed = Flag(e, "grayed");
      item.checked = Flag(e, "checked");
      // Only commands carry an id; popups are told apart by their place, and an id written on one
      // is not read.
      if (item.kind == MenuItem::Kind::command) {
        item.id = Id(e);
      } else {
        ReadMenuItems(e, item.items, depth + 1);
      }
    } else {
      Fail(e, "not an <item>, <popup> or <separator>");
    }
    // ForEachElement is used for its filtering: blanks and comments inside an item are let
    // through, while the callback refuses the first real element.
    if (item.kind != MenuItem::Kind::popup && e.HasChildNodes()) {
      ForEachElement(e, [](const xml::Node& child) { Fail(child, "a menu item holds nothing"); });
    }
    items.push_back(std::move(item));
  });
}

// Searches depth first in document order. Command ids are not checked for repeats when read, so
// the first match wins. The pointer refers into `items` and holds only as long as that vector is
// left unchanged.
const MenuItem* FindMenuItem(const std::vector<MenuItem>& items, UINT cmd) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::command && item.id == cmd) return &item;
    if (item.kind == MenuItem::Kind::popup) {
      if (const MenuItem* found = FindMenuItem(item.items, cmd)) return found;
    }
  }
  return nullptr;
}

// ---- dialogs ---------------------------------------------------------------------
DWORD Styles(const xml::Node& node) {
  // Allocated once and never freed, so the table needs no destructor run at exit. Names with value
  // 0, such as SS_LEFT, are accepted and add no bits.
  static const std::map<std::string, DWORD, std::less<>>& kStyles = *new std::map<std::string, DWORD, std::less<>>{
      {"WS_GROUP", kWsGroup},           {"WS_TABSTOP", kWsTabStop},     {"WS_DISABLED", kWsDisabled},
      {"ES_MULTILINE", kEsMultiline},   {"ES_READONLY", kEsReadOnly},   {"ES_AUTOHSCROLL", 0x0080},
      {"ES_AUTOVSCROLL", 0x0040},       {"ES_WANTRETURN", 0x1000},      {"BS_PUSHBUTTON", 0},
      {"BS_DEFPUSHBUTTON", kBsDefPushButton}, {"BS_AUTOCHECKBOX", 0x0003}, {"BS_AUTORADIOBUTTON", 0x0009},
      {"CBS_DROPDOWN", 0x0002},         {"CBS_DROPDOWNLIST", kCbsDropDownList}, {"SS_LEFT", 0},
      {"SS_CENTER", 0x0001},            {"SS_RIGHT", 0x0002}};
  const std::optional<std::string> text = node.GetAttribute("style");
  if (!text || IsBlank(*text)) return 0;
  DWORD style = 0;
  // The values are combined by OR: "ES_AUTOHSCROLL|ES_AUTOVSCROLL" gives 0x0080 | 0x0040 = 0x00C0.
  // Names are case-sensitive and are not matched against the control's kind; since CBS_DROPDOWN
  // and SS_RIGHT are both 0x0002, the result has a meaning only together with that kind.
  for (const std::string& part : Split(*text, "|")) {
    auto it = kStyles.find(part);
    if (it == kStyles.end()) Fail(node, "unknown style \"" + part + "\"");
    style |= it->second;
  }
  return style;
}

DialogControl ReadControl(const xml::Node& e) {
  static const std::map<std::string, DialogControl::Kind, std::less<>>& kKinds = *new std::map<std::string, DialogControl::Kind, std::less<>>{
      {"static", DialogControl::Kind::text},        {"edit", DialogControl::Kind::edit},
      {"checkbox", DialogControl::Kind::checkBox},  {"radio", DialogControl::Kind::radioButton},
      {"combobox", DialogControl::Kind::comboBox},  {"button", DialogControl::Kind::button}};
  if (e.Name() != "control") Fail(e, "not a <control>");
  DialogControl c;
  const std::optional<std::string> kind = e.GetAttribute("kind");
  if (!kind) Fail(e, "no kind");
  auto it = kKinds.find(*kind);
  if (it == kKinds.end()) Fail(e, "unknown kind \"" + *kind + "\"");
  c.kind = it->second;
  c.id = static_cast<int>(Number(e, "id", -1, 0xFFFF, -1));
  // 65535 is -1 in 16 bits, so both spellings and a missing id end as -1, the one id that a dialog
  // may hold more than once.
  if (c.id == 0xFFFF) c.id = -1;
  c.x = static_cast<int>(Number(e, "x", 0, 32767));
  c.y = static_cast<int>(Number(e, "y", 0, 32767));
  c.cx = static_cast<int>(Number(e, "cx", 0, 32767));
  c.cy = static_cast<int>(Number(e, "cy", 0, 32767));
  c.style = Styles(e);
  c.text = e.GetAttribute("text").value_or("");
  ForEachElement(e, [&](const xml::Node& item) {
    if (c.kind != DialogControl::Kind::comboBox || item.Name() != "item") Fail(item, "only combo boxes hold <item>s");
    c.items.push_back(item.Text());
  });
  return c;
}

// ---- accelerators ---------------------------------------------------------------------
AcceleratorEntry ReadAccel(const xml::Node& e) {
  if (e.Name() != "accel") Fail(e, "not an <accel>");
  AcceleratorEntry a;
  a.cmd = static_cast<WORD>(Number(e, "cmd", 1, 0xFFFF));
  const std::optional<std::string> key = e.GetAttribute("key");
  const std::optional<std::string> ch = e.GetAttribute("char");
  // Equal presence means both or neither, and either case is refused.
  if (key.has_value() == ch.has_value()) Fail(e, "needs either key or char");
  if (key) {
    const std::optional<WORD> vk = VirtualKeyFromName(*key);
    if (!vk) Fail(e, "unknown key \"" + *key + "\"");
    a.key = *vk;
    a.flags = kAccelVirtKey;
  } else {
    // The size is in bytes, so a character outside ASCII fails already by its length in UTF-8. The
    // character keeps its case, unlike key names, which are folded.
    if (ch->size() != 1 || static_cast<unsigned char>((*ch)[0]) >= 0x80) Fail(e, "char is not one ASCII character");
    a.key = static_cast<unsigned char>((*ch)[0]);
  }
  if (const std::optional<std::string> mods = e.GetAttribute("modifiers"); mods && !IsBlank(*mods)) {
    for (const std::string& m : Split(*mods, "+")) {
      const std::string u = Upper(m);
      if (u == "SHIFT") {
        a.flags |= kAccelShift;
      } else if (u == "CTRL" || u == "CONTROL") {
        a.flags |= kAccelControl;
      } else if (u == "ALT") {
        a.flags |= kAccelAlt;
      } else {
        Fail(e, "unknown modifier \"" + m + "\"");
      }
    }
    // Tested after the loop, so an unknown modifier is reported first. A blank modifiers attribute
    // beside a char never gets here and is accepted.
    if (!key) Fail(e, "modifiers need a key, not a char");
  }
  return a;
}

// ---- toolbars ------------------------------------------------------------------------------
ToolBarResource ReadToolBar(const xml::Node& e, const std::string& folder) {
  if (e.Name() != "toolbar") Fail(e, "not a <toolbar>");
  ToolBarResource tb;
  tb.id = Id(e);
  tb.cx = static_cast<int>(Number(e, "cx", 1, 256, 16));
  tb.cy = static_cast<int>(Number(e, "cy", 1, 256, 15));
  if (const std::optional<std::string> bitmap = e.GetAttribute("bitmap"); bitmap && !bitmap->empty()) {
    // A plain name inside the resource folder, nothing else.
    if (bitmap->find_first_of("/\\") != std::string::npos || *bitmap == "." || *bitmap == "..") {
      Fail(e, "bitmap is not a plain file name");
    }
    // An empty folder leaves the name relative, as there is no place yet to resolve it against.
    tb.bitmap = folder.empty() ? *bitmap : (std::filesystem::path(folder) / *bitmap).string();
  }
  // `next` is the image a button gets when it names none: one past the previous button's. Buttons
  // with no image, image 5 and no image get 0, 5 and 6. A separator returns early and uses up no
  // number.
  int next = 0;
  ForEachElement(e, [&](const xml::Node& b) {
    ToolBarButton button;
    if (b.Name() == "separator") {
      tb.buttons.push_back(button);
      return;
    }
    if (b.Name() != "button") Fail(b, "not a <button> or <separator>");
    button.id = static_cast<UINT>(Number(b, "id", 1, 0xFFFF));
    button.image = static_cast<int>(Number(b, "image", 0, 4095, next));
    next = button.image + 1;
    tb.buttons.push_back(button);
  });
  return tb;
}

// `read` must return a value with an `id` member. The map belongs to the whole ResourceItems, so
// an id may not repeat across two sections of the same kind either, while a menu and a dialog may
// share one.
template <typename Map, typename Read>
void ReadSection(const xml::Node& section, const char* itemName, Map& map, Read read) {
  ForEachElement(section, [&](const xml::Node& e) {
    if (e.Name() != itemName) Fail(e, std::string("not a <") + itemName + ">");
    auto value = read(e);
    const UINT id = value.id;
    if (!map.emplace(id, std::move(value)).second) Fail(e, "id used twice");
  });
}

}  // namespace

std::optional<std::string> FindMenuItemText(const MenuResource& menu, UINT cmd) {
  if (const MenuItem* item = FindMenuItem(menu.items, cmd)) return item->text;
  return std::nullopt;
}

// Case and a leading "VK_" do not matter. Letters and digits are their own key codes, so "a" gives
// 0x41.
std::optional<WORD> VirtualKeyFromName(std::string_view name) {
  std::string n = Upper(name);
  if (n.starts_with("VK_")) n.erase(0, 3);
  if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9'))) return n[0];
  // F1 to F24 run from 0x70 to 0x87; "F5" gives 0x70 + 5 - 1 = 0x74. A number out of range, as in
  // "F25", falls through to the table, which has no such name, and so ends as nullopt.
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'F') {
    const std::optional<long> f = ParseNumber(std::string_view(n).substr(1));
    if (f && *f >= 1 && *f <= 24) return static_cast<WORD>(0x70 + *f - 1);
  }
  static const std::map<std::string, WORD, std::less<>>& kKeys = *new std::map<std::string, WORD, std::less<>>{
      {"BACK", 0x08},     {"TAB", 0x09},      {"RETURN", 0x0D},   {"ESCAPE", 0x1B},   {"SPACE", 0x20},
      {"PRIOR", 0x21},    {"NEXT", 0x22},     {"END", 0x23},      {"HOME", 0x24},     {"LEFT", 0x25},
      {"UP", 0x26},       {"RIGHT", 0x27},    {"DOWN", 0x28},     {"INSERT", 0x2D},   {"DELETE", 0x2E},
      {"MULTIPLY", 0x6A}, {"ADD", 0x6B},      {"SUBTRACT", 0x6D}, {"DECIMAL", 0x6E},  {"DIVIDE", 0x6F}};
  if (auto it = kKeys.find(n); it != kKeys.end()) return it->second;
  return std::nullopt;
}

// Sections read before an error stay in `items`, so on false the caller must discard it. Ids
// already in `items` count as used.
bool ReadResourceItems(const xml::Node& resources, const std::string& folder, ResourceItems& items, std::string* error) {
  try {
    for (const xml::Node& section : resources.ChildNodes()) {
      // Looser here than inside the sections: stray text and elements of other names are passed
      // over without an error.
      if (!section.IsElement()) continue;
      const std::string name = section.Name();
      if (name == "menus") {
        ReadSection(section, "menu", items.menus, [](const xml::Node& e) {
          MenuResource m;
          m.id = Id(e);
          ReadMenuItems(e, m.items, 0);
          return m;
        });
      } else if (name == "dialogs") {
        ReadSection(section, "dialog", items.dialogs, [](const xml::Node& e) {
          DialogTemplate d;
          d.id = Id(e);
          d.caption = e.GetAttribute("caption").value_or("");
          d.cx = static_cast<int>(Number(e, "cx", 1, 32767));
          d.cy = static_cast<int>(Number(e, "cy", 1, 32767));
          std::vector<int> ids;
          ForEachElement(e, [&](const xml::Node& c) {
            d.controls.push_back(ReadControl(c));
            const int id = d.controls.back().id;
            // Ids of -1 are exempt, so controls without an id of their own can stand side by side
            // in one dialog.
            if (id != -1 && std::find(ids.begin(), ids.end(), id) != ids.end()) Fail(c, "control id used twice");
            ids.push_back(id);
          });
          return d;
        });
      } else if (name == "accelerators") {
        ReadSection(section, "table", items.accelerators, [](const xml::Node& e) {
          AcceleratorResource a;
          a.id = Id(e);
          ForEachElement(e, [&](const xml::Node& entry) { a.entries.push_back(ReadAccel(entry)); });
          return a;
        });
      } else if (name == "toolbars") {
        ReadSection(section, "toolbar", items.toolbars, [&](const xml::Node& e) { return ReadToolBar(e, folder); });
      }
    }
  } catch (const Failure& f) {
    if (error) *error = f.message;
    return false;
  }
  return true;
}

}  // namespace tk::resources
