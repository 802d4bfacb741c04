// The records of the online status display: status job entries and their
// blocks, the walk over an answer, the instance data block's trailer and
// offsets, the operand value texts, and the request list's order and
// folding of requests for the same data.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "online/inst_db.h"
#include "online/online_operand.h"
#include "online/op_converter.h"
#include "online/status_items.h"
#include "online/status_job.h"
#include "online/tq_cpu.h"

namespace status_protocol_test {

// The table values come in as int, so literals such as 0xFF need no cast; the range constructor
// narrows each one to a byte.
std::vector<BYTE> Bytes(std::initializer_list<int> v) { return std::vector<BYTE>(v.begin(), v.end()); }

// An empty request is 26 bytes and grows by 6 for each item. With a PDU of 240 the capacities are
// 240 - 26 = 214, and 31 items still fit, since 26 + 31 * 6 = 212. A PDU of 57 leaves 31 bytes,
// only 5 past the empty request, so no item would fit and the entry is refused.
TEST(StatusJobTest, EntriesBlocksAndCapacities) {
  CStatusJobEntry e;
  ASSERT_EQ(0u, InitJobEntry(e, 240));
  EXPECT_EQ(214, e.requestCapacity);
  EXPECT_EQ(31, e.itemCapacity);
  EXPECT_EQ(214, e.answerCapacity);
  EXPECT_EQ(Bytes({0x00, 0x14, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,
                   0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00}),
            e.request);
  // A byte item with count 3 adds 3 rounded to 4, plus 4; a double word 8.
  ASSERT_EQ(0u, AddItemToJob(e, {0x71, 3, 0, 20, 0, 10}, {1, 0, 7}));
  // The empty answer counts 10 bytes; this item adds 4 for its head and 3 data bytes padded to 4,
  // which makes 18.
  EXPECT_EQ(18, e.answerLength);
  ASSERT_EQ(0u, AddItemToJob(e, {0x73, 1, 0, 20, 0, 30}, {6, 0, 8}));
  EXPECT_EQ(26, e.answerLength);
  // The request's own length fields must follow the items: byte 25 is the item count, byte 3 grows
  // by the 6 request bytes of each item, and byte 11 by the 8 answer bytes each of these two
  // takes.
  EXPECT_EQ(2, e.request[25]);
  EXPECT_EQ(2 + 12, e.request[3]);
  EXPECT_EQ(2 + 16, e.request[11]);
  EXPECT_EQ((CItemKey{6, 0, 8}), e.keys[1]);
  // An item code the job cannot carry is refused before anything is added; the item count of 2
  // checked further down would show a leftover.
  EXPECT_EQ(kHostBadAnswer, AddItemToJob(e, {0x75, 1, 0, 0, 0, 0}, {}));
  // The answer capacity ends the job: 111, and the entry is unchanged.
  EXPECT_EQ(kStatusJobFull, AddItemToJob(e, {0x71, 200, 0, 20, 0, 0}, {}));
  // The 200 bytes and their 4-byte head would take the answer from 26 to 230, past 214, although
  // the request itself still had room.
  EXPECT_EQ(2, e.itemCount);
  // PDU sizes that leave no room.
  for (WORD pdu : {0, 41, 52, 57}) EXPECT_EQ(kHostNoMemory, InitJobEntry(e, pdu)) << pdu;

  // After 24 fixed bytes each number is written as a pair of 2 and the number, so three numbers
  // give 30 bytes and a length of 6 in byte 3.
  const std::vector<BYTE> activation = tk::onl::StatusActivationBlock({4, 5, 6});
  ASSERT_EQ(30u, activation.size());
  EXPECT_EQ(6, activation[3]);
  EXPECT_EQ(Bytes({2, 4, 2, 5, 2, 6}), std::vector<BYTE>(activation.begin() + 24, activation.end()));
  // The deletion puts the two bytes 0 and 1 ahead of the same kind of list, hence 32 bytes in all
  // and a length of 8.
  const std::vector<BYTE> deletion = tk::onl::StatusDeletionBlock({4, 5, 6});
  ASSERT_EQ(32u, deletion.size());
  EXPECT_EQ(8, deletion[3]);
  EXPECT_EQ(0, deletion[24]);
  EXPECT_EQ(1, deletion[25]);
}

TEST(StatusJobTest, AnswerWalkStaysInsideTheAnswer) {
  // Two items: three bytes with a filler, then one with a length beyond the answer.
  const std::vector<BYTE> answer =
      Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0xFF, 4, 0, 3, 1, 2, 3, 0, 0xFF, 4, 0x7F, 0xFF, 9});
  // The first 10 bytes are the head, with the item count in bytes 8 and 9. Each item then has a
  // 4-byte head whose last two bytes are the length. The first item's 3 bytes are followed by one
  // filler, so the second head starts at offset 18; it claims 0x7FFF bytes where only one is left.
  CAnswerWalk walk(answer.data(), answer.size());
  EXPECT_EQ(2, walk.Count());
  CAnswerItem item;
  ASSERT_TRUE(walk.Next(item));
  EXPECT_TRUE(item.Evaluated());
  EXPECT_EQ(3u, item.length);
  EXPECT_EQ(1, item.data[0]);
  // Next returns false both at the end and on a damaged item; ok() tells the two apart, so a
  // caller has to ask it after the loop.
  EXPECT_FALSE(walk.Next(item));
  EXPECT_FALSE(walk.ok());
  // Five bytes do not even hold the head, so there is no count to read and -1 stands for it.
  CAnswerWalk none(answer.data(), 5);
  EXPECT_EQ(-1, none.Count());
  EXPECT_FALSE(none.Next(item));
}

// A data block of `before` bytes and the 40-byte trailer.
std::vector<BYTE> Block(size_t before, int mark, int fbIf, int ssb, int steps = 3, int transitions = 2) {
  // Bytes that are not set below stay zero. MAX_TVAL, MAX_SACT and the two counts have the same
  // place in both layouts.
  std::vector<BYTE> t(40, 0);
  t[6] = 4;  // MAX_TVAL
  t[7] = 5;  // MAX_SACT
  t[9] = static_cast<BYTE>(transitions);
  t[12] = static_cast<BYTE>(steps);
  // The format mark decides the layout. Below 50 the interface number is a word at +30, and no
  // ADDR_T0 is stored, so the decoder has to work it out. From 50 on the interface is the single
  // byte at +25 and ADDR_T0 is a word at +32. Words have their high byte first.
  if (mark < 50) {
    t[28] = 0;
    t[29] = 7;  // AS_MSG
    t[30] = static_cast<BYTE>(fbIf >> 8);
    t[31] = static_cast<BYTE>(fbIf);
    t[32] = static_cast<BYTE>(ssb >> 8);
    t[33] = static_cast<BYTE>(ssb);
  } else {
    t[25] = static_cast<BYTE>(fbIf);
    t[26] = 0;
    t[27] = 7;
    t[28] = static_cast<BYTE>(ssb >> 8);
    t[29] = static_cast<BYTE>(ssb);
    t[33] = 40;  // ADDR_T0
  }
  t[36] = static_cast<BYTE>(mark);
  // The block is recognised by these last two bytes, so the trailer must stay at the very end of
  // the data.
  t[38] = 'q';
  t[39] = 'T';
  std::vector<BYTE> data(before, 0);
  data.insert(data.end(), t.begin(), t.end());
  return data;
}

TEST(InstDBTest, TrailersOfEachFormat) {
  struct Case {
    const char* what;
    std::vector<BYTE> data;
    int result, addrT0, fbIf, asMsg;
    bool reduced;
  };
  // A copy of a valid block with only its final byte changed, so that nothing but the missing end
  // mark can cause the refusal.
  std::vector<BYTE> notSequencer = Block(100, 34, 252, 261);
  notSequencer.back() = 'X';
  // In the refused cases the values after the result are fillers and are not compared. The two
  // cases below mark 50 expect an ADDR_T0 of 10 and 2 although the block stores none.
  const Case cases[] = {
      {"level 4 takes its words at +28 and +30", Block(100, 37, 252, 264), 0, 10, 252, 7, false},
      {"level 5 takes +26, +25 and +32", Block(100, 52, 251, 262), 0, 40, 251, 7, false},
      {"interface 253 below level 5", Block(100, 34, 253, 261), 0, 2, 253, 7, false},
      {"step-state option 265 has reduced records", Block(100, 52, 252, 265), 0, 40, 252, 7, true},
      {"the highest format mark", Block(100, 69, 252, 261), 0, 40, 252, 7, false},
      {"a format mark beyond", Block(100, 70, 252, 261), tk::onl::kSeqNotSequencer, 0, 0, 0, false},
      {"no qT at the end", notSequencer, tk::onl::kSeqNotSequencer, 0, 0, 0, false},
      {"an unknown interface", Block(100, 52, 249, 261), tk::onl::kSeqUnknownInterface, 0, 0, 0, false},
      {"shorter than a trailer", std::vector<BYTE>(39, 0), tk::onl::kSeqNotSequencer, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTrailer t;
    ASSERT_EQ(c.result, tk::onl::DecodeSeqTrailer(c.data.data(), c.data.size(), t, kMaxFormatMark));
    // A refused trailer promises nothing about its fields, so they are checked after success only.
    if (c.result) continue;
    EXPECT_EQ(c.addrT0, t.addrT0);
    EXPECT_EQ(c.fbIf, t.fbIf);
    EXPECT_EQ(c.asMsg, t.asMsg);
    EXPECT_EQ(c.reduced, t.reduced);
    EXPECT_EQ(3, t.sCnt);
    EXPECT_EQ(2, t.tCnt);
  }
  CInstDB empty(nullptr);
  EXPECT_EQ(3, empty.Decode(nullptr, 0));
}

// The compiler writes format marks up to 60. The controller's copy of a
// block is taken up to mark 69, the project's instance data block only
// below it.
TEST(InstDBTest, TheProjectsBlockIsReadBelowMark69AndTheControllersUpTo69) {
  // mkdtemp replaces the six X in place, so the string must be writable and names the new
  // directory afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "inst_db_XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(dir.data()));
  ASSERT_EQ(AUT_OK, AUTOpenProject((dir + "/project.tkp").c_str(), AUT_OPEN_CREATE));
  HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Demo", 0);
  HAUTOBJ db = AUTCreateWithName(AUT_TYPE_DB, project, "DB20", 0);
  ASSERT_NE(nullptr, db);
  ASSERT_EQ(AUT_OK, AUTSetShortAttribute(db, AUT_ATTR_BLOCK_NUMBER, 20));
  // 68 and 69 lie on either side of the stored block's limit: 68 is read both ways, while 69 is
  // refused by Read and still taken by Decode.
  for (const int mark : {60, 68, 69}) {
    SCOPED_TRACE(mark);
    const std::vector<BYTE> data = Block(100, mark, 252, 261);
    ASSERT_EQ(AUT_OK, AUTSetLongAttribute(db, AUT_ATTR_DATA_LENGTH, static_cast<int>(data.size())));
    ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(db, AUT_ATTR_DATA, data.data(), static_cast<int>(data.size())));
    // The same bytes go both ways: Read fetches them through the object's handle, Decode takes
    // them directly and needs no object.
    CInstDB stored(db), controllers(nullptr);
    EXPECT_EQ(mark < 69 ? 0 : tk::onl::kSeqNotSequencer, stored.Read());
    EXPECT_EQ(0, controllers.Decode(data.data(), data.size()));
  }
  // The project is closed before its directory is removed, as its file lies in there.
  AUTCloseProject();
  std::filesystem::remove_all(dir);
}

TEST(InstDBTest, RecordsFitTheDataAndModeMasksFollowTheFormat) {
  // Reduced records: 2-byte transitions from 40, then 8-byte steps.
  const std::vector<BYTE> data = Block(40 + 2 * 3 + 8 * 3, 52, 252, 265, 3, 2);
  CInstDB idb(nullptr);
  ASSERT_EQ(0, idb.Decode(data.data(), data.size()));
  // 40 + 3 * 2 = 46: the transition area holds one record more than the trailer's count of 2.
  EXPECT_EQ(46, idb.StepRecords());
  CIDBContent content(idb, nullptr);
  content.Assign(data);
  const BYTE* last = content.GetStepRecord(3);
  ASSERT_NE(nullptr, last);
  // Record 3 starts at 46 + 3 * 8 = 70, which is where the trailer begins. The record functions
  // check against the size of the data, not against the number of steps.
  EXPECT_EQ(content.Data().data() + 46 + 24, last);
  // The last record that fits in the 110 bytes, and one more.
  EXPECT_NE(nullptr, content.GetStepRecord(7));
  // Record 7 covers bytes 102 to 109 and just fits; record 8 would start at 110, the end of the
  // data.
  EXPECT_EQ(nullptr, content.GetStepRecord(8));
  EXPECT_EQ(nullptr, content.GetStepRecord(-1));
  EXPECT_EQ(nullptr, content.GetTransitionRecord(1000));
  // Four whole bytes are needed; with three left the result is 0 and nothing is read past the end.
  EXPECT_EQ(0u, content.ReadBitWord(data.size() - 3));
  // The lowest address gives the lowest byte, so q (0x71) and T (0x54) end up in the upper half as
  // 0x5471. The lower half holds the format mark and is masked out.
  EXPECT_EQ(0x54710000u, content.ReadBitWord(data.size() - 4) & 0xFFFF0000);

  // A row's bit depends on the format mark: row 1 is bit 3 at mark 14 and bit 1 at mark 34. A row
  // the format does not have gives mask 0, so testing it against the mode word is never true.
  EXPECT_EQ(8u, CInstDB::ModeMask(1, 14));
  EXPECT_EQ(2u, CInstDB::ModeMask(1, 34));
  EXPECT_EQ(0u, CInstDB::ModeMask(5, 14));
  EXPECT_EQ(1u << 4, CInstDB::ModeMask(8, 14));
  EXPECT_EQ(0u, CInstDB::ModeMask(29, 14));
  EXPECT_EQ(1u << 29, CInstDB::ModeMask(29, 52));
  EXPECT_EQ(0u, CInstDB::ModeMask(30, 52));
}

TEST(OpConverterTest, ValueTexts) {
  using Op = bool (COpConverter::*)(std::string&) const;
  struct Case {
    Op op;
    DWORD value;
    BOOL bcd;
    const char* text;  // null: refused
  };
  // RealText takes the raw bit pattern, so the float is copied bytewise instead of being converted
  // to a number.
  const float one = 1.0f;
  DWORD oneBits = 0;
  std::memcpy(&oneBits, &one, 4);
  // The limits are tried from both sides. 86400000 ms is a full day and no longer a time of day;
  // 59 days are January's 31 and February's 28, giving 1 March; 0x03E8 is 1000, one above the
  // largest counter value. In a Y4 time the top digit selects the unit: 0x2000 with 123 is 123 s,
  // or 2m3s, and 0x3000 with 360 is 360 * 10 s, or 1h. With bcd set, 0x123 reads as 123, and 0xA0
  // is refused because A is no decimal digit.
  const Case cases[] = {
      {&COpConverter::WordText, 0x00AB, FALSE, "W#16#00AB"},
      {&COpConverter::ByteText, 0x0A, FALSE, "B#16#0A"},
      {&COpConverter::DintText, 0xFFFFFFFF, FALSE, "L#-1"},
      {&COpConverter::DwordText, 0x12, FALSE, "DW#16#00000012"},
      {&COpConverter::IntText, 0xFFFE, FALSE, "-2"},
      {&COpConverter::RealText, oneBits, FALSE, "1.0"},
      {&COpConverter::RealText, 0x00000001, FALSE, nullptr},
      {&COpConverter::RealText, 0x7FC00000, FALSE, nullptr},
      {&COpConverter::TimeOfDayText, 86399999, FALSE, "TOD#23:59:59.999"},
      {&COpConverter::TimeOfDayText, 86400000, FALSE, nullptr},
      {&COpConverter::DateText, 0, FALSE, "D#1990-01-01"},
      {&COpConverter::DateText, 59, FALSE, "D#1990-03-01"},
      {&COpConverter::DateText, 65378, FALSE, "D#2168-12-31"},
      {&COpConverter::DateText, 65379, FALSE, nullptr},
      {&COpConverter::CounterText, 0x03E8, FALSE, nullptr},
      {&COpConverter::CounterText, 0x03E7, FALSE, "C#999"},
      {&COpConverter::CharText, 0x27, FALSE, "$'"},
      {&COpConverter::CharText, 'A', FALSE, "A"},
      {&COpConverter::Y4TimeText, 0, FALSE, "Y4T#0ms"},
      {&COpConverter::Y4TimeText, 0x2000 | 123, FALSE, "Y4T#2m3s0ms"},
      {&COpConverter::Y4TimeText, 0x2000 | 0x123, TRUE, "Y4T#2m3s0ms"},
      {&COpConverter::Y4TimeText, 0x3000 | 360, FALSE, "Y4T#1h"},
      {&COpConverter::Y4TimeText, 0x00A0, TRUE, nullptr},
  };
  for (const Case& c : cases) {
    std::string text;
    // The parentheses are needed because a call binds tighter than the member pointer operator.
    const bool ok = (COpConverter(c.value, c.bcd).*c.op)(text);
    SCOPED_TRACE(c.text ? c.text : "refused");
    EXPECT_EQ(c.text != nullptr, ok);
    if (c.text) {
      EXPECT_EQ(c.text, text);
    }
  }
}

// An item with a fixed request, as the operand items build them.
class FixedItem : public CStatusItem {
 public:
  FixedItem(BYTE code, BYTE count, WORD start, int bit) : m_bit(bit) { SetRequest(code, count, 0, start); }
  // Only counts the calls, so a test can tell whether an answer reached this item, directly or
  // through the one it was folded into.
  void Evaluate(const CAnswerItem&, const CAnswerItem&, CTqcpu&) override { ++evaluated; }
  BOOL Prepare(CTqcpu&) override { return TRUE; }
  BOOL GetItemKey(CTqcpu&, CItemKey& key) override {
    key = Key(14);
    return TRUE;
  }
  int BitNumber() const override { return m_bit; }
  // Sets the inherited protected flag from outside; the test needs it on the item that is folded
  // and must still see the answer.
  void EvaluateAsDuplicate() { m_evaluateAsDuplicate = TRUE; }
  int evaluated = 0;

 private:
  int m_bit;
};

// A document with nothing behind it. The empty online path makes Connect fail before any
// controller is needed, and the error numbers are kept for comparison.
class NullDoc : public ITqCpuDocument {
 public:
  CBlock* GetBlock() override { return nullptr; }
  CCompiler* GetCompiler() override { return nullptr; }
  std::string GetOnlinePath() override { return {}; }
  WORD GetInstanceDBNumber() override { return 0; }
  BOOL CheckOnlineBlock() override { return TRUE; }
  HAUTOBJ GetOnlineInstanceDB() override { return nullptr; }
  void CollectViewStatusRequests(CStatusParamBlock&) override {}
  void ReportError(LONG number, UINT) override { errors.push_back(number); }
  void ReportHostError(DWORD, UINT) override {}
  void RefreshOnlineObjects(const std::vector<CLObject*>&) override {}
  std::vector<LONG> errors;
};

TEST(StatusReqListTest, OrderAndFoldingOfRequests) {
  CStatusReqList list;
  // The list owns the items; the raw pointers stay usable as long as it lives. The item with bit 3
  // is added before the one with bit 1, and both before the group 2 items, so the expected order
  // can only come from sorting.
  auto* later = static_cast<FixedItem*>(list.AddItem(std::make_unique<FixedItem>(0x11, 1, 4, 3), 8, 0, 1));
  auto* first = static_cast<FixedItem*>(list.AddItem(std::make_unique<FixedItem>(0x11, 1, 4, 1), 8, 0, 1));
  auto* grouped = static_cast<FixedItem*>(list.AddItem(std::make_unique<FixedItem>(0x71, 4, 0, -1), 1, 2, 1));
  auto* unit = static_cast<FixedItem*>(list.AddItem(std::make_unique<FixedItem>(0x71, 4, 0, -1), 1, 2, 1));
  later->EvaluateAsDuplicate();
  EXPECT_EQ(first, list.FindById(first->Id()));
  EXPECT_NE(0, first->Id());
  // Sorting comes first because the order decides which of two equal requests is sent and which is
  // folded into it.
  list.Sort();
  list.MarkDuplicates();
  // Group byte 2 first; then by count, start and the bit number.
  std::vector<CStatusItem*> order;
  for (const auto& i : list.Items()) order.push_back(i.get());
  EXPECT_EQ((std::vector<CStatusItem*>{grouped, unit, first, later}), order);
  // The sequencer's units are never folded; two operands in one byte are.
  EXPECT_TRUE(unit->IsRequested());
  // Both ask for one unit of code 0x11 at start 4. Bit 1 sorts before bit 3, so the first is
  // requested, and the other hangs on its Forward link without a request of its own.
  EXPECT_TRUE(first->IsRequested());
  EXPECT_FALSE(later->IsRequested());
  EXPECT_EQ(later, first->Forward());
  NullDoc doc;
  CTqcpu cpu(doc);
  // One answer given to the requested item is passed along the link, so each of the two is
  // evaluated exactly once.
  first->Dispatch(CAnswerItem{}, CAnswerItem{}, cpu);
  EXPECT_EQ(1, first->evaluated);
  EXPECT_EQ(1, later->evaluated);
  // A link without an online path reports so and stays disconnected.
  EXPECT_EQ(1u, cpu.Connect());
  EXPECT_EQ(std::vector<LONG>{kMsgNoOnlinePath}, doc.errors);
  EXPECT_FALSE(cpu.IsConnected());
  // Without a connection no event belongs to the link, not even number 0, and fetching or
  // evaluating an unknown event returns 0.
  EXPECT_FALSE(cpu.IsOwnEvent(0));
  EXPECT_EQ(0u, cpu.FetchEvent(77));
  EXPECT_EQ(0u, cpu.EvaluateEvent(77));
}

TEST(OnlineOperandTest, BytesInMemoryOrderAndResolving) {
  COnlineOperand op("DB20.DBD4", 0);
  op.SetResult(0x11223344);
  EXPECT_TRUE(op.IsValid());
  // The result lies in memory as 44 33 22 11 on a little-endian host and is read with the first
  // byte highest. The word value takes the first two bytes, 0x4433.
  EXPECT_EQ(0x44332211u, op.GetDwordValue());
  EXPECT_EQ(0x4433u, op.GetWordValue());
  // An absolute operand resolves without the two objects passed as null here, and the handle it
  // gets is held until Release.
  EXPECT_TRUE(op.Resolve(nullptr, nullptr));
  EXPECT_NE(nullptr, op.GetHandle());
  op.Release();
  EXPECT_EQ(nullptr, op.GetHandle());
  COnlineOperand bad("no operand", 0);
  EXPECT_FALSE(bad.Resolve(nullptr, nullptr));
}

}  // namespace status_protocol_test
