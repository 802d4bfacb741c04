// The monitor manager's parts without a controller: the instance data
// block's layout, the block-status request built from the status items,
// and the evaluation of answers into the block's steps and transitions.
#include <gtest/gtest.h>

#include "runtime/online/inst_db.h"
#include "runtime/online/status_items.h"
#include "runtime/online/tq_cpu.h"
#include "tests/runtime/runtime_fixture.h"

namespace online_status_test {

using namespace runtime_test;
namespace qo = qor::online;

// A CPU link's owner without a block.
class COwnerless final : public qo::ICpuOwner {
 public:
  // Null on purpose: TakeBlock has to accept or refuse a data block through its return code alone,
  // with no block to tell.
  ITqBlock* Client() override { return nullptr; }
  qo::CMonitorState& State() override { return state; }
  void SetPositionNumber(LONG) override {}
  void QueueIdle(qo::CAsyncSRV*) override {}
  qo::CMonitorState state;
};

// Instance data of `length` bytes whose trailer holds the given values.
struct CTrailerValues {
  // The defaults are the "normal" form; the tests change single fields and call Data() again.
  // `base` reaches the bytes only from mark 50 on.
  int mark = 60, kind = 252, layoutWord = 0x106, base = 10;
  int steps = 4, transitions = 4, transitionEntries = 3, stepEntries = 2, extra1 = 0, extra2 = 0, option = 0;
  // At least 40, since Data() writes the trailer backwards from the end. With 600 the trailer
  // starts at 560, behind the last expected area at 502.
  size_t length = 600;
  std::vector<uint8_t> Data() const {
    // Everything outside the trailer stays zero: the layout is found from the trailer alone, and
    // the areas themselves hold nothing yet.
    std::vector<uint8_t> d(length, 0);
    uint8_t* t = d.data() + length - 40;
    // Words are stored high byte first, so the layout word 0x106 becomes 0x01, 0x06. The entry and
    // step counts are written as single bytes and must stay below 256.
    t[0] = static_cast<uint8_t>(extra1 >> 8), t[1] = static_cast<uint8_t>(extra1);
    t[2] = static_cast<uint8_t>(extra2 >> 8), t[3] = static_cast<uint8_t>(extra2);
    t[6] = static_cast<uint8_t>(transitionEntries), t[7] = static_cast<uint8_t>(stepEntries);
    t[9] = static_cast<uint8_t>(transitions), t[12] = static_cast<uint8_t>(steps);
    // The two forms put different things at the same place: bytes 32 and 33 are the base from mark
    // 50 on, but the layout word below it, where the kind is a full word at 30 instead of a byte
    // at 25.
    if (mark >= 50) {
      t[25] = static_cast<uint8_t>(kind);
      t[28] = static_cast<uint8_t>(layoutWord >> 8), t[29] = static_cast<uint8_t>(layoutWord);
      t[32] = static_cast<uint8_t>(base >> 8), t[33] = static_cast<uint8_t>(base);
    } else {
      t[30] = static_cast<uint8_t>(kind >> 8), t[31] = static_cast<uint8_t>(kind);
      t[32] = static_cast<uint8_t>(layoutWord >> 8), t[33] = static_cast<uint8_t>(layoutWord);
    }
    t[34] = static_cast<uint8_t>(option);
    // The last two bytes of the block are the signature 'q', 'T'; overwriting the final one is
    // enough for Decode to refuse the data.
    t[36] = static_cast<uint8_t>(mark), t[38] = 'q', t[39] = 'T';
    return d;
  }
};

// The expected offsets are written out by hand for three trailer forms, so a change to the offset
// calculation shows up as a shifted number. The initialisers in `cases` follow the member order of
// Case; a new area has to be added at the same place in both.
TEST(RuntimeOnlineLayout, AreasOfEveryForm) {
  struct Case {
    const char* name;
    CTrailerValues v;
    uint32_t stepRecords, valid, trueList, off, on, active, faulty, position, parameter, cycle;
    int64_t activation;
  };
  CTrailerValues compact;
  compact.mark = 50, compact.layoutWord = 0x10A, compact.base = 2, compact.steps = 3, compact.transitions = 3;
  compact.transitionEntries = 2, compact.stepEntries = 2, compact.length = 400;
  CTrailerValues old;
  old.mark = 29, old.kind = 253, old.steps = 2, old.transitions = 2, old.transitionEntries = 1;
  // The extra values 7 and 9 are put in the trailer although this form has no extra areas: the
  // check after the loop expects Decode to leave both at zero.
  old.stepEntries = 1, old.extra1 = 7, old.extra2 = 9, old.length = 300;
  const Case cases[] = {
      {"normal", CTrailerValues{}, 90, 250, 256, 270, 274, 278, 282, 306, 316, 328, 502},
      {"compact", compact, 10, 42, 46, 58, 62, 66, 70, 94, 104, 116, 320},
      {"mark 29", old, 50, 146, 150, 162, 166, 170, 174, 190, 200, 212, 224},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> data = c.v.Data();
    qo::CLayout l;
    ASSERT_EQ(l.Decode(data.data(), data.size()), qo::kLayoutOk);
    // Decode only takes over the trailer's values; the area offsets compared below are valid after
    // ComputeOffsets.
    l.ComputeOffsets();
    EXPECT_EQ(l.stepRecords, c.stepRecords);
    // A list takes its entries plus two bytes, rounded up to even. In the normal form the valid
    // transitions have 3 entries, so 5 bytes, and the next list starts 6 further on, 250 to 256; a
    // step list with 2 entries takes 4, 270 to 274.
    EXPECT_EQ(
        std::vector<uint32_t>({l.validTransitions, l.trueTransitions, l.switchOffList, l.switchOnList,
                               l.activeSteps, l.faultySteps, l.positionWords, l.parameterWord, l.cycleValue}),
        std::vector<uint32_t>(
            {c.valid, c.trueList, c.off, c.on, c.active, c.faulty, c.position, c.parameter, c.cycle}));
    EXPECT_EQ(l.activationList, c.activation);
    EXPECT_TRUE(l.AreasInside());
  }
  // The older marks keep their own parameter bits and no extra areas.
  const std::vector<uint8_t> data = old.Data();
  qo::CLayout l;
  ASSERT_EQ(l.Decode(data.data(), data.size()), qo::kLayoutOk);
  EXPECT_EQ(l.extra1 + l.extra2, 0);
  const std::pair<int, uint32_t> oldMasks[] = {{0, 1},  {1, 8},    {2, 4},        {3, 2},
                                               {5, 0},  {8, 0x10}, {13, 1u << 9}, {27, 1u << 23},
                                               {28, 0}, {29, 0},   {35, 0}};
  // With the older mark the bits are rearranged: 1 and 3 change places, 8 to 27 sit four lower (13
  // gives bit 9, 27 gives bit 23), and a number without a bit gives 0, not an error.
  for (auto [n, mask] : oldMasks) EXPECT_EQ(l.ParameterMask(n), mask) << n;
  const std::pair<int, uint32_t> newMasks[] = {{1, 2},         {3, 8},  {5, 1u << 5},
                                               {29, 1u << 29}, {30, 0}, {-1, 0}};
  // From the newer marks on, number n is simply bit n, up to 29. Numbers outside, such as 30 and
  // -1, give 0, so that no shift by a bad count is made.
  for (auto [n, mask] : newMasks) EXPECT_EQ(qo::CLayout::ParameterMaskOf(n, 60), mask) << n;
}

TEST(RuntimeOnlineLayout, DataThatAreNoSequencerAreRefused) {
  CTrailerValues v;
  std::vector<uint8_t> data = v.Data();
  qo::CLayout l;
  EXPECT_EQ(l.Decode(data.data(), 0), qo::kLayoutEmpty);
  // One byte less than the trailer's 40: too short to be looked at, but not the same answer as for
  // an empty block.
  EXPECT_EQ(l.Decode(data.data(), 39), qo::kLayoutNotSequencer);
  data.back() = 'X';
  EXPECT_EQ(l.Decode(data.data(), data.size()), qo::kLayoutNotSequencer);
  v.kind = 249;
  data = v.Data();
  EXPECT_EQ(l.Decode(data.data(), data.size()), qo::kLayoutUnknownKind);
  // Mark 0x45: the CPU link takes it, the layout reader does not.
  v.kind = 252, v.mark = 0x45;
  data = v.Data();
  EXPECT_EQ(l.Decode(data.data(), data.size()), qo::kLayoutNotSequencer);
  COwnerless owner;
  qo::CTqcpu cpu(owner);
  // 900 is the number of the data block and 480 the PDU size; the request test finds 900 again in
  // each item as 0x03, 0x84.
  EXPECT_EQ(cpu.TakeBlock(data, 900, 480), 0u);
  // A layout word the link does not know, and areas beyond the block.
  v.mark = 60, v.layoutWord = 0x104;
  EXPECT_EQ(cpu.TakeBlock(v.Data(), 900, 480), qo::kCpuBadFormat);
  v.layoutWord = 0x106, v.length = 300;
  // With 300 bytes the signature and the trailer are still in order, but the position words would
  // start at 306, past the end of the block.
  EXPECT_EQ(cpu.TakeBlock(v.Data(), 900, 480), qo::kCpuBadFormat);
}

// ---- the request and its answers -----------------------------------------------

// The block as the monitor manager calls it: steps and transitions of a
// chart of four steps, the monitor events and actions recorded.
class CRecordingBlock final : public tk::com::ComObject<ITqBlock> {
 public:
  // A real chart stands behind the recorder. Step and transition lookups are passed to it, so the
  // evaluation changes real step objects, which State() then reads back; the other calls only
  // record or return E_NOTIMPL.
  CRecordingBlock() : chart(NewBlock()) { OpenData(chart.Get(), LinearChain(4, true).Data()); }
  HRESULT GetStepByID(LONG id, ITqStep** s) override { return chart->GetStepByID(id, s); }
  HRESULT GetTransitionByID(LONG id, ITqTransition** t) override { return chart->GetTransitionByID(id, t); }
  HRESULT GetPrevTransToStepByID(LONG id, LONG* n, LONG** ids) override {
    return chart->GetPrevTransToStepByID(id, n, ids);
  }
  HRESULT GetNextTransToStepByID(LONG id, LONG* n, LONG** ids) override {
    return chart->GetNextTransToStepByID(id, n, ids);
  }
  HRESULT put_MonitorEvent(LONG kind, LONG a, LONG b) override {
    events.push_back({kind, a, b});
    return S_OK;
  }
  HRESULT MonitorAction(LONG) override {
    ++resets;
    return S_OK;
  }
  HRESULT OpenFromOvrin(LONG, LONG, LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT GetNets(short*, ITqNodeNavigator***) override { return E_NOTIMPL; }
  HRESULT OpenBlock(ITqRecompiler*) override { return E_NOTIMPL; }
  HRESULT Monitor(LONG) override { return E_NOTIMPL; }
  HRESULT RefreshSyncPoints() override { return E_NOTIMPL; }
  HRESULT ClearActivationList() override { return E_NOTIMPL; }
  HRESULT AddToActivationList(LONG) override { return E_NOTIMPL; }
  HRESULT Activate() override { return E_NOTIMPL; }
  HRESULT Tq_Init_SQ() override { return E_NOTIMPL; }
  HRESULT Tq_Off_SQ() override { return E_NOTIMPL; }
  HRESULT Tq_S_On(LONG) override { return E_NOTIMPL; }
  HRESULT Tq_S_Off(LONG) override { return E_NOTIMPL; }
  HRESULT Tq_T_Push() override { return E_NOTIMPL; }
  HRESULT Tq_S_OnOff_Toggle(LONG) override { return E_NOTIMPL; }
  HRESULT Tq_Ack_EF() override { return E_NOTIMPL; }
  HRESULT get_TqMode(LONG*) override { return E_NOTIMPL; }
  HRESULT put_TqMode(LONG) override { return E_NOTIMPL; }
  HRESULT get_SyncMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_SyncMode(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_MonitorMode(LONG*) override { return E_NOTIMPL; }
  HRESULT put_DebugLevel(LONG) override { return E_NOTIMPL; }
  HRESULT put_MonitorDelay(LONG) override { return E_NOTIMPL; }
  HRESULT OnIdle() override { return E_NOTIMPL; }
  HRESULT GetStepByNum(LONG, ITqStep**) override { return E_NOTIMPL; }
  HRESULT GetTransitionByNum(LONG, ITqTransition**) override { return E_NOTIMPL; }
  HRESULT IsSyncDone(VARIANT_BOOL*, LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT OpenFromOvrinPath(LONG, LONG, LONG, LONG, BSTR) override { return E_NOTIMPL; }

  // The id must be one of the chart's steps: the -1 for a step that is not found has all bits set,
  // so a test for a single flag would come out true.
  LONG State(LONG id) {
    ComPtr<ITqStep> s;
    LONG state = -1;
    if (chart->GetStepByID(id, &s) == S_OK) s->get_StepStateFlags(&state);
    return state;
  }
  ComPtr<qor::CTqBlock> chart;
  std::vector<std::array<LONG, 3>> events;
  int resets = 0;
};

class COwner final : public qo::ICpuOwner {
 public:
  ITqBlock* Client() override { return block.Get(); }
  qo::CMonitorState& State() override { return state; }
  void SetPositionNumber(LONG n) override { positions.push_back(n); }
  void QueueIdle(qo::CAsyncSRV*) override {}
  ComPtr<CRecordingBlock> block = tk::com::MakeComObject<CRecordingBlock>();
  qo::CMonitorState state;
  std::vector<LONG> positions;
};

// An answer to the request: per item its data (a list, a word, ...).
std::vector<uint8_t> Answer(const std::vector<std::vector<uint8_t>>& items, int count = -1) {
  // Ten header bytes, the last one being the item count. `count` overrides that byte, and a
  // negative value takes the real number of items.
  std::vector<uint8_t> a(10, 0);
  a[9] = static_cast<uint8_t>(count < 0 ? items.size() : static_cast<size_t>(count));
  for (const auto& data : items) {
    a.insert(a.end(), {0xFF, 4, static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())});
    a.insert(a.end(), data.begin(), data.end());
    // Items start on even offsets. The filler byte is not part of the stored length: a five-byte
    // list is sent with length 5 and takes 4 + 5 + 1 = 10 bytes.
    if (data.size() % 2) a.push_back(0);
  }
  return a;
}

class RuntimeOnlineStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cpu.TakeBlock(CTrailerValues{}.Data(), 900, 480), 0u);
    ASSERT_EQ(cpu.BuildRequest(), 0u);
    // With both flags down an answer is evaluated by comparison with the previous one from the
    // first Feed on; a test that wants everything evaluated sets forceFull itself.
    cpu.forceFull = cpu.firstAnswer = false;
  }
  // The request's order: position, active steps, faulty steps, parameter
  // word, cycle value, valid transitions, true transitions.
  struct CValues {
    // The first byte of a list counts itself: {1, 0, 0, 0} is empty, {3, 2, 3, 0} holds steps 2
    // and 3. Each vector is as long as its item in the request, 4 bytes for step lists and 5 for
    // transition lists.
    std::vector<uint8_t> position{0, 0}, active{1, 0, 0, 0}, faulty{1, 0, 0, 0}, parameter{1, 0, 0, 0},
        cycle{0, 0, 0, 1}, valid{1, 0, 0, 0, 0}, trueList{1, 0, 0, 0, 0};
  };
  // The cycle value moves on with every answer unless `still`.
  uint32_t Feed(CValues v, bool still = false) {
    // `v` is a copy, so the caller's values stay as they were and the same `v` can be fed again
    // with a new cycle value.
    if (!still) v.cycle[2] = static_cast<uint8_t>(++cycle);
    std::vector<std::vector<uint8_t>> items{v.position, v.active, v.faulty,  v.parameter,
                                            v.cycle,    v.valid,  v.trueList};
    const std::vector<uint8_t> a = Answer(items);
    cpu.TakeAnswer(a.data(), a.size());
    // The answer is taken over first and evaluated second, under the key of the request that is
    // current now; after a BuildRequest the items fed must match the new request.
    return cpu.EvaluateAnswer(cpu.Request()->jobKey);
  }
  std::vector<LONG> Active() {
    std::vector<LONG> ids;
    for (LONG id = 1; id <= 4; ++id)
      if (owner.block->State(id) & StateActive) ids.push_back(id);
    return ids;
  }
  // The owner is declared before the link because the link is constructed with it; members are
  // built in this order and destroyed in reverse.
  COwner owner;
  qo::CTqcpu cpu{owner};
  int cycle = 0;
};

TEST_F(RuntimeOnlineStatus, TheRequestIsLaidOutByteForByte) {
  // The header's 44 is the length of what follows it: the two bytes of the item count (0, 7) and
  // seven items of six bytes.
  const qo::CStatusRequest& q = *cpu.Request();
  const std::vector<uint8_t> head{0x00, 0x14, 0, 44, 0, 0, 0, 1, 0, 0, 0, 62, 0,
                                  1,    0,    1, 0,  1, 0, 1, 0, 1, 3, 0, 0,  7};
  EXPECT_EQ(std::vector<uint8_t>(q.params.begin(), q.params.begin() + 26), head);
  // Sorted by element count, then offset.
  const std::vector<uint8_t> items{0x72, 2, 3,  0x84, 1, 50,  0x71, 4, 3,  0x84, 1, 22, 0x71, 4, 3,
                                   0x84, 1, 26, 0x71, 4, 3,   0x84, 1, 60, 0x71, 4, 3,  0x84, 1, 72,
                                   0x71, 5, 3,  0x84, 0, 250, 0x71, 5, 3,  0x84, 1, 0};
  // In an item the second byte is the element count, then come the block number and the offset,
  // high byte first: 1, 50 is 306, the position words, and 0, 250 the valid transitions.
  EXPECT_EQ(std::vector<uint8_t>(q.params.begin() + 26, q.params.end()), items);
  EXPECT_EQ(q.answerLength, 70u);
  // A PDU of 52 bytes holds no item; a small one reports the overflow once.
  EXPECT_EQ(cpu.TakeBlock(CTrailerValues{}.Data(), 900, 52), 0u);
  EXPECT_EQ(cpu.BuildRequest(), qo::kCpuNoMemory);
  EXPECT_EQ(cpu.TakeBlock(CTrailerValues{}.Data(), 900, 80), 0u);
  ASSERT_EQ(cpu.BuildRequest(), 0u);
  ASSERT_EQ(cpu.BuildRequest(), 0u);
  EXPECT_EQ(cpu.Request()->ItemCount(), 4u);
  // The recorder has collected since SetUp, so this single entry covers all the builds above: the
  // second build with 80 bytes drops items again but stays silent.
  EXPECT_EQ(owner.block->events, (std::vector<std::array<LONG, 3>>{
                                     {MonitorEventErrorReport, static_cast<LONG>(qo::kRequestOverflow), 0}}));
}

TEST_F(RuntimeOnlineStatus, ListsAreComparedWithThePreviousAnswer) {
  CValues v;
  v.active = {2, 1, 0, 0};
  v.valid = {2, 1, 0, 0, 0};
  ASSERT_EQ(Feed(v), 0u);
  EXPECT_EQ(Active(), std::vector<LONG>{1});
  EXPECT_TRUE(cpu.Request()->changed);
  // The same lists again change nothing.
  ASSERT_EQ(Feed(v), 0u);
  // The cycle value did move between the two answers; that alone does not count as a change.
  EXPECT_FALSE(cpu.Request()->changed);
  // Step 1 is missing from the new list and is reset, steps 2 and 3 are new and are set.
  v.active = {3, 2, 3, 0};
  ASSERT_EQ(Feed(v), 0u);
  EXPECT_EQ(Active(), (std::vector<LONG>{2, 3}));
  // An empty list after one with entries: every step goes.
  v.active = {1, 0, 0, 0};
  ASSERT_EQ(Feed(v), 0u);
  EXPECT_EQ(Active(), std::vector<LONG>{});
  // Ids beyond the chart, and a length beyond the list, are passed over.
  v.active = {3, 9, 4, 0};
  // Id 9 is skipped without ending the list: step 4 behind it is still set.
  ASSERT_EQ(Feed(v), 0u);
  EXPECT_EQ(Active(), std::vector<LONG>{4});
  v.active = {200, 1, 2, 3};
  // A length of 200 in a list of four bytes makes the whole list unusable, so the former state
  // stays. Steps 1 to 3 in its bytes are not set, and the call still succeeds.
  ASSERT_EQ(Feed(v), 0u);
  EXPECT_EQ(Active(), std::vector<LONG>{4});
  // An answer with another item count is not looked at.
  const std::vector<uint8_t> wrong = Answer({v.position}, 1);
  cpu.TakeAnswer(wrong.data(), wrong.size());
  EXPECT_EQ(cpu.EvaluateAnswer(cpu.Request()->jobKey), qo::kCpuBadAnswer);
}

TEST_F(RuntimeOnlineStatus, FaultyStepsAndTheirFlags) {
  CValues v;
  v.faulty = {3, 3, 2, 0};
  ASSERT_EQ(Feed(v), 0u);
  EXPECT_EQ(owner.block->State(3) & StateFault, StateFault);
  // The faulty steps are kept in the controller's order, not sorted, and the display is positioned
  // on the first of them, step 3.
  EXPECT_EQ(cpu.FaultSteps(), (std::vector<int>{3, 2}));
  EXPECT_TRUE(cpu.rebuildRequested);
  EXPECT_EQ(owner.block->events.back(), (std::array<LONG, 3>{MonitorEventPosStepByID, 3, 0}));
  // Only the order changed: no new request.
  cpu.rebuildRequested = false;
  // The same two steps in another order need the same step records, so the existing request still
  // fits.
  v.faulty = {3, 2, 3, 0};
  ASSERT_EQ(Feed(v), 0u);
  EXPECT_FALSE(cpu.rebuildRequested);
  // The rebuilt request asks for the records of the faulty steps.
  ASSERT_EQ(cpu.BuildRequest(), 0u);
  // The seven areas plus one record for each of the two faulty steps.
  EXPECT_EQ(cpu.Request()->ItemCount(), 9u);
  // The step records (group 0) come behind the areas.
  ASSERT_EQ(cpu.Request()->keys[7][0], qo::kKeyStepFlags);
  const std::vector<uint8_t> a = Answer(
      {v.position, v.active, v.faulty, v.parameter, v.cycle, v.valid, v.trueList, {0, 0x41}, {0, 0x80}});
  // The area values repeat what has been evaluated already; the forced full pass makes sure the
  // records are applied to the steps whatever the comparison says.
  cpu.forceFull = true;
  cpu.TakeAnswer(a.data(), a.size());
  ASSERT_EQ(cpu.EvaluateAnswer(cpu.Request()->jobKey), 0u);
  ComPtr<ITqStep> step2, step3;  // 0x41 and 0x80
  // The records sort by their offset: step 2's answer comes first.
  ASSERT_EQ(owner.block->GetStepByID(2, &step2), S_OK);
  ASSERT_EQ(owner.block->GetStepByID(3, &step3), S_OK);
  VARIANT_BOOL interlock, interlockValid, supervision, supervisionValid;
  step2->get_IsStatInterlockTrue(&interlock), step2->get_IsInterlockValid(&interlockValid);
  step2->get_IsStatSupervisionTrue(&supervision), step2->get_IsSupervisionValid(&supervisionValid);
  // 0x41 sets bits 0 and 6, and both states of step 2 read false while being valid; 0x80 sets
  // neither bit, and both states of step 3 read true. -1 is VARIANT_TRUE.
  EXPECT_EQ(std::vector<int>({interlock, interlockValid, supervision, supervisionValid}),
            std::vector<int>({0, -1, 0, -1}));
  step3->get_IsStatSupervisionTrue(&supervision), step3->get_IsStatInterlockTrue(&interlock);
  EXPECT_EQ(std::vector<int>({interlock, supervision}), std::vector<int>({-1, -1}));
}

TEST_F(RuntimeOnlineStatus, ParameterWordCycleAndPosition) {
  CValues v;
  v.parameter = {0x02, 0x04, 0, 0};
  v.position = {0, 3};
  ASSERT_EQ(Feed(v, true), 0u);
  // The parameter word is read low byte first: 0x02, 0x04 give 0x0402. The position word is the
  // other way round, so {0, 3} is step number 3.
  EXPECT_EQ(owner.state.parameterWord, 0x0402u);
  EXPECT_FALSE(cpu.rebuildRequested);
  EXPECT_EQ(owner.positions, std::vector<LONG>{3});
  // The cycle value stood still: the block is not being processed.
  ASSERT_EQ(Feed(v, true), 0u);
  EXPECT_TRUE(owner.state.blockIdle);
  ASSERT_EQ(Feed(v), 0u);
  EXPECT_FALSE(owner.state.blockIdle);
  EXPECT_TRUE(owner.state.cycleChanged);
  // Bits 28 and 29 ask for a new request.
  v.parameter = {0x02, 0x04, 0, 0x20};
  // 0x20 in the fourth byte is bit 5 of the top byte, 24 + 5 = bit 29 of the word.
  ASSERT_EQ(Feed(v), 0u);
  EXPECT_TRUE(cpu.rebuildRequested);
}

TEST(RuntimeOnlineItems, DuplicatesAreChainedAndAnsweredTogether) {
  qo::CStatusReqList list;
  COwner owner;
  qo::CTqcpu cpu(owner);
  // The items take their offsets from the layout, so the link needs a data block before
  // BuildAddress.
  ASSERT_EQ(cpu.TakeBlock(CTrailerValues{}.Data(), 900, 480), 0u);
  list.Add(std::make_unique<qo::CStatusStepFlags>(2), qo::kClassStepFlags, 0, 1);
  list.Add(std::make_unique<qo::CStatusReqUnit>(qo::kUnitCycle), qo::kClassUnit, 2, 1);
  list.Add(std::make_unique<qo::CStatusStepFlags>(2), qo::kClassStepFlags, 0, 1);
  list.Add(std::make_unique<qo::CStatusReqUnit>(qo::kUnitCycle), qo::kClassUnit, 2, 1);
  // The order matters: sorting goes by element count and offset, which BuildAddress fills in, and
  // the sort brings equal items next to each other before they are linked.
  for (const auto& item : list.Items()) item->BuildAddress(cpu);
  list.Sort();
  list.LinkDuplicates();
  const auto& items = list.Items();
  // Group 2 before group 0, each in its first order.
  EXPECT_EQ(items[0]->itemClass, qo::kClassUnit);
  EXPECT_EQ(items[2]->itemClass, qo::kClassStepFlags);
  EXPECT_FALSE(items[1]->suppressed);  // an area item is never chained
  EXPECT_EQ(items[0]->chained, nullptr);
  EXPECT_EQ(items[2]->chained, items[3].get());
  // The second item for step 2 is left out of the request and gets its answer through the first
  // one's chain. It stays in the list, though, and can still be found by its own id.
  EXPECT_TRUE(items[3]->suppressed);
  EXPECT_FALSE(items[3]->IsActive());
  EXPECT_EQ(list.Find(items[3]->id), items[3].get());
}

}  // namespace online_status_test
