// A whole working day with the editor on the demonstration project, through
// the mouse and the keys only, the controller running the project's first
// block: FB1 opened by a double click in the host's browser; zoomed by the
// toolbar's buttons and by numbers typed into the zoom box; steps renamed
// by typing at 40 % and at 100 %; an operand typed into an action line's
// operand cell; a save with an operand that is no contact, the jump from
// the message to the condition, the operand mended and saved; a contact
// inserted and its operand typed; an alternative branch opened (and
// undone); a step shown in the step detail view by F7; the conditions
// switched to FBD and back through the insert menu; a step selected by a
// click and the next object by a key; a step pair inserted, undone through
// the undo list, redone by the key and through the redo list; find,
// replace and replace all with its one undo; saved; the settings sheet
// changed, OK, saved again; the print preview and a print into a file;
// downloaded into the controller through the download dialog; the status
// display switched on, an input of the plant set and the active step seen
// moving; the sequencer switched to manual mode in its control dialog; a
// changed block closed, its question answered "Nein"; File > New; help on
// a toolbar button. What the day stored is read back through `ovrin
// export` and from the controller (pictures editor_day2_*.png).
#include <X11/keysym.h>

#include <filesystem>
#include <functional>
#include <string>

#include "online/seq_control.h"
#include "tests/app_main/editor_screen.h"
#include "tests/support/window_manager.h"
#include "tests/views_print/pdf_pages.h"

namespace frames_test {

class UserDayTest : public ControllerMemoryTest {
 protected:
  // Waits until the window manager has put `w` into its frame and placed
  // it: only then is its place on the screen the one it keeps.
  static bool Framed(Screen& screen, Display* dpy, Window w) {
    return ShowsSoon(screen, [&] {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return false;
      if (children) XFree(children);
      return parent != root;
    });
  }
  // A menu of the bar and one of its items by their mnemonics.
  void Menu(Screen& screen, KeySym popup, KeySym item, const char* picture = nullptr) {
    screen.KeyWith(XK_Alt_L, popup);
    EXPECT_TRUE(screen.WaitForPopup()) << "the menu did not open";
    if (picture) {
      EXPECT_TRUE(screen.Save(Artifact(picture)));
    }
    screen.Key(item);
    Settle();
  }
  // The first row of the chart view in the status display's active colour,
  // waited for until it is more than `away` from `than` (-1: any row); -1
  // when none shows so.
  int ActiveRow(Screen& screen, const XWindowAttributes& at, int than = -1, int away = 0) {
    constexpr unsigned long kActive = 0x00FF00;
    int row = -1;
    // The status bar's CPU pane at the window's foot shows the colour as
    // well: the first row above the bar is the active step's.
    ShowsSoon(screen, [&] {
      row = screen.FirstRowWith(kActive, 20);
      if (row >= at.y + at.height - 30) row = -1;
      return row >= 0 && (than < 0 || std::abs(row - than) > away);
    });
    return row;
  }
};

TEST_F(UserDayTest, AWholeDayOnTheDemonstrationProject) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(MakeDemoProject());
  // Yesterday's program runs in the controller.
  ASSERT_EQ(0, Ovrin({"download", "FB1", "DB1"}).code);
  Result started;
  std::unique_ptr<Controller> controller;
  ASSERT_NO_FATAL_FAILURE(RunController("FB1/DB1", started, controller));

  window_manager::WindowManager manager(display_);
  ASSERT_TRUE(manager.running()) << "no window manager (openbox) runs on the display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(display_.c_str()), XCloseDisplay);
  ASSERT_NE(nullptr, display);
  Display* dpy = display.get();
  // The editor's home is the case's folder, where what it prints goes.
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", dir_.c_str(), 1);
  Child editor = StartEditor("day2");
  ::setenv("HOME", home.c_str(), 1);
  const Window main = WaitForWindow(screen, "Z9-TAKRO");
  ASSERT_NE(0u, main);
  ASSERT_TRUE(Framed(screen, dpy, main));
  Settle();
  screen.Focus(main);
  Settle();
  const XWindowAttributes at = screen.Attributes(main);
  EXPECT_TRUE(screen.Save(Artifact("day2_started")));

  // FB1 opened by a double click in the host's browser: the sources come
  // first, then the blocks, FB1 the eighth row.
  const Window open = OpenBrowser(screen);
  ASSERT_NE(0u, open) << app_main_fixture::ReadFile(editor.err);
  ASSERT_TRUE(Framed(screen, dpy, open));
  Settle();
  const XWindowAttributes o = screen.Attributes(open);
  const bool clicked = screen.Click(o.x + 100, o.y + 184, 1, 2);
  EXPECT_TRUE(WaitUntilGone(screen, "\xC3\x96" "ffnen"));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_opened")));
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";

  // Steps, S1's operand cell, T1's contact and the chart's empty space at
  // 100 %; S3's name at 40 %.
  constexpr int kStepX = 615, kS1Y = 322, kS2Y = 478, kS3NameY = 624;
  constexpr int kS1OperandX = 768, kS1OperandY = 327;
  constexpr std::pair<int, int> kT1Contact{399, 385}, kT3Contact{399, 686}, kEmpty{1149, 501};
  constexpr int kS3NameX40 = 412, kS3NameY40 = 306;
  // "Schritte überspringen" on the settings sheet's compile page.
  constexpr int kStepSkippingX = 314, kStepSkippingY = 139;
  // The host's browser of File > New: its folder box, name field and OK.
  constexpr int kFolderBoxX = 207, kFolderBoxY = 245, kNameY = 278, kBrowserOkX = 401, kBrowserOkY = 22;
  // The output bar's first message line.
  constexpr int kMessageX = 200, kMessageY = 893;
  // The chart area of the block window, where pictures are compared.
  const int chartX = at.x + 280, chartY = at.y + 100, chartWidth = 780, chartHeight = 460;
  auto differing = [&](const char* a, const char* b) {
    return Differing(Artifact(a), Artifact(b), chartX, chartY, chartWidth, chartHeight);
  };

  // Zoomed in and out by the view toolbar's buttons: the picture is the one
  // of the start.
  EXPECT_TRUE(screen.Save(Artifact("day2_zoom_100")));
  const int ink100 = screen.DarkPixels(chartX, chartY, chartWidth, kS3NameY - 40 - 100);
  const auto zoomIn = LocateToolbarButton(screen, "toolbar186.png", 8);
  const auto zoomOut = LocateToolbarButton(screen, "toolbar186.png", 9);
  ASSERT_TRUE(zoomIn && zoomOut) << "the view toolbar shows no zoom buttons";
  screen.Click(zoomIn->first, zoomIn->second);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_zoom_in")));
  screen.Click(zoomOut->first, zoomOut->second);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_zoom_out")));
  EXPECT_GT(differing("day2_zoom_100", "day2_zoom_in"), 1000) << "the zoom-in button changed nothing";
  EXPECT_EQ(0, differing("day2_zoom_100", "day2_zoom_out")) << "zoomed in and out is not the start";

  // 40 typed into the zoom box; S3 renamed by typing over its name at
  // 40 %; 100 typed into the box again; S2 renamed at 100 % and S1's
  // action line given another operand by typing into its operand cell.
  ZoomBoxTo(screen, at, "40");
  EXPECT_TRUE(screen.Save(Artifact("day2_zoom_40")));
  ClickAndType(screen, at, kS3NameX40, kS3NameY40, "HeatTheWaterNow", "day2_rename_40");
  screen.Key(XK_Escape);
  Settle();
  ZoomBoxTo(screen, at, "100");
  EXPECT_TRUE(screen.Save(Artifact("day2_zoom_back")));
  EXPECT_GT(differing("day2_zoom_100", "day2_zoom_40"), 1000) << "40 in the zoom box changed nothing";
  // The chart as large as at the start (S3's longer name moves its action
  // table by a pixel); the box shows 100 % again.
  EXPECT_NEAR(ink100, screen.DarkPixels(chartX, chartY, chartWidth, kS3NameY - 40 - 100), ink100 / 20)
      << "100 in the zoom box is not the start";
  EXPECT_EQ(0, Differing(Artifact("day2_zoom_100"), Artifact("day2_zoom_back"), at.x + kZoomBoxX - 40,
                         at.y + kZoomBoxY - 10, 110, 20))
      << "the zoom box does not show 100 %";
  ClickAndType(screen, at, kStepX, kS2Y, "FillTheTank", "day2_rename_100");
  screen.Key(XK_Escape);
  Settle();
  // The operand taken by a click on the chart's empty space.
  screen.Click(at.x + kS1OperandX, at.y + kS1OperandY);
  Settle();
  screen.Type("A1.7");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_operand")));
  screen.Click(at.x + kEmpty.first, at.y + kEmpty.second);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_typed")));
  {
    const std::string typed = Source("FB1", "day2_typed");
    EXPECT_NE(std::string::npos, typed.find("STEP HeatTheWaterNow (")) << typed;
    EXPECT_NE(std::string::npos, typed.find("STEP FillTheTank (")) << typed;
    EXPECT_NE(std::string::npos, typed.find("A1.7   (N)")) << typed;
    EXPECT_EQ(std::string::npos, typed.find("A0.0")) << typed;
  }

  // An operand that is no contact typed into T1's condition and saved:
  // the message shows in the output bar. With the chart scrolled away, a
  // double click on the message shows T1's condition again, selected.
  auto messageInk = [&] { return screen.DarkPixels(at.x + 30, at.y + kMessageY - 7, 600, 14); };
  // T1's operand typed and saved (picture `picture`): the ink of the
  // message line then.
  auto typeT1AndSave = [&](const std::string& operand, const std::string& picture) {
    TypeContactOperand(screen, at, kT1Contact, kEmpty, operand);
    screen.KeyWith(XK_Control_L, XK_s);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    return messageInk();
  };
  const int noMessage = messageInk();
  EXPECT_GT(typeT1AndSave("EW0", "day2_saved_with_error"), noMessage + 100)
      << "no message after the save with the error";
  // Notches of the wheel (button 4 up, 5 down) over the chart.
  auto wheel = [&](unsigned button, int notches) {
    for (int i = 0; i < notches; ++i) {
      screen.Click(at.x + kEmpty.first, at.y + kEmpty.second, button);
      Settle();
    }
  };
  wheel(5, 3);
  EXPECT_TRUE(screen.Save(Artifact("day2_scrolled_away")));
  screen.Click(at.x + kMessageX, at.y + kMessageY, 1, 2);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_jumped")));
  // (The chart scrolls no further than its end: T1 stays in the view.)
  EXPECT_GT(differing("day2_scrolled_away", "day2_jumped"), 200) << "the message's object is not selected";
  // Mended: the original operand typed again and saved.
  wheel(4, 5);
  EXPECT_LT(typeT1AndSave("E0.0", "day2_mended"), noMessage + 50) << "the message stayed after the mended save";
  {
    const std::string mended = Source("FB1", "day2_mended");
    EXPECT_NE(std::string::npos, mended.find("CONDITION :=  E0.0")) << mended;
    EXPECT_EQ(std::string::npos, mended.find("EW0")) << mended;
  }

  // `steps` undone by the key: how much of the chart differs from the
  // mended one's (picture `picture`).
  auto undoneToMended = [&](int steps, const char* picture) {
    for (int i = 0; i < steps; ++i) {
      screen.KeyWith(XK_Control_L, XK_z);
      Settle();
    }
    EXPECT_TRUE(screen.Save(Artifact(picture)));
    return differing("day2_mended", picture);
  };
  // A contact inserted behind T3's (Einfügen, Bedingung, Schließer) and its
  // operand typed: T3 switches on both inputs. Both undone by the key (the
  // wider condition moves the chart, whose places the day uses further).
  screen.Click(at.x + kT3Contact.first, at.y + kT3Contact.second);
  Settle();
  Menu(screen, XK_e, XK_g);
  screen.Key(XK_s);  // Schließer
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_contact_inserted")));
  screen.Type("E0.4");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_contact_typed")));
  screen.Click(at.x + kEmpty.first, at.y + kEmpty.second);
  Settle();
  {
    const std::string contact = Source("FB1", "day2_contact");
    const size_t t3 = contact.find("TRANSITION Hot");
    const std::string condition =
        t3 == std::string::npos ? std::string() : contact.substr(t3, contact.find("END_TRANSITION", t3) - t3);
    EXPECT_NE(std::string::npos, condition.find("E0.2")) << contact;
    EXPECT_NE(std::string::npos, condition.find("E0.4")) << "the contact's operand is not in T3's condition: "
                                                          << contact;
  }
  EXPECT_EQ(0, undoneToMended(2, "day2_contact_undone")) << "the contact is not undone";

  // An alternative branch opened below S3 (Einfügen, Alternativverzweigung
  // öffnen): a transition more, leaving S3; undone by the key.
  screen.Click(at.x + kStepX, at.y + kS3NameY);
  Settle();
  Menu(screen, XK_e, XK_a);
  EXPECT_TRUE(screen.Save(Artifact("day2_branch")));
  {
    const std::string branched = Source("FB1", "day2_branch");
    EXPECT_EQ(5, Count(branched, "END_TRANSITION")) << branched;
    EXPECT_EQ(2, Count(branched, "FROM HeatTheWaterNow")) << branched;
  }
  EXPECT_EQ(0, undoneToMended(1, "day2_branch_undone")) << "the branch is not undone";

  // S2 selected by a click and shown in the step detail view by F7; F5
  // goes back to the chain view.
  screen.Click(at.x + kStepX, at.y + kS2Y);
  Settle();
  screen.Key(XK_F7);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_detail")));
  screen.Key(XK_F5);
  Settle();
  EXPECT_GT(differing("day2_zoom_100", "day2_detail"), 1000) << "F7 showed no step detail";

  // T1's condition switched to FBD through the insert menu's condition
  // submenu, and back to LAD.
  Menu(screen, XK_e, XK_g, "day2_condition_menu");  // Einfügen, Bedingung
  screen.Key(XK_u);  // FUP
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_fbd")));
  Menu(screen, XK_e, XK_g);
  screen.Key(XK_k);  // KOP
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_lad")));
  EXPECT_GT(differing("day2_zoom_100", "day2_fbd"), 100) << "the conditions are not shown in FBD";

  // S1 selected by a click, T1 by the arrow key; a step pair inserted
  // behind T1 through the insert menu.
  screen.Click(at.x + kStepX, at.y + kS1Y);
  Settle();
  screen.Key(XK_Down);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_selected")));
  Menu(screen, XK_e, XK_s, "day2_insert_menu");  // Einfügen, Schritt und Transition
  EXPECT_TRUE(screen.Save(Artifact("day2_inserted")));

  // Undone through the undo list of the standard toolbar (the arrow beside
  // the button drops it down; its first entry is the insertion), redone by
  // the key.
  // The list of a toolbar button (image `image` of the strip) dropped
  // down and its first entry chosen (pictures `<picture>_list` and
  // `picture`).
  auto firstOfList = [&](int image, const std::string& picture) {
    const auto button = LocateToolbarButton(screen, "toolbar187.png", image);
    if (!button) return false;
    screen.Click(button->first + 17, button->second);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact(picture + "_list")));
    screen.Click(button->first + 40, button->second + 13 + 11);
    Settle();
    return screen.Save(Artifact(picture));
  };
  ASSERT_TRUE(firstOfList(4, "day2_undone")) << "no undo button";
  EXPECT_GT(differing("day2_inserted", "day2_undone"), 500) << "the undo list's entry undid nothing";
  screen.KeyWith(XK_Control_L, XK_y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_redone")));
  EXPECT_EQ(0, differing("day2_inserted", "day2_redone")) << "the redo is not the insertion";
  // Undone by the key, redone through the redo list beside the undo list.
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_undone_by_key")));
  EXPECT_EQ(0, differing("day2_undone", "day2_undone_by_key")) << "Ctrl+Z did not undo the insertion";
  ASSERT_TRUE(firstOfList(5, "day2_redone_by_list")) << "no redo button";
  EXPECT_EQ(0, differing("day2_inserted", "day2_redone_by_list")) << "the redo list's entry redid nothing";

  // Find and replace: T2's name "Full" found and replaced by "Voll"; then
  // every "A0." replaced by "A2." at once, which the editor tells, and one
  // Ctrl+Z takes the replace-all back while the single replacement stays.
  screen.KeyWith(XK_Control_L, XK_f);
  const Window find = WaitForWindow(screen, "Suchen und Ersetzen");
  ASSERT_NE(0u, find) << "Ctrl+F opened no find dialog";
  ASSERT_TRUE(Framed(screen, dpy, find));
  Settle();
  EXPECT_TRUE(FindAndReplace(screen, find, "Full", "Voll", "day2_")) << "the search said nothing";
  EXPECT_TRUE(ReplaceAll(screen, find, "A0.", "A2.", "day2_")) << "replace all said nothing";
  EXPECT_TRUE(screen.Save(Artifact("day2_replaced_all")));
  screen.Focus(find);
  Settle();
  screen.Key(XK_Escape);
  EXPECT_TRUE(WaitUntilGone(screen, "Suchen und Ersetzen"));
  const std::string replaced = Source("FB1", "day2_replaced");
  EXPECT_EQ(1, Count(replaced, "TRANSITION Voll")) << replaced;
  EXPECT_EQ(0, Count(replaced, "A0.")) << replaced;
  EXPECT_EQ(3, Count(replaced, "A2.")) << replaced;
  EXPECT_NE(std::string::npos, app_main_fixture::ReadFile(editor.err).find("3 Stellen wurden ersetzt."));
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_replace_all_undone")));
  const std::string replaceUndone = Source("FB1", "day2_replace_undone");
  EXPECT_EQ(3, Count(replaceUndone, "A0.")) << replaceUndone;
  EXPECT_EQ(0, Count(replaceUndone, "A2.")) << replaceUndone;
  EXPECT_EQ(1, Count(replaceUndone, "TRANSITION Voll")) << "the single replacement went with the undo";

  // Saved; the stored source holds the new step.
  screen.KeyWith(XK_Control_L, XK_s);
  Settle();
  EXPECT_EQ(0u, screen.FindTopLevelNamed(kBoxTitle)) << "saving asked or told something";
  const std::string saved = Source("FB1", "day2_saved");
  EXPECT_EQ(5, Count(saved, "END_STEP")) << saved;

  // The settings sheet (Datei, Einstellungen): step skipping switched on
  // on its compile page (the third), OK; saved again, the stored source
  // holds the setting.
  Menu(screen, XK_d, XK_e);
  const Window sheet = WaitForWindow(screen, "Einstellungen");
  ASSERT_NE(0u, sheet) << "no settings sheet";
  ASSERT_TRUE(Framed(screen, dpy, sheet));
  Settle();
  screen.KeyWith(XK_Control_L, XK_Page_Down);
  screen.KeyWith(XK_Control_L, XK_Page_Down);
  Settle();
  {
    const XWindowAttributes sh = screen.Attributes(sheet);
    screen.Click(sh.x + kStepSkippingX, sh.y + kStepSkippingY);
  }
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_settings")));
  screen.Key(XK_Return);
  EXPECT_TRUE(WaitUntilGone(screen, "Einstellungen"));
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Control_L, XK_s);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_settings_saved")));
  {
    const std::string settled = Source("FB1", "day2_settings", true);
    EXPECT_NE(std::string::npos, settled.find("SSkipOn: T")) << settled;
    EXPECT_EQ(5, Count(settled, "END_STEP")) << settled;
  }

  // The print preview of the chain view (Datei, Seitenansicht, OK), then
  // the view printed into a file (Datei, Drucken).
  FileMenuItem(screen, at, 8);
  const Window previewDialog = WaitForWindow(screen, "Seitenansicht");
  ASSERT_NE(0u, previewDialog) << "no print dialog for the preview";
  ASSERT_TRUE(Framed(screen, dpy, previewDialog));
  Settle();
  ClickPrintDialog(screen, previewDialog, 190, 117);  // OK: the current view
  const Window preview = WaitForWindow(screen, "FB1,DB1 - ");
  ASSERT_NE(0u, preview) << "no preview: " << app_main_fixture::ReadFile(editor.err);
  ASSERT_TRUE(Framed(screen, dpy, preview));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_preview")));
  {
    const XWindowAttributes p = screen.Attributes(preview);
    EXPECT_GT(screen.DarkPixels(p.x + p.width / 2 - 160, p.y + 120, 320, p.height - 260), 2000)
        << "the preview's page is empty";
  }
  screen.Focus(preview);
  screen.Key(XK_Escape);
  ASSERT_TRUE(WaitUntilGone(screen, "FB1,DB1 - "));
  screen.Focus(main);
  Settle();
  FileMenuItem(screen, at, 7);
  const Window print = WaitForWindow(screen, "Drucken");
  ASSERT_NE(0u, print) << "no print dialog";
  ASSERT_TRUE(Framed(screen, dpy, print));
  Settle();
  ClickPrintDialog(screen, print, 12, 31);  // into a file
  EXPECT_TRUE(screen.Save(Artifact("day2_print")));
  ClickPrintDialog(screen, print, 190, 117);  // OK
  EXPECT_TRUE(WaitUntilGone(screen, "Drucken"));
  Settle();
  {
    std::filesystem::path pdf;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      if (entry.path().extension() == ".pdf") pdf = entry.path();
    ASSERT_FALSE(pdf.empty()) << "nothing printed into " << dir_;
    EXPECT_GE(pdftest::PdfPages(pdf.string()), 1);
    std::error_code ec;
    std::filesystem::copy_file(pdf, std::string(frames_test::ArtifactsDir()) + "/editor_day2_printed.pdf",
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  screen.Focus(main);
  Settle();

  // Downloaded through the target system menu's download dialog.
  Menu(screen, XK_z, XK_l);  // Zielsystem, In die Steuerung laden
  const Window download = WaitForWindow(screen, "In die Steuerung laden");
  ASSERT_NE(0u, download) << app_main_fixture::ReadFile(editor.err);
  ASSERT_TRUE(Framed(screen, dpy, download));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_download")));
  const XWindowAttributes d = screen.Attributes(download);
  screen.Click(d.x + 257, d.y + 252);  // OK
  EXPECT_TRUE(WaitUntilGone(screen, "In die Steuerung laden"));
  Settle();
  // The download's reload runs beside the window; the status button is
  // enabled again once it has ended.
  cairo_surface_t* icon = ToolbarImage("toolbar187.png", 12);
  auto statusButton = screen.Locate(icon);
  for (int i = 0; i < 500 && !statusButton; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Settle();
    statusButton = screen.Locate(icon);
  }
  cairo_surface_destroy(icon);
  ASSERT_TRUE(statusButton) << "the status button is not shown";
  // The data block's layout as the new program has it.
  ASSERT_NO_FATAL_FAILURE(ReadLayout());
  const Result status = Ovrin({"plc", "status"}, "plc_status");
  EXPECT_NE(std::string::npos, status.out.find("RUN")) << status.out << status.err;

  // The status display: the initial step is active.
  screen.Click(statusButton->first + 8, statusButton->second + 7);
  EXPECT_GE(ActiveRow(screen, at), 0) << "the status display shows no active step";
  // One notch of the wheel brings the next step into the view.
  screen.Click(at.x + 800, at.y + 400, 5);
  Settle();
  const int first = ActiveRow(screen, at);
  EXPECT_TRUE(screen.Save(Artifact("day2_status")));
  EXPECT_GE(first, 0) << "the status display shows no active step";

  // The plant's start button: the chain moves on, to the inserted step and,
  // as its transition is empty, further down the chain.
  EXPECT_EQ(0, Ovrin({"plc", "set", "E0.0=1"}).code);
  const int second = ActiveRow(screen, at, first, 40);
  EXPECT_TRUE(screen.Save(Artifact("day2_step_moved")));
  EXPECT_GT(second, first + 40) << "the active step did not move down";
  EXPECT_EQ(0, Ovrin({"plc", "set", "E0.0=0"}).code);

  // The sequencer control dialog of the view menu: manual mode.
  EXPECT_EQ(1, Row(kRowAuto));
  screen.Focus(main);
  Settle();
  screen.KeyWith(XK_Alt_L, XK_a);
  EXPECT_TRUE(screen.WaitForPopup()) << "the view menu did not open";
  EXPECT_TRUE(screen.Save(Artifact("day2_view_menu")));
  screen.Key(XK_s);  // Ablaufkette steuern
  Window control = 0;
  ShowsSoon(screen, [&] { return (control = FindNamed(dpy, DefaultRootWindow(dpy), ": FB1,DB1", 0)) != 0; });
  // What the display shows instead: the screen and the names of the shown windows.
  std::string names;
  if (control == 0) {
    EXPECT_TRUE(screen.Save(Artifact("day2_no_sequencer_control")));
    std::function<void(Window, int)> walk = [&](Window w, int depth) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XFetchName(dpy, w, &name) && name) {
        if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable)
          names += std::string("\n  ") + name;
        XFree(name);
      }
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (depth < 2 && XQueryTree(dpy, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) walk(children[i], depth + 1);
        if (children) XFree(children);
      }
    };
    walk(DefaultRootWindow(dpy), 0);
  }
  ASSERT_NE(0u, control) << "shown windows:" << names << "\n" << app_main_fixture::ReadFile(editor.err);
  ASSERT_TRUE(Framed(screen, dpy, control));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_sequencer")));
  // Dialog units to pixels: the standard size ends at the frame mark (155
  // by 133 units) where the display shrinks the window, else it keeps the
  // whole dialog (286 by 150 units).
  auto click = [&](double ux, double uy) {
    const XWindowAttributes c = screen.Attributes(control);
    const bool shrunk = c.width < c.height * 3 / 2;
    const double sx = c.width / (shrunk ? 155.0 : 286.0), sy = c.height / (shrunk ? 133.0 : 150.0);
    return screen.Click(c.x + static_cast<int>(ux * sx), c.y + static_cast<int>(uy * sy));
  };
  // Its help button (beside "Schließen"): the dialog's topic.
  click(78, 119);
  {
    const Window help = WaitForWindow(screen, "Z9-Takro Hilfe - Ablaufkette steuern");
    ASSERT_NE(0u, help) << "no help on the sequencer control dialog";
    EXPECT_TRUE(Framed(screen, dpy, help));
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("day2_sequencer_help")));
    screen.Close(help);
    EXPECT_TRUE(WaitUntilGone(screen, "Z9-Takro Hilfe - Ablaufkette steuern"));
    Settle();
  }
  // The activity bar moves on with each answer of the controller.
  auto nextAnswer = [&] {
    const XWindowAttributes c = screen.Attributes(control);
    const int green = screen.CountColour(0x00FF00, c.x, c.y, c.width, c.height);
    return ShowsSoon(screen, [&] { return screen.CountColour(0x00FF00, c.x, c.y, c.width, c.height) != green; });
  };
  click(18, 25);  // MAN
  EXPECT_TRUE(Until([&] { return Row(kRowMan) == 1; })) << "the sequencer is not in manual mode";
  // An answer may have been under way before the mode was written: the one
  // after it shows it.
  EXPECT_TRUE(nextAnswer() && nextAnswer()) << "no answer after MAN";
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_manual")));
  // Closed by its button (at the left of its bottom row): the changed mode
  // is told in a box under the title of the host's last command.
  {
    const XWindowAttributes c = screen.Attributes(control);
    screen.Click(c.x + c.width / 10, c.y + c.height * 79 / 100);
  }
  std::string told;
  ShowsSoon(screen, [&] {
    for (const char* title : {"Bausteine", "\xC3\x96" "ffnen", kBoxTitle})
      if (screen.FindTopLevelNamed(title) != 0) told = title;
    return !told.empty();
  });
  EXPECT_FALSE(told.empty()) << "the changed mode is not told";
  if (!told.empty()) {
    EXPECT_EQ(1, AnswerBoxes(screen, told, "day2_told"));
  }
  Settle();

  // The status display switched off; the last edit undone: closing the
  // block (Datei, Alle Bausteine schließen) asks whether to save it;
  // "Nein" keeps the stored block as it was saved.
  screen.Focus(main);
  Settle();
  screen.Click(statusButton->first + 8, statusButton->second + 7);
  Settle();
  screen.KeyWith(XK_Control_L, XK_z);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_changed")));
  CloseAllBlocks(screen, main);
  std::string question;
  const Window asked = WaitForCloseQuestion(screen, question);
  EXPECT_TRUE(screen.Save(Artifact("day2_close_question")));
  ASSERT_NE(0u, asked) << "closing a changed block asks nothing";
  EXPECT_TRUE(ClickBoxButton(screen, question, 0, 3));  // Nein
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_closed")));
  {
    const std::string kept = Source("FB1", "day2_kept");
    EXPECT_EQ(saved, kept) << "the block changed after \"Nein\"";
  }

  // File > New: a source "Morning" named in the host's browser.
  screen.Focus(main);
  Settle();
  Menu(screen, XK_d, XK_n, "day2_file_menu");  // Datei, Neu
  const Window browser = WaitForWindow(screen, "Neu");
  ASSERT_NE(0u, browser) << "File > New shows no browser";
  ASSERT_TRUE(Framed(screen, dpy, browser));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_new_browser")));
  {
    // The folder of the sources chosen from the folder box (the next one
    // after the blocks'), the name typed, OK.
    const XWindowAttributes b = screen.Attributes(browser);
    screen.Click(b.x + kFolderBoxX, b.y + kFolderBoxY);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("day2_new_folders")));
    screen.Key(XK_Down);
    screen.Key(XK_Return);
    Settle();
    screen.Click(b.x + kFolderBoxX, b.y + kNameY);
    Settle();
    screen.KeyWith(XK_Control_L, XK_a);
    screen.Type("Morning");
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("day2_new_named")));
    screen.Click(b.x + kBrowserOkX, b.y + kBrowserOkY);
  }
  EXPECT_TRUE(WaitUntilGone(screen, "Neu"));
  // The new source asks for the number of its block: 8.
  const Window number = WaitForWindow(screen, "Bausteinnummer");
  ASSERT_NE(0u, number) << "the new source asks for no block number";
  ASSERT_TRUE(Framed(screen, dpy, number));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_new_number")));
  screen.KeyWith(XK_Control_L, XK_a);
  screen.Type("8");
  screen.Key(XK_Return);
  EXPECT_TRUE(WaitUntilGone(screen, "Bausteinnummer"));
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_new_source")));
  {
    const Result sources = Ovrin({"list", "source"}, "day2_sources");
    EXPECT_NE(std::string::npos, sources.out.find("Morning")) << sources.out << sources.err;
  }
  // Its window's tab names the new block.
  EXPECT_GT(screen.DarkPixels(at.x + 40, at.y + 71, 400, 14), 100) << "the new source shows no window";

  // Help on the new button in the context-help mode: its topic.
  screen.Focus(main);
  Settle();
  const auto newButton = LocateToolbarButton(screen, "toolbar187.png", 0);
  ASSERT_TRUE(newButton) << "no button for a new block";
  screen.KeyWith(XK_Shift_L, XK_F1);
  Settle();
  screen.Click(newButton->first, newButton->second);
  const Window help = WaitForWindow(screen, "Z9-Takro Hilfe - Neu");
  if (help != 0) {
    EXPECT_TRUE(Framed(screen, dpy, help));
  }
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("day2_help")));
  ASSERT_NE(0u, help) << "no help on the button";
  const XWindowAttributes h = screen.Attributes(help);
  EXPECT_GT(screen.DarkPixels(h.x + 16, h.y + 70, h.width - 32, h.height - 80), 400) << "the topic says nothing";
  screen.Close(help);
  Settle();

  CloseAnsweringBoxes(screen, main, editor, {kBoxTitle, "Bausteine"}, XK_n);
  const std::string log = app_main_fixture::ReadFile(editor.err);
  EXPECT_EQ(std::string::npos, log.find("not built")) << log;
}

}  // namespace frames_test
