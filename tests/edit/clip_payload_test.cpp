// The clipboard payload: which format a payload takes, what a copy writes,
// and that whatever another program left on the clipboard is read through
// the chart XML reader only and never changes the block unless it builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/step.h"
#include "platform/base/not_built.h"
#include "tests/edit/paste_support.h"

namespace clip_payload_test {

using namespace cmd_struct_support;
using namespace paste_support;

// With several formats on offer the lowest index wins, so that a chart
// format goes before the plain text that programs put beside it.
TEST(ClipPayload, TheLowestFormatOnOfferWins) {
  struct Case {
    std::vector<int> offered;
    int taken;
  };
  for (const Case& c : {Case{{}, -1}, Case{{8}, 8}, Case{{8, 1}, 1}, Case{{5, 2, 7}, 2}, Case{{0, 8}, 0}}) {
    CStoreDouble store;
    for (int f : c.offered) store.data[f] = "text " + std::to_string(f);
    CClipboardObj payload(&store);
    EXPECT_EQ(payload.GetFormatIndex(), c.taken) << ::testing::PrintToString(c.offered);
    EXPECT_EQ(payload.ReadClipboard(), c.taken >= 0);
    if (c.taken >= 0) {
      EXPECT_EQ(payload.GetText(), "text " + std::to_string(c.taken));
    }
  }
  EXPECT_EQ(CClipboardObj(nullptr).GetFormatIndex(), -1);
}

// A text is read up to its first zero byte; writing needs a format and a
// place to write to, and a drag's data source takes the text instead of
// the clipboard.
TEST(ClipPayload, ReadingAndWriting) {
  CStoreDouble store;
  store.data[3] = std::string("abc\0def", 7);
  CClipboardObj payload(&store);
  ASSERT_TRUE(payload.ReadClipboard());
  EXPECT_EQ(payload.GetText(), "abc");

  CStoreDouble clipboard, drag;
  CClipboardObj out(&clipboard);
  out.SetData("<x/>", 12);
  EXPECT_EQ(out.WriteClipboard(nullptr, TRUE), E_FAIL) << "no format of the table";
  out.SetData("<x/>", 6);
  EXPECT_EQ(out.WriteClipboard(nullptr, FALSE), E_FAIL) << "neither a data source nor the clipboard";
  EXPECT_EQ(clipboard.writes, 0);
  IClipboardStore* dragStore = &drag;
  EXPECT_EQ(out.WriteClipboard(static_cast<void*>(dragStore), FALSE), S_OK);
  EXPECT_EQ(drag.data.at(6), "<x/>");
  EXPECT_EQ(clipboard.writes, 0);
  EXPECT_EQ(out.WriteClipboard(nullptr, TRUE), S_OK);
  EXPECT_EQ(clipboard.data.at(6), "<x/>");
}

class ClipPaste : public ::testing::Test {
 protected:
  void SetUp() override { Build("linear", doc); }
  void TearDown() override { SetActiveModelDoc(nullptr); }
  CPasteDoc doc;
};

// A copy writes the group under its own format: one step as a step, one
// transition as a transition, anything with both as a structure.
TEST_F(ClipPaste, CopyWritesTheFormatOfTheGroup) {
  struct Case {
    std::vector<CLObject*> objects;
    int format;
    const char* type;
  };
  const std::vector<Case> cases = {
      {{Step(doc, 2)}, kXmlTypeStep, "Step"},
      {{Trans(doc, 2)}, kXmlTypeTransition, "Transition"},
      {{Step(doc, 2), Trans(doc, 2)}, kXmlTypeStructure, "Structure"},
  };
  for (const Case& c : cases) {
    CStoreDouble store;
    ASSERT_EQ(CopyChartObjects(store, &doc, c.objects), 1) << c.type;
    ASSERT_EQ(store.data.size(), 1u);
    EXPECT_EQ(store.data.begin()->first, c.format);
    EXPECT_NE(store.data.begin()->second.find(std::string("Type=\"") + c.type + "\""), std::string::npos);
  }
  CStoreDouble store;
  EXPECT_EQ(CopyChartObjects(store, &doc, {}), 0);
  EXPECT_EQ(store.writes, 0);
}

// Whatever another program left on the clipboard: a paste that does not
// build says so and leaves the block source text as it was, byte for byte.
TEST_F(ClipPaste, ForeignAndBrokenDataChangeNothing) {
  struct Case {
    const char* what;
    int format;
    std::string bytes;
  };
  const std::string head = "<?xml version=\"1.0\"?>\r\n";
  const std::vector<Case> cases = {
      {"nothing on offer", -1, ""},
      {"empty text", kXmlTypeStructure, ""},
      {"binary garbage", kXmlTypeStructure, std::string("\x01\x02\xff\xfe garbage \x00 more", 20)},
      {"a web page", kXmlTypeStructure, "<html><body><p>not a chart</p></body></html>"},
      {"plain text", kClipFormatText, "S1 T1 S2"},
      {"cut off", kXmlTypeStep, head + "<TqNET Type=\"Step\"><STEP><NAME>Cut"},
      {"unknown type", kXmlTypeStructure, head + "<TqNET Type=\"Bogus\"><STEP/></TqNET>"},
      {"no nodes", kXmlTypeStructure, head + "<TqNET Type=\"Structure\"></TqNET>"},
      {"foreign elements", kXmlTypeTransition,
       head + "<TqNET Type=\"Transition\"><TABLE><ROW>1</ROW></TABLE></TqNET>"},
      {"zero inside", kXmlTypeStructure, std::string("<TqNET Type=\"Structure\">\0<STEP/></TqNET>", 40)},
  };
  const std::string before = Source(doc);
  const size_t nodes = doc.GetBlock()->GetNodeCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc.messages.clear();
    doc.store.data.clear();
    if (c.format >= 0) doc.store.data[c.format] = c.bytes;
    for (int position : {1, 3}) {
      EXPECT_EQ(PasteChartObjects(doc.store, &doc, {Step(doc, 3)}, position, nullptr), 0);
      EXPECT_EQ(Source(doc), before);
      EXPECT_EQ(doc.GetBlock()->GetNodeCount(), nodes);
      EXPECT_EQ(SymbolDifference(doc), "");
    }
    ASSERT_FALSE(doc.messages.empty());
    EXPECT_EQ(doc.messages.back(), PasteRefusedMessage());
  }
}

// Action lines copied from one step paste behind the action list of
// another; one undo takes them back.
TEST_F(ClipPaste, ActionLinesPasteIntoAnotherStep) {
  auto* from = static_cast<CStep*>(Step(doc, 2));
  auto* to = static_cast<CStep*>(Step(doc, 3));
  ASSERT_GT(from->GetActList()->GetCount(), 0);
  ASSERT_EQ(CopyChartObjects(doc.store, &doc, {from->GetActList()->GetItem(0)}), 1);
  ASSERT_EQ(doc.store.data.count(kXmlTypeAction), 1u);
  const int before = to->GetActList()->GetCount();
  auto command = BuildPasteCommand(doc.store, &doc, {to->GetActList()}, 3);
  ASSERT_NE(command, nullptr) << (doc.messages.empty() ? "" : doc.messages.back());
  ASSERT_TRUE(command->Do(nullptr));
  ASSERT_EQ(to->GetActList()->GetCount(), before + 1);
  EXPECT_EQ(ActionXmlText(*to->GetActList()->GetItem(before)), ActionXmlText(*from->GetActList()->GetItem(0)));
  command->Undo(nullptr);
  EXPECT_EQ(to->GetActList()->GetCount(), before);
}

}  // namespace clip_payload_test
