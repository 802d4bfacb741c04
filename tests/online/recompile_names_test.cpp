// Names, numbers and comments read from the network texts and the title
// record of a block: the title entry's name and four-digit number, elements
// without a title, damaged entries, line ends of comments.
#include "online/recompile_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/block.h"
#include "tests/online/recompile_support.h"

namespace recompile_names_test {

using recompile_support::RecompileTest;

// A network text element: comment at byte 8, then the title entry (its
// length field may be given apart from the text).
std::string Element(const std::string& comment, const std::string* title, int lengthField = -1) {
  // The header has eight bytes, all zero at first. Without a title, bytes 3 and 4 stay zero, and
  // this is how an element says that it has no title entry.
  std::string e(8, '\0');
  e[0] = 6;
  e[1] = 8;
  e += comment;
  e += '\0';
  if (title) {
    const size_t entry = e.size();
    // The offset of the title entry is stored low byte first. For an empty comment it is 9: eight
    // header bytes and the terminating zero. For the text "comment" it is 16.
    e[3] = static_cast<char>(entry & 0xFF);
    e[4] = static_cast<char>(entry >> 8);
    const size_t l = lengthField >= 0 ? static_cast<size_t>(lengthField) : title->size();
    e += static_cast<char>(l & 0xFF);
    e += static_cast<char>(l >> 8);
    // The length 4 is given explicitly because the bytes begin with zeros, at which a plain C
    // string would end. The title text starts six bytes into the entry, behind the length field
    // and these four.
    e += std::string("\0\0\x80\x28", 4);
    e += *title;
  }
  return e;
}

class RecompileNamesTest : public RecompileTest {
 public:
  void SetUp() override {
    RecompileTest::SetUp();
    ASSERT_EQ(BC_OK, blkcomp_OpenSession(&session, renv.program));
    ASSERT_EQ(BC_OK, blkcomp_OpenBlock(renv.block, session, 0));
    // The run refers to the recompiler, the environment and the document, so it can be built only
    // after the base class has set them up. The fields are filled by position; a new member in the
    // structure has to be added here in the same place.
    run = std::make_unique<CRecompileRun>(
        CRecompileRun{reco, renv, &doc, *doc.GetBlock(), doc.GetBlock()->GetSettings(), {}, nullptr, {}, FALSE, {}});
    run->ctx.block = renv.block;
    run->ctx.blockOpened = true;
  }
  // Closes in the reverse order of SetUp: the block belongs to the session, and the base class
  // clears up last.
  void TearDown() override {
    blkcomp_CloseBlock(renv.block);
    blkcomp_CloseSession(session);
    RecompileTest::TearDown();
  }
  // Adds one element behind the others. Elements are numbered from 1 in the order of these calls,
  // which the tests rely on.
  void Append(const std::string& bytes) {
    ASSERT_EQ(BC_OK, blkcomp_WriteSection(renv.block, BC_SECTION_NETWORK_TEXT, 0, static_cast<uint32_t>(bytes.size()),
                                          bytes.data(), 0, BC_WRITE_APPEND));
  }

  HBCSESSION session = nullptr;
  // Declared before run, so that it is destroyed after the object that refers to it.
  CVK2Recompiler reco{&doc};
  std::unique_ptr<CRecompileRun> run;
};

TEST_F(RecompileNamesTest, NetworkTitles) {
  struct Case {
    const char* name;
    std::string element;
    bool ok;
    int number;
    std::string text;
  };
  // A title is a blank, the name, a blank and four digits. The long name has 260 characters, and
  // the bad one has a letter where the first digit belongs.
  const std::string fill = " Fill 0012", longName = " " + std::string(260, 'x') + " 0001", bad = " Fill x012";
  const std::string trans = " Trans7 0007";
  const std::vector<Case> cases = {
      {"name and number", Element("", &fill), true, 12, "Fill"},
      {"generated name", Element("comment", &trans), true, 7, "Trans7"},
      {"no title entry", Element("", nullptr), true, 0, ""},
      {"length field 5", Element("", &fill, 5), false, 0, ""},
      {"no digit after the name", Element("", &bad), false, 0, ""},
      {"length field beyond the element", Element("", &fill, 200), false, 0, ""},
      {"name too long", Element("", &longName), false, 0, ""},
      {"element shorter than its header", std::string("\x06\x08", 2), false, 0, ""},
  };
  // All elements are written before the first is read, so a damaged one also has to leave its
  // neighbours readable. The length field 5 covers just " Fill" and so cuts off the number; 200
  // reaches past the end of the element.
  for (size_t i = 0; i < cases.size(); ++i) Append(cases[i].element);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The preset 99 shows that an element without a title really writes the number 0 and does not
    // leave the variable as it was.
    WORD number = 99;
    std::string name;
    const DWORD rc = ReadNetworkName(*run, static_cast<uint32_t>(i + 1), number, name);
    EXPECT_EQ(c.ok, rc == 0);
    if (c.ok) {
      EXPECT_EQ(c.number, number);
      EXPECT_EQ(c.text, name);
    }
  }
  WORD number = 0;
  std::string name;
  EXPECT_NE(0u, ReadNetworkName(*run, static_cast<uint32_t>(cases.size() + 1), number, name)) << "no such element";
}

TEST_F(RecompileNamesTest, CommentsTakeCarriageReturnsBeforeLineFeeds) {
  const std::string title = " S 0001";
  // Elements 1 to 4 stand before the step networks of a block with one
  // transition and no supervision or interlock.
  for (int i = 0; i < 4; ++i) Append(Element("", nullptr));
  Append(Element("a\nb\n", &title));
  Append(Element("", &title));
  // The literal is split before the e because a hexadecimal escape takes in every hex digit that
  // follows, and e is one.
  Append(Element("Gr\xc3\xbc\xc3\x9f" "e", &title));
  Append(Element("Gr\xfc\xdf" "e", &title));
  run->tables.tCount = 1;
  run->tables.sCount = 4;
  // Indexes run from 1 like the step records, so entry 0 stays null and four steps need five
  // entries.
  reco.m_stepNodes.assign(5, nullptr);
  for (int j = 1; j <= 4; ++j) reco.m_stepNodes[j] = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, j);
  // An old comment shows that an empty one in the block replaces it.
  reco.m_stepNodes[2]->SetComment("old");
  ASSERT_EQ(0u, ReadStepComments(*run));
  EXPECT_EQ("a\r\nb\r\n", reco.m_stepNodes[1]->GetComment());
  EXPECT_EQ("", reco.m_stepNodes[2]->GetComment());
  EXPECT_EQ("Gr\xc3\xbc\xc3\x9f" "e", reco.m_stepNodes[3]->GetComment()) << "UTF-8 kept";
  EXPECT_EQ("Gr\xc3\xbc\xc3\x9f" "e", reco.m_stepNodes[4]->GetComment()) << "Windows-1252 converted";

  // Step 5 would need element 9, and the section ends at element 8.
  run->tables.sCount = 5;
  reco.m_stepNodes.push_back(doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 5));
  EXPECT_NE(0u, ReadStepComments(*run)) << "a step without its network text";
}

TEST_F(RecompileNamesTest, BlockCommentFromTheTitleRecord) {
  struct Case {
    const char* name;
    std::string record;
    bool ok;
    std::string comment;
  };
  // Bytes 1 and 2 hold the offset of the comment, low byte first. In the first record it is 9:
  // three bytes of header and "TITLE" with its zero. The lengths are given by hand because the
  // records contain zeros; 12 in the last row leaves out the closing zero.
  const std::vector<Case> cases = {
      {"title and comment", std::string("\x03\x09\x00TITLE\0one\ntwo\0", 17), true, "one\r\ntwo"},
      {"empty comment", std::string("\x03\x04\x00\0\0", 5), true, ""},
      {"offset beyond the record", std::string("\x03\x40\x00TITLE\0x\0", 11), false, ""},
      {"comment without its end", std::string("\x03\x09\x00TITLE\0abc", 12), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAttribute(renv.block, BC_ATTR_TITLE_RECORD, c.record);
    // On a failure this text must still be there: the comment is replaced only when the record
    // could be read.
    doc.GetBlock()->SetComment("before");
    EXPECT_EQ(c.ok, ReadBlockComment(*run) == 0);
    EXPECT_EQ(c.ok ? c.comment : "before", doc.GetBlock()->GetComment());
  }
}

}  // namespace recompile_names_test
