// What a new user reads in the running editor: help on a command tells what
// it does; the about box names an unregistered user in the user's language;
// the block properties view speaks German throughout; the undo list names
// its steps; a tooltip goes with the pointer; the caption shows the block
// online while its status display runs; the recently opened objects are the
// blocks the user opened; and the toolkit complains of nothing while
// dialogs come and go (pictures <build>/artifacts/editor_texts_*.png).
#include <X11/keysym.h>

#include "host/objbase/aut.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "tests/app_main/editor_screen.h"
#include "tests/support/registry_value.h"

namespace frames_test {

namespace {

// What the toolkit says on stderr when a program misuses it.
bool ToolkitComplained(const std::string& log) {
  return log.find("Gtk-CRITICAL") != std::string::npos || log.find("Gtk-WARNING") != std::string::npos ||
         log.find("GLib-GObject-CRITICAL") != std::string::npos ||
         log.find("GLib-CRITICAL") != std::string::npos;
}

// A text value of the machine's registry, as the host's set-up writes it.
void SetMachineText(const std::string& subkey, const char* name, const std::string& text) {
  tk::registry::ResetDefaultStore();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyEx(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  tk::registry::ResetDefaultStore();
}

// The tooltips the display shows: mapped top-level windows of the tooltip
// kind.
int ShownTips(const std::string& display) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr) return -1;
  const Atom kind = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
  const Atom tip = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  int shown = 0;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy, children[i], kind, 0, 8, False, XA_ATOM, &type, &format, &count, &after, &data) ==
              Success &&
          data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long k = 0; k < count; ++k) shown += atoms[k] == tip;
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(dpy);
  return shown;
}

// Whether a part of picture `a` shows in picture `b` moved right by `shift`
// and down by `down` pixels.
bool ShowsMoved(const std::string& a, const std::string& b, int x0, int y0, int width, int height, int shift,
                int down = 0) {
  cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
  bool alike = cairo_surface_status(first) == CAIRO_STATUS_SUCCESS &&
               cairo_surface_status(second) == CAIRO_STATUS_SUCCESS &&
               x0 + width + shift <= cairo_image_surface_get_width(second) &&
               y0 + height <= cairo_image_surface_get_height(first) &&
               y0 + height + down <= cairo_image_surface_get_height(second);
  for (int y = y0; alike && y < y0 + height; ++y) {
    const auto* r1 = cairo_image_surface_get_data(first) + y * cairo_image_surface_get_stride(first);
    const auto* r2 = cairo_image_surface_get_data(second) + (y + down) * cairo_image_surface_get_stride(second);
    for (int x = x0; alike && x < x0 + width; ++x) alike = std::memcmp(r1 + x * 4, r2 + (x + shift) * 4, 3) == 0;
  }
  cairo_surface_destroy(first);
  cairo_surface_destroy(second);
  return alike;
}

// The bands of rows of a picture's part that hold dark pixels (lines of
// text), top and bottom row each.
std::vector<std::pair<int, int>> TextLines(const std::string& picture, int x0, int width, int y0, int y1) {
  std::vector<std::pair<int, int>> lines;
  cairo_surface_t* image = cairo_image_surface_create_from_png(picture.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = y0; y < std::min(y1, cairo_image_surface_get_height(image)); ++y) {
      const unsigned char* row = cairo_image_surface_get_data(image) + y * stride;
      bool ink = false;
      for (int x = x0; !ink && x < std::min(x0 + width, cairo_image_surface_get_width(image)); ++x)
        ink = row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2] < 3 * 128;
      if (!ink) continue;
      if (!lines.empty() && lines.back().second == y - 1)
        lines.back().second = y;
      else
        lines.emplace_back(y, y);
    }
  }
  cairo_surface_destroy(image);
  return lines;
}

// How many pixels of a part of a picture differ from the colour at its
// right end (the text on a row's ground).
int RowInk(const std::string& picture, int x0, int y0, int width, int height) {
  int n = -1;
  cairo_surface_t* image = cairo_image_surface_create_from_png(picture.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && x0 + width <= cairo_image_surface_get_width(image) &&
      y0 + height <= cairo_image_surface_get_height(image)) {
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const unsigned char* ground = data + (y0 + height / 2) * stride + (x0 + width - 1) * 4;
    n = 0;
    for (int y = y0; y < y0 + height; ++y)
      for (int x = x0; x < x0 + width; ++x) n += std::memcmp(data + y * stride + x * 4, ground, 3) != 0;
  }
  cairo_surface_destroy(image);
  return n;
}

}  // namespace

class DayTextsTest : public FramesTest {
 protected:
  // A menu of the bar and one of its items by their mnemonics.
  void Menu(Screen& screen, KeySym popup, KeySym item) {
    screen.KeyWith(XK_Alt_L, popup);
    Settle();
    screen.Key(item);
    Settle();
  }
  // The about box (Hilfe > Info über) of a new editor on the linear chart,
  // saved as `picture`; its place on the screen, nothing when it did not
  // come. The editor has ended when this returns.
  std::optional<XWindowAttributes> AboutBox(Screen& screen, const std::string& stem, const std::string& picture) {
    Child editor = StartEditor(stem);
    const Window main = WaitForWindow(screen, "Z9-TAKRO");
    EXPECT_NE(0u, main);
    if (main == 0) return std::nullopt;
    screen.Focus(main);
    Settle();
    Menu(screen, XK_h, XK_i);
    const Window about = WaitForWindow(screen, "Info über Z9-TAKRO");
    std::optional<XWindowAttributes> at;
    if (about != 0) {
      at = screen.Attributes(about);
      EXPECT_TRUE(screen.Save(Artifact(picture)));
      screenText_ = screen.DarkPixels(at->x + 20, at->y + at->height * 70 / 130, at->width - 40,
                                      at->height * 24 / 130);
      screen.Focus(about);
      Settle();
      screen.Key(XK_Return);
      EXPECT_TRUE(WaitUntilGone(screen, "Info über Z9-TAKRO"));
    }
    CloseEditor(screen, main, editor);
    EXPECT_FALSE(ToolkitComplained(app_main_fixture::ReadFile(editor.err))) << app_main_fixture::ReadFile(editor.err);
    return at;
  }
  // The help window showing the topic of that title, saved as `picture` and
  // closed: the dark pixels of the text below its title and kind (-1 when
  // it did not come).
  int TopicText(Screen& screen, const std::string& title, const std::string& picture) {
    const Window help = WaitForWindow(screen, "Z9-Takro Hilfe - " + title);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    if (help == 0) return -1;
    const XWindowAttributes h = screen.Attributes(help);
    const int text = screen.DarkPixels(h.x + 16, h.y + 70, h.width - 32, h.height - 80);
    screen.Close(help);
    Settle();
    return text;
  }
  // The dark pixels of the user's lines in the about box shown last.
  int screenText_ = 0;
};

// Context help on the standard toolbar's save button: the help window tells
// what saving does, in lines of text below the title, not the title once
// more; the file menu opened in the context-help mode tells what the menu
// holds.
TEST_F(DayTextsTest, HelpOnACommandTellsWhatTheCommandDoes) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const std::optional<std::pair<int, int>> save = LocateToolbarButton(screen, "toolbar187.png", 2);
  ASSERT_TRUE(save) << "no save button";
  screen.KeyWith(XK_Shift_L, XK_F1);
  Settle();
  const bool clicked = screen.Click(save->first, save->second);
  const int saveText = TopicText(screen, "Speichern", "texts_help_save");
  // The file menu opened in the context-help mode: the menu's topic.
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Shift_L, XK_F1);
  Settle();
  screen.KeyWith(XK_Alt_L, XK_d);
  const int menuText = TopicText(screen, "Datei", "texts_help_menu");
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_GT(saveText, 400) << "the topic shows no text of its own" << log;
  EXPECT_GT(menuText, 200) << "the menu's topic shows no text of its own" << log;
  EXPECT_FALSE(ToolkitComplained(log)) << log;
}

// With no user registered on the machine, the about box names the user and
// the company in German, as if the host's set-up had written the German
// words.
TEST_F(DayTextsTest, TheAboutBoxNamesAnUnregisteredUserInTheUsersLanguage) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  const std::optional<XWindowAttributes> unregistered = AboutBox(screen, "about1", "texts_about");
  const std::string key = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UserInfo";
  ASSERT_NO_FATAL_FAILURE(SetMachineText(key, "Name", "Kein Name"));
  ASSERT_NO_FATAL_FAILURE(SetMachineText(key, "Company", "Nicht registriert"));
  const std::optional<XWindowAttributes> german = AboutBox(screen, "about2", "texts_about_german");
  ASSERT_TRUE(unregistered);
  ASSERT_TRUE(german);
  ASSERT_EQ(unregistered->x, german->x);
  ASSERT_EQ(unregistered->y, german->y);
  // The lines of the licensed user and company, drawn alike.
  const XWindowAttributes& a = *unregistered;
  const int x = a.x + 20, y = a.y + a.height * 70 / 130, width = a.width - 40, height = a.height * 24 / 130;
  EXPECT_EQ(0, Differing(Artifact("texts_about"), Artifact("texts_about_german"), x, y, width, height));
  EXPECT_GT(screenText_, 100) << "the lines of the user and the company are empty";
}

// The block properties view (Ansicht > Bausteineigenschaften) in German:
// the block's type reads "Funktionsbaustein", drawn like the family the
// block was given in German words.
TEST_F(DayTextsTest, TheBlockPropertiesViewNamesTheTypeInGerman) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  // The block's symbolic name, the line below its type, in German words.
  ASSERT_EQ(0, Ovrin({"set", "FB1", std::to_string(AUT_ATTR_NAME_TEXT), "string", "Funktionsbaustein"}).code);
  Child editor;
  const Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  Menu(screen, XK_a, XK_b);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("texts_block_properties")));
  CloseEditor(screen, main, editor);
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_FALSE(ToolkitComplained(log)) << log;
  // The values' column: name, type, symbolic name.
  const int valuesX = at.x + 660, valuesWidth = 400;
  const std::string picture = Artifact("texts_block_properties");
  const std::vector<std::pair<int, int>> lines = TextLines(picture, valuesX, valuesWidth, at.y + 180, at.y + 380);
  ASSERT_GE(lines.size(), 3u) << "the view shows no name, type and symbolic name";
  const auto& type = lines[1];
  const auto& symbol = lines[2];
  EXPECT_EQ(type.second - type.first, symbol.second - symbol.first);
  EXPECT_TRUE(ShowsMoved(picture, picture, valuesX, type.first, valuesWidth, type.second - type.first + 1, 0,
                         symbol.first - type.first))
      << "the type is not drawn as the German word";
}

// The undo list of the standard toolbar's undo arrow after a step pair was
// inserted and deleted again by the delete key: each entry shows its step's
// text.
TEST_F(DayTextsTest, TheUndoListNamesEachStep) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  screen.Click(at.x + 423, at.y + 295);  // S1
  Settle();
  screen.Key(XK_Down);  // T1
  Settle();
  Menu(screen, XK_e, XK_s);  // Einfügen, Schritt und Transition
  EXPECT_TRUE(screen.Save(Artifact("texts_undo_inserted")));
  // The new pair S5 and T5 selected and deleted by the key.
  screen.Click(at.x + 423, at.y + 426);
  Settle();
  screen.KeyWith(XK_Shift_L, XK_Down);
  Settle();
  screen.Key(XK_Delete);
  Settle();
  const std::optional<std::pair<int, int>> undo = LocateToolbarButton(screen, "toolbar187.png", 4);
  ASSERT_TRUE(undo) << "no undo button";
  // The arrow beside the button drops the list down below it.
  const bool clicked = screen.Click(undo->first + 17, undo->second);
  Settle();
  const std::string picture = Artifact("texts_undo_list");
  EXPECT_TRUE(screen.Save(picture));
  screen.Key(XK_Escape);
  Settle();
  CloseAnsweringBoxes(screen, main, editor, {kBoxTitle}, XK_n);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_FALSE(ToolkitComplained(log)) << log;
  // The entries' rows: the deletion, the insertion, then nothing.
  constexpr int kRow = 22;
  const int listX = undo->first - 4, listY = undo->second + 13;
  for (int row = 0; row < 2; ++row)
    EXPECT_GT(RowInk(picture, listX, listY + row * kRow + 3, 220, kRow - 6), 40) << "entry " << row << " is blank";
  EXPECT_EQ(0, RowInk(picture, listX, listY + 2 * kRow + 3, 220, kRow - 6)) << "a third entry";
}

// The caption of the block window while its status display runs: online.
TEST_F(DayTextsTest, TheCaptionShowsTheBlockOnlineWhileTheStatusDisplayRuns) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  OnlineEditor online;
  ASSERT_NO_FATAL_FAILURE(StartOnlineEditor(screen, online));
  ASSERT_TRUE(online.button) << "the status button is not shown (or not enabled)";
  // The block window's tab, which shows its caption.
  const XWindowAttributes at = screen.Attributes(online.main);
  // Its text as far as the mode ("...FB1, DB1 - <Offline> -"), inside the
  // focus frame that comes and goes around it.
  const int tabX = at.x + 44, tabY = at.y + 74, tabWidth = 296, tabHeight = 13;
  EXPECT_TRUE(screen.Save(Artifact("texts_caption_before")));
  screen.Click(online.button->first + 8, online.button->second + 7);
  Settle();
  const bool shown = ShowsSoon(screen, [&] { return screen.FirstRowWith(0x00FF00, 20) >= 0; });
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("texts_caption_online")));
  screen.Click(online.button->first + 8, online.button->second + 7);
  Settle();
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("texts_caption_offline")));
  CloseEditor(screen, online.main, online.editor);
  EXPECT_TRUE(shown) << "the status display did not start";
  const std::string before = Artifact("texts_caption_before"), during = Artifact("texts_caption_online"),
                    after = Artifact("texts_caption_offline");
  // The running display puts "@" before the caption; "<Offline>" gives way
  // to "<Online>", so the caption is not the one before, only moved.
  int moved = -1;
  for (int shift = 0; shift <= 30 && moved < 0; ++shift)
    if (ShowsMoved(before, during, tabX, tabY, tabWidth, tabHeight, shift)) moved = shift;
  EXPECT_EQ(-1, moved) << "the caption during the status display is the offline one moved by " << moved;
  EXPECT_EQ(0, Differing(before, after, tabX, tabY, tabWidth, tabHeight));
}

// The recently opened objects after the host made the chart's source (as
// the demonstration script does) and the user opened FB1 and closed the
// editor: FB1 alone, shown at the end of the file menu.
TEST_F(DayTextsTest, TheRecentObjectsAreTheBlocksTheUserOpened) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  ASSERT_NO_FATAL_FAILURE(MakeLinear());
  const std::string section = "Software\\Korvath\\Ovrin\\2.0\\Applications\\Z9-Takro\\Recent File List";
  auto entry = [&](const char* name) {
    tk::registry::ResetDefaultStore();
    const std::string value = tk::testing::ReadRegistryValue(HKEY_CURRENT_USER, section, name).value_or("");
    return value == "<no value>" ? std::string() : value;
  };
  const std::string afterMake = entry("Name0");
  Child editor;
  Window main = OpenBlock(screen, editor, "editor1");
  ASSERT_NE(0u, main);
  CloseEditor(screen, main, editor);
  const std::string first = entry("Name0"), second = entry("Name1");
  editor = StartEditor("editor2");
  main = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, main);
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Alt_L, XK_d);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("texts_recent")));
  screen.Key(XK_Escape);
  Settle();
  CloseEditor(screen, main, editor);
  EXPECT_EQ("", afterMake) << "the host's make is not the user's opening";
  EXPECT_NE(std::string::npos, first.find("FB1")) << first;
  EXPECT_EQ(std::string::npos, first.find("Src")) << first;
  EXPECT_EQ("", second);
}

// A toolbar button's tooltip goes when the pointer leaves the main window,
// and when a dialog opens under a shown tip.
TEST_F(DayTextsTest, ATooltipGoesWithThePointer) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  const std::optional<std::pair<int, int>> save = LocateToolbarButton(screen, "toolbar187.png", 2);
  ASSERT_TRUE(save) << "no save button";
  auto tipShown = [&](bool shown) { return ShowsSoon(screen, [&] { return (ShownTips(display_) > 0) == shown; }); };
  // Onto the button as a hand comes: into it, then a little within it.
  auto onto = [&] {
    screen.Move(save->first - 4, save->second - 2);
    Settle();
    screen.Move(save->first, save->second);
    Settle();
  };
  onto();
  const bool shownOnButton = tipShown(true);
  EXPECT_TRUE(screen.Save(Artifact("texts_tip_shown")));
  // Out of the window to the free screen.
  screen.Move(at.x + at.width + 60, at.y + at.height + 60);
  const bool goneOutside = tipShown(false);
  EXPECT_TRUE(screen.Save(Artifact("texts_tip_left")));
  // Back on the button; the find dialog opens by its key. The toolkit drops
  // a tip still pending when its quick-browse mode ends, half a second after
  // the last tip went; a pointer that came back just then and rests shows
  // none until it moves again. A hand never rests that still: it moves by a
  // pixel now and then while the user waits for the tip.
  onto();
  bool shownAgain = false;
  int nudges = 0;
  for (int i = 0; i < 500 && !shownAgain; ++i) {
    screen.Sync();
    shownAgain = ShownTips(display_) > 0;
    if (!shownAgain && i % 50 == 49) {
      screen.Move(save->first + (++nudges % 2), save->second);
      Settle();
    }
    if (!shownAgain) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (nudges > 0) std::printf("the tip came back after the pointer moved %d more times\n", nudges);
  screen.KeyWith(XK_Control_L, XK_f);
  const Window find = WaitForWindow(screen, "Suchen");
  const bool goneForDialog = tipShown(false);
  EXPECT_TRUE(screen.Save(Artifact("texts_tip_dialog")));
  if (find != 0) {
    screen.Focus(find);
    Settle();
    screen.Key(XK_Escape);
    WaitUntilGone(screen, "Suchen");
  }
  CloseEditor(screen, main, editor);
  EXPECT_TRUE(shownOnButton);
  EXPECT_TRUE(goneOutside);
  EXPECT_TRUE(shownAgain);
  EXPECT_NE(0u, find);
  EXPECT_TRUE(goneForDialog);
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_FALSE(ToolkitComplained(log)) << log;
}

// A session through the editor's dialogs and views by menus and keys: the
// settings sheet, the compile settings, find and replace, the toolbars, the
// compile options and variables views. The toolkit has nothing to complain
// of on the editor's error output (pictures editor_texts_dialog_*.png).
TEST_F(DayTextsTest, DialogsComeAndGoWithoutComplaintsOfTheToolkit) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  struct Step {
    KeySym menu, item;
    const char* caption;  // the dialog's, empty for a view
    const char* picture;
  };
  const Step steps[] = {
      {XK_d, XK_e, "Einstellungen", "settings"},    {XK_d, XK_c, "Compileroptionen", "compile_settings"},
      {XK_b, XK_s, "Suchen und Ersetzen", "find"}, {XK_a, XK_y, "Symbolleisten", "toolbars"},
      {XK_a, XK_c, "", "compile_options"},         {XK_a, XK_v, "", "variables"},
  };
  std::vector<std::string> missing;
  for (const Step& step : steps) {
    if (!missing.empty()) break;  // keys would go to the dialog that stays
    screen.Focus(main);
    Settle();
    Menu(screen, step.menu, step.item);
    const std::string caption = step.caption;
    const Window dialog = caption.empty() ? main : WaitForWindow(screen, caption);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(std::string("texts_dialog_") + step.picture)));
    if (dialog == 0) missing.push_back(caption);
    if (caption.empty() || dialog == 0) continue;
    screen.Focus(dialog);
    Settle();
    screen.Key(XK_Escape);
    if (!WaitUntilGone(screen, caption)) missing.push_back(caption + " (stays)");
  }
  CloseAnsweringBoxes(screen, main, editor, {kBoxTitle}, XK_n);
  EXPECT_TRUE(missing.empty()) << missing.front();
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_FALSE(ToolkitComplained(log)) << log;
}

}  // namespace frames_test
