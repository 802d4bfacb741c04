// What the frames decide without a window: activation cycling, caption and
// host texts, the zoom box's entries, the stored toolbar record, the status
// panes' help, the view kinds of chart positions and the palette's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "views/frames/activate_svr.h"
#include "views/frames/bar_info.h"
#include "views/frames/bar_kinds.h"
#include "views/frames/caption_painter.h"
#include "views/frames/frame_texts.h"
#include "views/frames/tq_toolbar_frame.h"
#include "views/frames/view_kinds.h"
#include "views/frames/zoom_box.h"

namespace frames_logic_test {

// The list holds frame, toolbar and bar in that order. With the toolbar hidden, next from frame
// reaches bar, previous from bar reaches frame, and next from bar wraps to frame. Previous from
// frame then wraps to bar, which gives the four recorded names.
TEST(ActivateSvrTest, TheWalkSkipsClientsThatCannotBeActivatedAndWraps) {
  std::vector<std::string> activated;
  bool toolbarVisible = false;
  // A client without a predicate counts as ready for activation: the walk reaches the frame twice
  // although it was given nullptr.
  CActivateClt frame(nullptr, [&] { activated.push_back("frame"); });
  // The predicate reads the flag by reference, so switching toolbarVisible later changes the
  // answer without registering the client again.
  CActivateClt toolbar([&] { return toolbarVisible; }, [&] { activated.push_back("toolbar"); });
  CActivateClt bar([] { return true; }, [&] { activated.push_back("bar"); });
  CActivateSvr list;
  list.AddClient(&frame);
  list.AddClient(&toolbar);
  // A null client is dropped on entry, so the count stays at three and the walks never meet an
  // empty place.
  list.AddClient(nullptr);
  list.AddClient(&bar);
  EXPECT_EQ(3u, list.Count());
  EXPECT_TRUE(list.ActivateNext(&frame));  // the hidden toolbar is passed over
  EXPECT_TRUE(list.ActivatePrev(&bar));
  EXPECT_TRUE(list.ActivateNext(&bar));  // wraps to the start
  toolbarVisible = true;
  EXPECT_TRUE(list.ActivatePrev(&frame));  // wraps to the end
  EXPECT_EQ((std::vector<std::string>{"bar", "frame", "frame", "bar"}), activated);

  // The walk needs its starting client in the list. From one that was never added it returns false
  // and runs no callback.
  CActivateClt stranger(nullptr, [&] { activated.push_back("stranger"); });
  EXPECT_FALSE(list.ActivateNext(&stranger));
  list.RemoveClient(&toolbar);
  list.RemoveClient(&bar);
  EXPECT_FALSE(list.ActivateNext(&frame));  // one client: nothing happens
  // Still the four entries from before: neither the stranger's call nor the single-client call
  // activated anything.
  EXPECT_EQ(4u, activated.size());
}

// Without parts the fixed default text is used and the number is ignored: 5 still ends in 2. With
// parts, only a number above zero is appended, so 2 adds ";2" while 0 and -1 add nothing. An empty
// middle part becomes "View", and the last argument puts "@" in front.
TEST(FrameTextsTest, CaptionTextsOfTheMainFrameAndBlockWindows) {
  EXPECT_EQ("Doc;View;Path;2", MakeCaptionText(std::nullopt, 5, false));
  EXPECT_EQ("@Doc;View;Path;2", MakeCaptionText(std::nullopt, 0, true));
  const CCaptionParts parts{"FB5", "Einzelkette", "Plant"};
  EXPECT_EQ("FB5;Einzelkette;Plant", MakeCaptionText(parts, 0, false));
  EXPECT_EQ("FB5;Einzelkette;Plant;2", MakeCaptionText(parts, 2, false));
  EXPECT_EQ("@FB5;View;Plant", MakeCaptionText(CCaptionParts{"FB5", "", "Plant"}, -1, true));
}

TEST(FrameTextsTest, AHostTextIsReadWithinItsBoundOnly) {
  EXPECT_EQ("Übersetze FB5", ReadHostText("Übersetze FB5"));
  EXPECT_EQ("", ReadHostText(nullptr));
  std::vector<char> unterminated(300, 'x');
  EXPECT_EQ("???", ReadHostText(unterminated.data()));
  unterminated[199] = '\0';
  EXPECT_EQ(std::string(199, 'x'), ReadHostText(unterminated.data()));
}

TEST(FrameTextsTest, ACaptionRequestFillsTheCallersBufferAndNeverMore) {
  // The buffer of five is followed by guard bytes that must stay as they are.
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // The result is the length of the full text, not of what was copied: 15 is returned although
  // only "Doc;" and its terminator fit into five bytes. A caller can tell a cut text by comparing
  // the two.
  EXPECT_EQ(15, CopyCaptionText("Doc;View;Path;2", buffer, 5));
  EXPECT_STREQ("Doc;", buffer);
  // Index 4 holds the terminator, so index 5 is the first byte beyond the stated size and must
  // keep its guard value.
  EXPECT_EQ('#', buffer[5]);
  EXPECT_EQ(15, CopyCaptionText("Doc;View;Path;2", buffer, sizeof buffer));
  EXPECT_STREQ("Doc;View;Path;2", buffer);
  // A null buffer gets no copy, but the length is still reported, so the text can be measured
  // first.
  EXPECT_EQ(3, CopyCaptionText("abc", nullptr, 10));
  std::vector<char> large(1000, '#');
  // Room for 1000 bytes does not lift the limit: the copy stops at kHostTextBound - 1 characters
  // plus a terminator, while the return value still names all 500. This keeps the copy within what
  // a bounded reader accepts.
  EXPECT_EQ(500, CopyCaptionText(std::string(500, 'y'), large.data(), large.size()));
  EXPECT_EQ(kHostTextBound - 1, std::strlen(large.data()));
}

// The first ten entries are percentages, with those below 100 padded by a space to equal width;
// the last four are the special choices. Typed text may have spaces around the number and the
// percent sign, but the digits must come first: "  75 % " gives 75, "  %5" gives kNone with 0.
TEST(ZoomBoxTest, EntriesAndHowChosenAndTypedTextsAreRead) {
  const std::vector<std::string> entries = ZoomEntries();
  ASSERT_EQ(14u, entries.size());
  EXPECT_EQ("200%", entries[0]);
  EXPECT_EQ(" 60%", entries[7]);
  EXPECT_EQ(" 20%", entries[9]);
  EXPECT_EQ(ZoomChoice::kFitAll, ReadZoomSelection(entries[10]).kind);
  EXPECT_EQ(ZoomChoice::kFitWidth, ReadZoomSelection(entries[11]).kind);
  EXPECT_EQ(ZoomChoice::kPrevious, ReadZoomSelection(entries[12]).kind);
  EXPECT_EQ(ZoomChoice::kAutoFit, ReadZoomSelection(entries[13]).kind);
  struct Case {
    const char* text;
    ZoomChoice::Kind kind;
    int percent;
  } cases[] = {{" 60%", ZoomChoice::kPercent, 60}, {"  75 % ", ZoomChoice::kPercent, 75},
               {"120", ZoomChoice::kPercent, 120}, {"abc", ZoomChoice::kNone, 0},
               {"", ZoomChoice::kNone, 0},         {"  %5", ZoomChoice::kNone, 0}};
  for (const Case& c : cases) {
    const ZoomChoice z = ReadZoomEdit(c.text);
    EXPECT_EQ(c.kind, z.kind) << c.text;
    EXPECT_EQ(c.percent, z.percent) << c.text;
  }
}

// This check is stricter than ReadZoomEdit: a space between number and percent sign is refused
// here, though the zoom box reads it. Leading spaces are allowed for numbers and for special
// entries alike.
TEST(ZoomBoxTest, TheZoomDialogAcceptsNumbersAndTheSpecialEntriesOnly) {
  for (const char* ok : {"80", "  80%", "200%", "5"}) EXPECT_TRUE(IsValidZoomDialogText(ok)) << ok;
  for (const char* bad : {"80 %", "8a0", "", "%", "  ", "80%%"})
    EXPECT_FALSE(IsValidZoomDialogText(bad)) << bad;
  EXPECT_TRUE(IsValidZoomDialogText("  " + ZoomEntryText(IDS_ZOOM_AUTO_FIT)));
}

TEST(BarKindsTest, TheFiveButtonSets) {
  const std::size_t counts[] = {23, 16, 20, 5, 5};
  for (int kind = 0; kind < 5; ++kind) {
    // Stops the test before the pointer is used; a kind outside 0 to 4 has no set and gives
    // nullptr.
    ASSERT_NE(nullptr, ToolBarKind(kind));
    EXPECT_EQ(counts[kind], ToolBarKind(kind)->buttons.size()) << kind;
  }
  EXPECT_EQ(nullptr, ToolBarKind(5));
  EXPECT_EQ(32777u, ToolBarKind(1)->buttons[0]);
  EXPECT_STREQ("ToolBarCondition", ToolBarKind(4)->registryName);
}

// The standard toolbar's images, one per button in the order of its
// buttons: the picture the image generator draws for each one is the one
// of the button's command (the strip is made by that generator).
TEST(BarKindsTest, EachStandardButtonHasThePictureOfItsCommand) {
  // Pairs a command id with the picture name used in the generator script. A new standard button
  // needs an entry here as well as in the script.
  const std::pair<unsigned, const char*> kPictures[] = {
      {57600, "new"},      {57601, "open_"},    {57603, "save"},    {32868, "print_"},
      {57643, "undo"},     {57644, "redo"},     {57635, "cut"},     {57634, "copy"},
      {57637, "paste"},    {57636, "find"},     {32771, "compile_"}, {32800, "download"},
      {32807, "status"},   {32781, "previous_message"}, {32780, "next_message"}, {57669, "context_help"}};
  // If the script cannot be opened, the text stays empty and the search for the strip below fails
  // the test.
  std::ifstream script(TK_TOOLBAR_SCRIPT);
  const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  const std::size_t from = text.find("187: [");
  ASSERT_NE(std::string::npos, from) << "the generator draws no strip 187";
  std::vector<std::string> drawn;
  std::string name;
  // The search text "187: [" is six characters long, so the scan starts just behind the bracket
  // and ends at the first closing one. Runs of letters, digits and underscores are taken as names,
  // and any other character ends a name. A word in a script comment within the list would
  // therefore count as a picture too.
  for (std::size_t at = from + 6; at < text.size() && text[at] != ']'; ++at) {
    const char c = text[at];
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      name += c;
    } else if (!name.empty()) {
      drawn.push_back(name);
      name.clear();
    }
  }
  // The last name may stand directly before the closing bracket, where no separating character has
  // stored it yet.
  if (!name.empty()) drawn.push_back(name);
  std::vector<std::string> expected;
  for (unsigned id : ToolBarKind(0)->buttons) {
    // Id 0 is a separator in the button list and has no picture in the strip.
    if (id == 0) continue;
    const auto* picture = std::find_if(std::begin(kPictures), std::end(kPictures),
                                       [id](const auto& p) { return p.first == id; });
    ASSERT_NE(std::end(kPictures), picture) << "no picture named for " << id;
    expected.emplace_back(picture->second);
  }
  // Comparing whole lists checks order and count as well as names, since a single missing or extra
  // picture shifts the images of the buttons after it.
  EXPECT_EQ(expected, drawn);
}

// The 28 bytes are visible, style, four rectangle sides and dock bar id, seven values of four
// bytes. The rectangle thus starts at offset 8, where the low byte of its left side -4 is 0xFC.
TEST(BarKindsTest, AToolbarRecordIsTwentyEightBytesAndOnlyThoseRead) {
  CToolBarRecord r;
  r.visible = FALSE;
  r.style = CBRS_ALIGN_LEFT | 0x0834;
  r.rect = CRect(-4, 20, 300, 48);
  r.dockBarId = 59420;
  const auto bytes = r.ToBytes();
  EXPECT_EQ(28u, bytes.size());
  EXPECT_EQ(0xFC, bytes[8]);  // -4, little-endian
  const std::optional<CToolBarRecord> back = CToolBarRecord::FromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(r, *back);
  // One byte short, or no data at all, gives an empty optional rather than a partly filled record.
  EXPECT_FALSE(CToolBarRecord::FromBytes(bytes.data(), 27));
  EXPECT_FALSE(CToolBarRecord::FromBytes(nullptr, 28));
  // Where two alignment bits are set, top wins over left and bottom over right. A style without an
  // alignment bit, such as 0x0834, names no dock bar and gives 0.
  EXPECT_EQ(59419u, DockBarOfStyle(CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT));
  EXPECT_EQ(59422u, DockBarOfStyle(CBRS_ALIGN_BOTTOM | CBRS_ALIGN_RIGHT));
  EXPECT_EQ(59421u, DockBarOfStyle(CBRS_ALIGN_RIGHT));
  EXPECT_EQ(0u, DockBarOfStyle(0x0834));
}

TEST(BarKindsTest, StatusPanesAndTheirHelp) {
  EXPECT_EQ(10u, StatusIndicators().size());
  // The context is 0x10000 plus the pane's id: 50035 is 0xC373, hence 0x1C373. Pane 0 and indexes
  // outside the ten panes get the shared context 0x500E0.
  EXPECT_EQ(0x1C373u, StatusPaneHelpContext(7));  // 50035, insert mode
  EXPECT_EQ(0x500E0u, StatusPaneHelpContext(0));
  EXPECT_EQ(0x500E0u, StatusPaneHelpContext(-1));
  EXPECT_EQ(0x500E0u, StatusPaneHelpContext(10));
}

TEST(BarKindsTest, MenuHelpContextsAndTheContextsTheHelpFileShows) {
  EXPECT_EQ(0x10000u + 57643, MenuCommandHelpContext(57643));
  // Several recent-file commands share the help of 57616, so their ids are folded into that one
  // before 0x10000 is added.
  for (UINT recent : {57617u, 57618u, 57619u}) EXPECT_EQ(0x10000u + 57616, MenuCommandHelpContext(recent));
  EXPECT_EQ(0x10000u + 57654, MenuCommandHelpContext(61215));
  // Popups by their first command: the first and last of the table, one not in it.
  EXPECT_EQ(66536u, PopupHelpContext(32871));
  EXPECT_EQ(66536u + 22, PopupHelpContext(57648));
  // An unlisted popup gives 0, so a caller can tell it from the listed ones, whose contexts start
  // at 66536.
  EXPECT_EQ(0u, PopupHelpContext(57601));
  // Second step of the lookup: a context computed from an id is exchanged for the one the help
  // file shows. Pane 7's 0x1C373 becomes 0x500E0, for instance, while the last two pairs come back
  // unchanged.
  const std::pair<DWORD, DWORD> mapped[] = {{0x18009, 0x1802D}, {0x18076, 0x1E109}, {0x27008, 0x20602},
                                            {0x1C373, 0x500E0}, {0x1C391, 0x500E0}, {0x1E003, 0x500E0},
                                            {0x1E0AB, 0x1E0AB}, {66540, 66540}};
  for (const auto& [asked, shown] : mapped) EXPECT_EQ(shown, HelpFileContext(asked)) << std::hex << asked;
}

TEST(FrameTextsTest, TheDocumentsPanesFollowItsState) {
  struct Case {
    CDocPaneFacts facts;
    unsigned pane;
    std::optional<CPaneTexts> texts;
  };
  // Facts that build on others are copied from them, so sourceCompile and automation both carry
  // changed and compileChanges. This shows which fact wins: a source falls back to the plain
  // "changed" texts, an automation instance gets no texts.
  CDocPaneFacts readOnly, overwrite, changed, compile, sourceCompile, automation, protectedFolder;
  readOnly.readOnlyOrOnline = true;
  overwrite.insertMode = false;
  changed.changed = true;
  compile = changed;
  compile.compileChanges = true;
  sourceCompile = compile;
  sourceCompile.source = true;
  automation = compile;
  automation.automationInstance = true;
  protectedFolder.containerProtected = true;
  const Case cases[] = {
      {CDocPaneFacts{}, 50035, CPaneTexts{50029, 50032}},  {overwrite, 50035, CPaneTexts{50030, 50033}},
      {readOnly, 50035, CPaneTexts{50031, 50034}},        {CDocPaneFacts{}, 50040, CPaneTexts{}},
      {changed, 50040, CPaneTexts{50036, 50037}},         {compile, 50040, CPaneTexts{50038, 50039}},
      {sourceCompile, 50040, CPaneTexts{50036, 50037}},   {automation, 50040, std::nullopt},
      {CDocPaneFacts{}, 50046, CPaneTexts{50042, 50045}}, {protectedFolder, 50046, CPaneTexts{50041, 50044}},
      {CDocPaneFacts{}, 50062, std::nullopt},             {CDocPaneFacts{}, 50065, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<CPaneTexts> texts = DocumentPaneTexts(c.pane, c.facts);
    // Empty texts and no texts are different answers: an unchanged document gives 50040 a pair of
    // empty texts, while a pane not handled here gives nullopt. The assertion also guards the
    // access below.
    ASSERT_EQ(c.texts.has_value(), texts.has_value()) << c.pane;
    if (texts) {
      EXPECT_EQ(c.texts->text, texts->text) << c.pane;
      EXPECT_EQ(c.texts->tip, texts->tip) << c.pane;
    }
  }
}

TEST(FrameTextsTest, TheOnlinePanesFollowTheStatusDisplay) {
  // A default object is the offline case. The others set only what they need, and those copied
  // from shown keep its running display and its link.
  CDocPaneFacts offline, shown, debug, failed, online, user, lost, ready;
  shown.statusDisplayOn = true;
  shown.cpuLink = true;
  shown.onlinePath = 1;
  debug = shown;
  debug.statistics = "1job 4/5req 4/4res 1/2var";
  failed = shown;
  failed.errorWord = 0x0101;
  online.onlineBlock = true;
  user.userName = "Meier";
  // The controller's connection lost; attached to its answering mode.
  lost = shown;
  lost.cpuReachable = false;
  ready = shown;
  ready.cpuModeReady = true;
  // Keeps the error word but stops the display, to separate the two conditions for the error
  // colours.
  CDocPaneFacts failedOff = failed;
  failedOff.statusDisplayOn = false;
  const COLORREF face = RGB(236, 236, 236), black = RGB(0, 0, 0);
  struct Case {
    // A reference, not a copy, so the facts above must stay alive and unchanged while the table is
    // in use.
    const CDocPaneFacts& facts;
    unsigned pane;
    bool enabled;
    std::string text;
    unsigned textId, tipId;
    std::optional<std::pair<COLORREF, COLORREF>> colours;
    int mode;
  };
  // Pane 50062 is enabled by an online block alone or by a running display, but an unreachable
  // controller disables it again. Mode is 0 or 1 for that pane and -1 for the rest. Without a user
  // name, 57350 shows a single space rather than an empty text.
  const Case cases[] = {
      {offline, 50058, false, "", 0, 0, std::nullopt, -1},
      {shown, 50058, true, "", 0, 0, std::nullopt, -1},
      {debug, 50058, true, debug.statistics, 0, 0, std::nullopt, -1},
      {debug, 50059, true, debug.statistics, 0, 0, std::nullopt, -1},
      {offline, 50059, false, "", 0, 0, std::nullopt, -1},
      {offline, 50062, false, "", 0, 0, std::nullopt, 0},
      {online, 50062, true, "", 0, 0, std::pair{black, face}, 0},
      {shown, 50062, true, "", 0, 0, std::pair{black, face}, 0},
      {lost, 50062, false, "", 0, 0, std::nullopt, 0},
      {ready, 50062, true, "", 50060, 50061, std::pair{black, face}, 1},
      {offline, 50065, false, "", 0, 0, std::nullopt, -1},
      {shown, 50065, true, "", 0, 50063, std::nullopt, -1},
      {shown, 57347, true, "", 0, 0, std::pair{black, face}, -1},
      {failed, 57347, true, "", 57348, 0, std::pair{RGB(255, 255, 255), RGB(255, 0, 0)}, -1},
      // The error bit counts only while the display runs.
      {failedOff, 57347, true, "", 0, 0, std::pair{black, face}, -1},
      {offline, 57350, true, " ", 0, 0, std::nullopt, -1},
      {user, 57350, true, "Meier", 0, 57349, std::nullopt, -1},
  };
  for (const Case& c : cases) {
    const std::optional<CPaneLook> look = DocumentOnlinePane(c.pane, c.facts);
    ASSERT_TRUE(look) << c.pane;
    EXPECT_EQ(c.enabled, look->enabled) << c.pane;
    EXPECT_EQ(c.text, look->text) << c.pane;
    EXPECT_EQ(c.textId, look->textId) << c.pane;
    EXPECT_EQ(c.tipId, look->tipId) << c.pane;
    EXPECT_EQ(c.colours, look->colours) << c.pane;
    EXPECT_EQ(c.mode, look->mode) << c.pane;
  }
  // These panes belong to DocumentPaneTexts, which in turn gives nothing for 50062 and 50065, so
  // the two functions do not both answer for them.
  for (unsigned other : {50035u, 50040u, 50046u}) EXPECT_FALSE(DocumentOnlinePane(other, shown)) << other;
}

TEST(ViewKindsTest, APositionOpensInAViewThatShowsIt) {
  EXPECT_TRUE(ViewShowsPosition(kViewOverview, 0));
  EXPECT_TRUE(ViewShowsPosition(kViewOverview, 9));
  EXPECT_FALSE(ViewShowsPosition(kViewOverview, 11));
  EXPECT_TRUE(ViewShowsPosition(kViewSingleChain, 11));
  EXPECT_TRUE(ViewShowsPosition(kViewStepDetail, 6));
  EXPECT_FALSE(ViewShowsPosition(kViewStepDetail, 13));
  EXPECT_TRUE(ViewShowsPosition(kViewPermanent, 17));
  EXPECT_FALSE(ViewShowsPosition(kViewBlockText, 1));
  // The chosen kind has to agree with ViewShowsPosition: 11 goes to the single chain because the
  // overview refuses it, and 17 to the permanent view, which accepts it.
  const std::pair<int, int> cases[] = {{11, kViewSingleChain}, {6, kViewStepDetail}, {17, kViewPermanent},
                                       {3, kViewStepDetail},   {1, kViewOverview},   {12, kViewOverview}};
  for (const auto& [position, kind] : cases) EXPECT_EQ(kind, ViewKindForPosition(position)) << position;
}

// A palette opens below its button with the left edges in line, and moves only when it would leave
// the desktop. For the button at 977 it would end at 977 + 120 = 1097, beyond 1000, so it starts
// at 1000 - 120 = 880.
TEST(PaletteTest, APaletteStaysOnTheDesktop) {
  const CRect desktop(0, 0, 1000, 700);
  const CSize size(120, 40);
  EXPECT_EQ(CPoint(100, 30), PalettePosition(CRect(100, 10, 123, 30), size, desktop, 0));
  // Mode 1 lines up the right edges instead: 123 - 120 = 3.
  EXPECT_EQ(CPoint(3, 30), PalettePosition(CRect(100, 10, 123, 30), size, desktop, 1));
  // Near the right edge: right-aligned to the button; near the bottom: above it.
  EXPECT_EQ(CPoint(880, 30), PalettePosition(CRect(977, 10, 1000, 30), size, desktop, 0));
  // Below the button the palette would end at 700 + 40 = 740, beyond 700, so it goes above: 680 -
  // 40 = 640.
  EXPECT_EQ(CPoint(100, 640), PalettePosition(CRect(100, 680, 123, 700), size, desktop, 0));
}

TEST(CaptionPainterTest, WithoutTheLibraryPaintersStayInertAndItIsLookedForBesideTheProgram) {
  const std::string path = OwnFolderLibrary(CCaptionPainter::kLibraryName);
  // Must hold before front() is called, which is undefined on an empty string.
  ASSERT_FALSE(path.empty());
  EXPECT_EQ('/', path.front());
  EXPECT_TRUE(path.ends_with("/captionlib.so")) << path;
  // A name that leads out of the program's folder is refused with an empty path, so the library is
  // not looked for elsewhere.
  EXPECT_EQ("", OwnFolderLibrary("../captionlib.so"));
  CCaptionPainterEx painter;
  // The test relies on no caption library lying beside the test program; with one there, this and
  // the check after Install would not hold.
  EXPECT_FALSE(CCaptionPainter::LibraryUsable());
  painter.Install(7, 7, 7, "Titel", static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
  EXPECT_FALSE(painter.IsInstalled());
  CCaptionPainterEx::PostToAll();  // nothing to post to
  // Uninstall has to tolerate a painter whose Install had no effect.
  painter.Uninstall();
}

// A bar's stored state keeps every field, its tab and its docked bars, in
// the fixed byte form; a cut record reads as nothing.
TEST(BarInfoTest, TheRecordKeepsItsFieldsTabAndDockedBarsAndACutOneReadsAsNothing) {
  TqSECControlBarInfoEx info;
  info.barId = 59425;
  info.floating = 1;
  info.position = CPoint(-20, 300);
  info.mruDockRect = CRect(0, 0, 240, 400);
  // The zero in the middle must survive as an entry of its own, as position in the list is part of
  // what is compared.
  info.dockedBarIds = {59425, 0, 59408};
  info.toolkitSizes3[1] = CPoint(17, 18);
  info.toolkitRect = CRect(1, 2, 3, 4);
  info.selectedTab = 2;
  const std::vector<BYTE> bytes = StoreBarInfo(info);
  // 17 words before the 16-bit count, the three ids, 27 words after them.
  EXPECT_EQ(17u * 4u + 2u + 3u * 4u + 27u * 4u, bytes.size());
  // The tab is the last 32-bit word, stored low byte first, so its value 2 stands four bytes
  // before the end.
  EXPECT_EQ(2u, bytes[bytes.size() - 4]) << "the tab comes last";
  const std::optional<TqSECControlBarInfoEx> back = ReadBarInfo(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(info, *back);

  // The cuts leave nothing at all, an end inside the leading words (50 of their 68 bytes), and a
  // record short of just its last byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{50}, bytes.size() - 1}) {
    EXPECT_FALSE(ReadBarInfo(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut))))
        << cut;
  }
  // A count of docked bars beyond the data: nothing, and nothing changed.
  std::vector<BYTE> large = bytes;
  // The count follows 17 words of four bytes, so it occupies offsets 68 and 69.
  large[68] = 0xFF;
  large[69] = 0xFF;
  EXPECT_FALSE(ReadBarInfo(large));
  TqSECControlBarInfoEx kept = info;
  CMemFile file(large.data(), large.size());
  CArchive ar(&file, CArchive::load);
  // Serialize reports bad data by an exception, where ReadBarInfo returns an empty optional. The
  // object must still equal its old state afterwards, so no field may be replaced before the whole
  // record has been read.
  EXPECT_THROW(kept.Serialize(ar), CArchiveException);
  EXPECT_EQ(info, kept);
}

TEST(FrameTextsTest, ThePrintButtonsTipTakesThePrinterAndEndsAt80Characters) {
  // The tip is the part after the line break, or the whole text when there is none. The printer
  // follows in brackets, which are left out when its name is empty.
  EXPECT_EQ("Drucken mit Standarddrucker (Laser 4)",
            PrintButtonTip("Drucken mit Standarddrucker\nDrucken mit Standarddrucker", "Laser 4"));
  EXPECT_EQ("Drucken", PrintButtonTip("Drucken", ""));
  // Cut at 80 characters, a character never in two.
  const std::string umlauts = PrintButtonTip("x\n" + std::string(76, 'a'), "\xC3\xA4\xC3\xB6\xC3\xBC");
  // The 76 letters, a space and the bracket make 78 characters, leaving room for two umlauts; the
  // third and the closing bracket fall away. Characters are counted, not bytes: the result is 82
  // bytes long in UTF-8.
  EXPECT_EQ(std::string(76, 'a') + " (\xC3\xA4\xC3\xB6", umlauts);
}

}  // namespace frames_logic_test
