// The block properties page: its two columns read from a block and a
// source in a project (line for line, so that labels and values stand side
// by side), the text of host time stamps, and what happens without a
// project.
#include "views/text/bse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/objbase/objbase.h"
#include "host/symtable/symtable.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/frame.h"
#include "platform/ui/window_image.h"
#include "tests/ui/gui_test.h"
#include "views/text/bse_view.h"

namespace bse_test {

// Checks how the block properties page turns host time stamps into text and how it fills its label
// and value columns. The date tests need no project; the page tests share a fixture that builds a
// project with one block, one source and one symbol and removes it afterwards. The short texts
// registered here under the page's string ids let the expected columns be written out in full. The
// last test shows the page in a real window and is skipped without a display.
const tk::resources::BuiltinString kStrings[] = {
    {50217, "Block"},   {50004, "Source"}, {50218, "Name"}, {50219, "Type"},   {50220, "Sym"},
    {50221, "SymText"}, {50212, "Path"},   {50222, "Host"}, {50223, "Author"}, {50224, "Family"},
    {50225, "Header"},  {50226, "Lang"},   {50231, "Ver"},  {50227, "Attr"},   {50228, "Stamps"},
    {50229, "Code"},    {50230, "Ifc"},    {50017, "Prot"}, {50442, "yes"},    {50443, "no"},
    {50018, "Sizes"},   {50019, "Load"},   {50020, "Work"}, {50021, "Local"}, {51172, "Funktionsbaustein"},
};

// Days since 1 January 1984 and milliseconds since midnight as the host
// stores them.
std::vector<unsigned char> Stamp(long days, long ms) {
  // Six bytes, high byte first: four for the milliseconds, then two for the days. Day 59 at
  // 13:45:30.250 is 49530250 ms and gives 02 F3 C5 8A 00 3B. Only the low 16 bits of the day
  // number are kept.
  return {static_cast<unsigned char>(ms >> 24),  static_cast<unsigned char>(ms >> 16),
          static_cast<unsigned char>(ms >> 8),   static_cast<unsigned char>(ms),
          static_cast<unsigned char>(days >> 8), static_cast<unsigned char>(days)};
}

// The cases sit on both sides of leap days and year ends. Serial 0 is 1 January 1984, so 59 (31 +
// 28) is 29 February. 1 January 2100 is 116 * 365 + 29 = 42369; 58 days later is 28 February, and
// the next day is already 1 March.
TEST(BseDates, DaySerialsAndYears) {
  const struct {
    long days;
    int year, month, day;
  } cases[] = {
      {0, 1984, 1, 1},      {30, 1984, 1, 31},  {59, 1984, 2, 29},    {60, 1984, 3, 1},
      {365, 1984, 12, 31},  {366, 1985, 1, 1},  {425, 1985, 3, 1},    {5903, 2000, 2, 29},
      {6209, 2000, 12, 31}, {6210, 2001, 1, 1}, {42427, 2100, 2, 28}, {42428, 2100, 3, 1},
  };
  for (const auto& c : cases) {
    int year = 0, month = 0, day = 0;
    CBse::DaySerialToDate(c.days, 1984, year, month, day);
    EXPECT_EQ(year, c.year) << c.days;
    EXPECT_EQ(month, c.month) << c.days;
    EXPECT_EQ(day, c.day) << c.days;
  }
  // The later year comes first and its own days are not counted: from 1984 to 1985 are the 366
  // days of 1984.
  EXPECT_EQ(CBse::DaysBetweenYears(1984, 1984), 0);
  EXPECT_EQ(CBse::DaysBetweenYears(1985, 1984), 366);
  EXPECT_EQ(CBse::DaysBetweenYears(2001, 1984), 17 * 365 + 5);    // 1984, 1988, 1992, 1996, 2000
  EXPECT_EQ(CBse::DaysBetweenYears(2101, 1984), 117 * 365 + 29);  // 2100 is no leap year
}

TEST(BseDates, HostTimestampText) {
  // The expected texts carry the English day and month names of the C locale. The setting stays in
  // the process environment after the test.
  setenv("LC_ALL", "C", 1);
  const struct {
    long days, ms;
    bool withMs;
    const char* text;
  } cases[] = {
      {0, 0, true, "Sun Jan  1 00:00:00 1984AM.000"},
      {59, ((13 * 60 + 45) * 60 + 30) * 1000 + 250, true, "Wed Feb 29 13:45:30 1984PM.250"},
      {366, 999, false, "Tue Jan  1 00:00:00 1985AM"},
  };
  // The hour runs to 23 and AM or PM still follows the year without a space. In the last case the
  // 999 ms are dropped, not rounded up to the next second.
  for (const auto& c : cases) {
    std::string text;
    // The bytes belong to a temporary that lives until the end of this statement, so the pointer
    // is good for this call only.
    CBse::FormatHostTimestamp(Stamp(c.days, c.ms).data(), text, c.withMs);
    EXPECT_EQ(text, c.text);
  }
}

class BsePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C", 1);
    tk::resources::RegisterBuiltinStrings(kStrings);
    // mkdtemp replaces the six X in the buffer itself, so the string must be writable, and dir_
    // may take the name only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "bse_test_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    ASSERT_EQ(AUT_OK, AUTOpenProject((dir_ + "/plant.tkp").c_str(), AUT_OPEN_CREATE))
        << tk::objbase::LastError();
    // Sets each of the nine error mode entries to show, so that errors reach the box installed
    // next, where a test can count them.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
    // The box records the text and answers 1 in place of a dialog. It holds a pointer to this
    // fixture, so TearDown has to take it away again.
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& box) {
      boxes.push_back(box.text);
      return 1;
    });
    // Each object is created under its parent, so the order matters: project, program, then the
    // two containers that receive the block and the source. The symbol table is asked for through
    // the program.
    HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Plant", 0);
    HAUTOBJ program = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
    HAUTOBJ blocks = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Blocks", 0);
    HAUTOBJ sources = AUTCreateWithName(AUT_TYPE_SOURCE_CONTAINER, program, "Sources", 0);
    symbols = SymtabOfProgram(program, 1);
    ASSERT_NE(nullptr, symbols);
    ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Pump", "FB5", "FB5", "pump control"));
    block = AUTCreateWithName(AUT_TYPE_FB, blocks, "FB5", 0);
    source = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "Filling", 0);
    ASSERT_NE(nullptr, block);
    ASSERT_NE(nullptr, source);
    // The page shows this text beside the Sym label, while Pump from the symbol table stands
    // beside SymText. The table entry's "pump control" does not appear on the page.
    AUTSetStringAttribute(block, AUT_ATTR_NAME_TEXT, "Pumpe");
    AUTSetStringAttribute(block, 18874387, "Me");
    AUTSetStringAttribute(block, 18874377, "Fam");
    AUTSetStringAttribute(block, 18874390, "HDR");
    AUTSetStringAttribute(block, 18874394, "STL");
    // Each half of the byte becomes a two-digit number: 0x21 is shown as 02.01.
    AUTSetByteAttribute(block, 18874383, 0x21);
    AUTSetByteAttribute(block, 18874382, 7);
    // The first stamp is expected on the Code line and the second on the Ifc line; they differ so
    // that a swap would show.
    AUTSetTimestampAttribute(block, 18874388, Stamp(0, 0).data());
    AUTSetTimestampAttribute(block, 18874386, Stamp(59, ((13 * 60 + 45) * 60 + 30) * 1000 + 250).data());
    AUTSetByteAttribute(block, 18874389, 1);
    AUTSetLongAttribute(block, 18874371, 1234);
    AUTSetLongAttribute(block, 18874372, 567);
    // A negative value shows that the short is read with its sign: the Local line must say -2.
    AUTSetShortAttribute(block, 18874380, -2);
  }
  // Runs even if an assertion in SetUp failed. The error box goes first because it points into
  // this object, and the project is closed before its directory is deleted.
  void TearDown() override {
    tk::objbase::SetErrorBox({});
    AUTCloseProject();
    tk::resources::ClearBuiltinStrings();
    std::filesystem::remove_all(dir_);
  }
  // The host's name of a type the language file has no text for.
  static std::string TypeName(HAUTOBJ object) {
    // Filled with zeros, so the result is an empty string if nothing is written to it.
    char name[256] = {};
    AUTGetTypeName(AUTGetObjectType(object), name, sizeof name);
    return name;
  }
  // The leading false marks a block; the test of the source passes true there.
  CBseLink BlockLink(const std::string& parentPath) const { return {false, block, symbols, parentPath}; }

  std::string dir_;
  std::vector<std::string> boxes;
  HAUTOBJ symbols = nullptr;
  HAUTOBJ block = nullptr;
  HAUTOBJ source = nullptr;
};

TEST_F(BsePageTest, BlockColumnsStandLineForLine) {
  CBse page;
  page.Fill(BlockLink("Plant\\CPU1\\Program"));
  // A heading such as Stamps or Sizes has an empty line opposite it in the values. Path is
  // followed by one more line break than Name, because this path takes two lines: "Plant\" and
  // "CPU1\Program".
  EXPECT_EQ(page.PropertyLabels(),
            "Block\n\n\nName\n\nType\n\nSym\n\nSymText\n\nPath\n\n\nAuthor\n\nFamily\n\nHeader\n\nLang\n\n"
            "Ver\n\nAttr\n\nStamps\nCode\nIfc\n\nProt\n\nSizes\nLoad\nWork\nLocal\n");
  EXPECT_EQ(page.PropertyValues(),
            "\n\n\nFB5\n\nFunktionsbaustein"
                "\n\nPumpe\n\nPump\n\nPlant\\\nCPU1\\Program\n\nMe\n\nFam\n\nHDR\n\nSTL\n\n"
                "02.01\n\n7\n\n\nSun Jan  1 00:00:00 1984AM.000\n"
                "Wed Feb 29 13:45:30 1984PM.250\n\nyes\n\n\n1234\n567\n-2\n");
  EXPECT_TRUE(boxes.empty());
  // The page closes the object set it opened: only the project is open.
  EXPECT_EQ("project file " + dir_ + "/plant.tkp", tk::objbase::OpenHandles());
}

TEST_F(BsePageTest, SplitsAndVersionTexts) {
  // Looks the symbol up by its address, so that the loop can change the text of the entry the page
  // reads.
  HAUTOBJ entry = AUTAbsStringToSym(symbols, "FB5");
  ASSERT_NE(nullptr, entry);
  // The symbol text breaks after 60 characters. 59 stay on one line, exactly 60 already add an
  // empty second line, and 62 put "uv" on it. The labels must grow by the same line, or all that
  // follows would stand beside the wrong label.
  const std::string text59(59, 's');
  const std::string text60 = std::string(59, 's') + "t";
  const struct {
    std::string symbolText;
    unsigned char version;
    std::string path;
    std::string labels;  // from the symbol text's label to the version's value
    std::string values;
  } cases[] = {
      {text59, 0, "Plant\\Program", "SymText\n\nPath\n\n", text59 + "\n\nPlant\\Program\n\n"},
      {text60, 0x10, "Plant", "SymText\n\n\nPath\n\n", text60 + "\n\n\nPlant\n\n"},
      {text60 + "uv", 0x99, "\\CPU", "SymText\n\n\nPath\n\n\n", text60 + "\nuv\n\n\\\nCPU\n\n"},
  };
  // One text for each case above, in the same order: 0x00, 0x10 and 0x99.
  const char* versions[] = {"00.00", "01.00", "09.09"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    ASSERT_EQ(AUT_OK, AUTSetStringAttribute(entry, AUT_ATTR_SYMBOL_TEXT, c.symbolText.c_str()));
    AUTSetByteAttribute(block, 18874383, c.version);
    CBse page;
    page.Fill(BlockLink(c.path));
    const std::string& labels = page.PropertyLabels();
    const std::string& values = page.PropertyValues();
    const std::size_t from = labels.find("SymText");
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(labels.substr(from, labels.find("Author") - from), c.labels) << i;
    // The values hold no label to search for, so the part to compare is found by the length of
    // this fixed beginning.
    const std::string head = "\n\n\nFB5\n\nFunktionsbaustein\n\nPumpe\n\n";
    ASSERT_EQ(values.substr(0, head.size()), head) << i;
    EXPECT_EQ(values.substr(head.size(), c.values.size()), c.values) << i;
    // The attribute value 7 that follows ties the match to the version line.
    EXPECT_NE(values.find(std::string("\n\n") + versions[i] + "\n\n7\n\n"), std::string::npos) << i;
  }
}

TEST_F(BsePageTest, ASourceShowsNameTypeAndPathsOnly) {
  CBse page;
  // The link carries the symbol table here too, but a source gets no symbol lines.
  page.Fill(CBseLink{true, source, symbols, "Plant\\CPU1\\Program"});
  char path[512] = {};
  AUTGetPath(source, path, sizeof path);
  EXPECT_EQ(page.PropertyLabels(), "Source\n\n\nName\n\nType\n\nPath\n\n\nHost\n\n");
  // The type falls back to the host's own name, since no text for it is registered. The last value
  // is the path the host reports for the source itself.
  EXPECT_EQ(page.PropertyValues(),
            "\n\n\nFilling\n\n" + TypeName(source) + "\n\nPlant\\\nCPU1\\Program\n\n" + path + "\n\n");
}

TEST_F(BsePageTest, WithoutAProjectTheColumnsStayAndTheErrorIsReported) {
  CBse page;
  page.Fill(BlockLink("Plant"));
  // Copies, not references: the second Fill works on the same page, and a reference would compare
  // the columns with themselves.
  const std::string labels = page.PropertyLabels();
  const std::string values = page.PropertyValues();
  AUTCloseProject();
  // Drops earlier messages, so that the count below covers the second Fill alone.
  boxes.clear();
  page.Fill(BlockLink("Plant"));
  EXPECT_EQ(page.PropertyLabels(), labels);
  EXPECT_EQ(page.PropertyValues(), values);
  EXPECT_EQ(boxes.size(), 1u);
}

// The view over the page, as a person sees it: labels at the left, the
// values 10 cm to their right, a line each.
TEST_F(BsePageTest, TheView) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  // Only the property link matters here; the other answers are the least the interface demands.
  struct CSource : ITextViewSource {
    const CCompilerSettings* CompileOptions() override { return nullptr; }
    bool BlockPropertyLink(CBseLink& out) override {
      out = link;
      return true;
    }
    std::optional<std::string> InterfaceText() override { return std::nullopt; }
    CTextFontInfo TextFont() override { return {"DejaVu Sans Mono", 10, 0}; }
    bool BoldHeadings() override { return false; }
    std::optional<CInterfacePrintFonts> BeginInterfacePrint() override { return std::nullopt; }
    void EndInterfacePrint() override {}
    CBseLink link;
  } source;
  source.link = BlockLink("Plant\\CPU1\\Program");
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("test", CRect(0, 0, 800, 560)));
  frame.ShowWindow(SW_SHOW);
  Pump();
  CBseView view;
  // The source has to be attached before the initial update, which reads the properties from it.
  view.AttachSource(&source);
  ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 760, 500), WS_CHILD | WS_VISIBLE, 1));
  view.OnInitialUpdate();
  Pump();
  EXPECT_EQ(view.GetTextLines()[3], "Name\tFB5");
  EXPECT_EQ(view.LabelFont().lfHeight, 80);
  EXPECT_EQ(view.LabelFont().lfWeight, 500);
  // Eight millimetres a line, for the whole page: the view scrolls.
  EXPECT_EQ(view.GetLineHeight(), 80);
  EXPECT_EQ(view.GetTotalSize().cy,
            static_cast<LONG>(view.GetTextLines().size()) * 80 + 2 * CTqTextView::kMargin);
  // Scrolls to the end, so the picture shows the last lines of the page.
  view.OnKeyDown(VK_END, 1, 0);
  Pump();
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  EXPECT_TRUE(SaveWindowImage(&view, std::string(TK_ARTIFACTS_DIR) + "/text_view_block_properties.png"));
  // The view goes before its parent frame and while the local source it points to is still alive.
  // The last Pump handles the messages this leaves behind.
  view.DestroyWindow();
  frame.DestroyWindow();
  Pump();
}

}  // namespace bse_test
