// The stored window layouts: block window records, the document's frames and
// the restore plan.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/layout_records.h"
#include "app/reg_exception.h"
#include "tests/app/app_test_support.h"

namespace {

constexpr const char* kAnyDoc =
    "Software\\Korvath\\Ovrin\\2.0\\Applications\\Z9-Takro\\Workspace_V5.1\\StoredLayouts\\AnyDoc";

// Nearly every field is worked out from the seed, so layouts of different seeds can't be mistaken
// for one another; only showCmd is the same for all. Seed 2 gives main view word 0 = 20, overview
// word 0 = -20, chain overview word 0 = 200 and a bar byte of 102.
BlockWindowLayout SampleLayout(int seed) {
  BlockWindowLayout l;
  l.placement.showCmd = SW_SHOWMAXIMIZED;
  l.placement.rcNormalPosition = {seed, 2 * seed, 100 + seed, 200 + seed};
  l.zOrder = static_cast<DWORD>(seed);
  l.dockState = Bytes(5, static_cast<BYTE>(seed));
  l.ifxInternals = Bytes(9, static_cast<BYTE>(seed + 50));
  for (int i = 0; i < 8; ++i) {
    l.mainView.words[i] = seed * 10 + i;
    // Negative words show that the sign survives the trip through the binary value.
    l.overView.words[i] = -(seed * 10 + i);
    l.chainOverView.words[i] = seed * 100 + i;
  }
  l.ifxBar = Bytes(3, static_cast<BYTE>(seed + 100));
  return l;
}

void ExpectSameLayout(const BlockWindowLayout& a, const BlockWindowLayout& b) {
  // Compares the whole structure, including the members SampleLayout leaves at their defaults.
  EXPECT_EQ(std::memcmp(&a.placement, &b.placement, sizeof(WINDOWPLACEMENT)), 0);
  EXPECT_EQ(a.zOrder, b.zOrder);
  EXPECT_EQ(a.dockState, b.dockState);
  EXPECT_EQ(a.ifxInternals, b.ifxInternals);
  EXPECT_EQ(a.mainView.words, b.mainView.words);
  EXPECT_EQ(a.overView.words, b.overView.words);
  EXPECT_EQ(a.chainOverView.words, b.chainOverView.words);
  EXPECT_EQ(a.ifxBar, b.ifxBar);
}

// A block window double: writes its layout record, and records the one it
// reads.
class FakeFrame : public IRegable {
 public:
  // The default argument lets std::vector<FakeFrame>(n) build blank frames to read into.
  explicit FakeFrame(BlockWindowLayout layout = {}) : layout(std::move(layout)) {}
  void StoreLayout(CRegive& key) override {
    // The key's mode decides the direction, so one call serves both saving and restoring. Reading
    // goes into a fresh record, and if it throws, the frame's layout and its read count stay as
    // they were.
    if (key.IsReading()) {
      BlockWindowLayout read;
      dockStateRead = ReadBlockWindowLayout(key, read);
      layout = read;
      ++reads;
    } else {
      WriteBlockWindowLayout(key, layout);
    }
  }
  BlockWindowLayout layout;
  bool dockStateRead = false;
  int reads = 0;
};

// The pointers refer to the vector's own elements, so the vector must neither grow nor go away
// while they are in use.
std::vector<IRegable*> Pointers(std::vector<FakeFrame>& frames) {
  std::vector<IRegable*> out;
  for (FakeFrame& f : frames) out.push_back(&f);
  return out;
}

DocumentLayout SampleDocument() {
  DocumentLayout doc;
  // Bytes that all differ in the last word and in extra make the stored byte order visible.
  doc.object.identity = {1, 2, 3, 4, 5, 0x01020304};
  doc.object.extra = 0xA0B0C0D0;
  doc.openMode = 2;
  doc.parentPath = "Projekt\\Programm \xC3\xA4";
  return doc;
}

class LayoutTest : public ::testing::Test {
 protected:
  RegistrySandbox sandbox_;
};

TEST_F(LayoutTest, DocumentLayoutTreeIsWrittenAndReadBack) {
  std::vector<FakeFrame> written = {FakeFrame(SampleLayout(1)), FakeFrame(SampleLayout(2))};
  {
    // The inner scope ends the writing key's life before the tree is inspected and read back.
    CRegive anyDoc(CRegive::Write, HKEY_CURRENT_USER, kAnyDoc);
    WriteDocumentLayout(anyDoc, SampleDocument(), Pointers(written));
  }

  // The stored form.
  RawKey doc(HKEY_CURRENT_USER, kAnyDoc);
  // Six identity words and then extra, each 32 bits with the low byte first, 28 bytes in all:
  // 0x01020304 becomes 4, 3, 2, 1 and 0xA0B0C0D0 becomes D0, C0, B0, A0.
  const std::vector<BYTE> object = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0,    0,    4,    0,
                                    0, 0, 5, 0, 0, 0, 4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0};
  EXPECT_EQ(doc.Get("Object"), (std::pair<DWORD, std::vector<BYTE>>{REG_BINARY, object}));
  EXPECT_EQ(doc.Get("Path"), (std::pair<DWORD, std::vector<BYTE>>{REG_DWORD, {2, 0, 0, 0}}));
  const std::string name = SampleDocument().parentPath;
  EXPECT_EQ(doc.Get("Name"), (std::pair<DWORD, std::vector<BYTE>>{
                                 REG_SZ, std::vector<BYTE>(name.begin(), name.end())}));
  // Sub-keys count from 0, so Frame1 holds the second frame, the one made from seed 2.
  RawKey frame1(HKEY_CURRENT_USER, std::string(kAnyDoc) + "\\Frames\\Frame1");
  // 44 bytes are a whole WINDOWPLACEMENT: three 4-byte members, two points of 8 bytes and a
  // rectangle of 16.
  EXPECT_EQ(frame1.Get("WindowPlacement").second.size(), 44u);
  EXPECT_EQ(frame1.Get("ZOrder"), (std::pair<DWORD, std::vector<BYTE>>{REG_DWORD, {2, 0, 0, 0}}));
  // SampleLayout sets nothing for this value, yet it has to be stored, because reading a frame
  // without it throws.
  EXPECT_EQ(frame1.Get("OverviewWidth"),
            (std::pair<DWORD, std::vector<BYTE>>{REG_DWORD, {0, 0, 0, 0}}));
  EXPECT_EQ(frame1.Get("IfxBar"), (std::pair<DWORD, std::vector<BYTE>>{REG_BINARY, Bytes(3, 102)}));
  for (const char* pane : {"MainView", "OverView", "ChainOverView"}) {
    RawKey state(HKEY_CURRENT_USER, std::string(kAnyDoc) + "\\Frames\\Frame1\\" + pane);
    EXPECT_EQ(state.Get("State").first, REG_BINARY) << pane;
    // Eight words of 4 bytes each.
    EXPECT_EQ(state.Get("State").second.size(), 32u) << pane;
  }
  RawKey mainView(HKEY_CURRENT_USER, std::string(kAnyDoc) + "\\Frames\\Frame1\\MainView");
  EXPECT_EQ(mainView.Get("State").second[0], 20);  // word 0 of frame 2's main view

  // Read back into two frames.
  std::vector<FakeFrame> read(2);
  CRegive anyDoc(CRegive::Read, HKEY_CURRENT_USER, kAnyDoc);
  const FrameRestorePlan plan = ReadDocumentLayout(anyDoc, Pointers(read));
  EXPECT_EQ(plan.storedFrames, 2u);
  EXPECT_EQ(plan.keep, 2u);
  EXPECT_EQ(plan.create, 0u);
  EXPECT_EQ(plan.destroy, 0u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ExpectSameLayout(read[i].layout, written[i].layout);
    EXPECT_TRUE(read[i].dockStateRead);
  }
  // ReadDocumentLayout hands back only the frame plan, so the object record's way from bytes and
  // back is checked on its own.
  EXPECT_EQ(HostObjectRecord::FromBytes(object.data(), object.size()).ToBytes(),
            SampleDocument().object.ToBytes());
}

TEST_F(LayoutTest, RewritingEmptiesTheStoredLayoutFirst) {
  std::vector<FakeFrame> three(3, FakeFrame(SampleLayout(1)));
  std::vector<FakeFrame> one(1, FakeFrame(SampleLayout(2)));
  {
    CRegive anyDoc(CRegive::Write, HKEY_CURRENT_USER, kAnyDoc);
    WriteDocumentLayout(anyDoc, SampleDocument(), Pointers(three));
    // A value no layout writes, directly on the document's key; Frame1 and Frame2 are the
    // leftovers one level below.
    RawKey(HKEY_CURRENT_USER, kAnyDoc).SetDword("Stray", 1);
  }
  {
    CRegive anyDoc(CRegive::Write, HKEY_CURRENT_USER, kAnyDoc);
    WriteDocumentLayout(anyDoc, SampleDocument(), Pointers(one));
  }
  RawKey frames(HKEY_CURRENT_USER, std::string(kAnyDoc) + "\\Frames");
  EXPECT_EQ(frames.SubKeyCount(), 1u);
  // A type of REG_NONE here means that the value is gone.
  EXPECT_EQ(RawKey(HKEY_CURRENT_USER, kAnyDoc).Get("Stray").first, REG_NONE);
}

// Frames take the stored sub-keys in the registry's enumeration order, which
// for names like Frame10 is not the numeric one.
TEST_F(LayoutTest, ElevenFramesAreRestoredInEnumerationOrder) {
  std::vector<FakeFrame> written;
  for (int i = 0; i < 11; ++i) written.emplace_back(SampleLayout(i + 1));
  {
    CRegive anyDoc(CRegive::Write, HKEY_CURRENT_USER, kAnyDoc);
    WriteDocumentLayout(anyDoc, SampleDocument(), Pointers(written));
  }
  std::vector<FakeFrame> read(11);
  CRegive anyDoc(CRegive::Read, HKEY_CURRENT_USER, kAnyDoc);
  const FrameRestorePlan plan = ReadDocumentLayout(anyDoc, Pointers(read));
  EXPECT_EQ(plan.keep, 11u);

  RawKey frames(HKEY_CURRENT_USER, std::string(kAnyDoc) + "\\Frames");
  for (DWORD i = 0; i < 11; ++i) {
    char name[32] = {};
    // The order is asked from the registry and not assumed. Where names sort as text, Frame10
    // comes before Frame2, so read[2] would hold written[10].
    ASSERT_EQ(RegEnumKey(frames.get(), i, name, sizeof name), ERROR_SUCCESS);
    const int stored = std::stoi(std::string(name).substr(5));  // "Frame<n>"
    SCOPED_TRACE(name);
    ExpectSameLayout(read[i].layout, written[static_cast<std::size_t>(stored)].layout);
  }
}

TEST_F(LayoutTest, RestorePlanMatchesStoredAndOpenFrames) {
  struct Case {
    std::size_t stored;
    std::size_t open;
    FrameRestorePlan plan;  // storedFrames, keep, destroy, firstToCreate, create
  };
  // With something stored, keep is the smaller of the two counts, and creation starts at that
  // sub-key: 3 stored and 1 open keep 1 and create 2 from sub-key 1. With nothing stored, both
  // open frames are kept and firstToCreate is 0.
  const Case cases[] = {
      {3, 1, {3, 1, 0, 1, 2}},  // the open frame takes sub-key 0, two more are created
      {1, 3, {1, 1, 2, 1, 0}},  // frames beyond the stored one are destroyed
      {2, 2, {2, 2, 0, 2, 0}},
      {0, 2, {0, 2, 0, 0, 0}},  // nothing stored: the frames stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " stored, " << c.open << " open");
    std::vector<FakeFrame> written;
    for (std::size_t i = 0; i < c.stored; ++i) written.emplace_back(SampleLayout(int(i) + 1));
    {
      // Each case writes over the one before it, so the stored count is right only because writing
      // empties the old layout first.
      CRegive anyDoc(CRegive::Write, HKEY_CURRENT_USER, kAnyDoc);
      WriteDocumentLayout(anyDoc, SampleDocument(), Pointers(written));
    }
    std::vector<FakeFrame> open(c.open);
    CRegive anyDoc(CRegive::Read, HKEY_CURRENT_USER, kAnyDoc);
    const FrameRestorePlan plan = ReadDocumentLayout(anyDoc, Pointers(open));
    EXPECT_EQ(plan.storedFrames, c.plan.storedFrames);
    EXPECT_EQ(plan.keep, c.plan.keep);
    EXPECT_EQ(plan.destroy, c.plan.destroy);
    EXPECT_EQ(plan.firstToCreate, c.plan.firstToCreate);
    EXPECT_EQ(plan.create, c.plan.create);
    // Only kept frames are read, once each. With nothing stored, keep is 2 but no frame is read.
    for (std::size_t i = 0; i < c.open; ++i)
      EXPECT_EQ(open[i].reads, i < plan.keep && c.stored ? 1 : 0);
    // Without a stored frame there is no sub-key to enumerate.
    if (c.stored > 0 && c.open > 0) {
      RawKey frames(HKEY_CURRENT_USER, std::string(kAnyDoc) + "\\Frames");
      char first[32] = {};
      ASSERT_EQ(RegEnumKey(frames.get(), 0, first, sizeof first), ERROR_SUCCESS);
      ExpectSameLayout(open[0].layout, written[std::stoul(std::string(first).substr(5))].layout);
    }
  }
}

TEST_F(LayoutTest, MissingDockStateIsWrittenFromTheCurrentOne) {
  const std::string frameKey = std::string(kAnyDoc) + "\\Frames\\Frame0";
  {
    CRegive key(CRegive::Write, HKEY_CURRENT_USER, frameKey);
    WriteBlockWindowLayout(key, SampleLayout(4));
    // The record is written whole first, so the docking state is the only value missing.
    key.Value("DockState").Delete();
  }
  CRegive key(CRegive::Read, HKEY_CURRENT_USER, frameKey);
  BlockWindowLayout layout;
  layout.dockState = {9, 8, 7};  // the window's current docking state
  // False reports that no docking state was stored. The caller's bytes stay in the record and are
  // also written to the registry, although the key was opened for reading.
  EXPECT_FALSE(ReadBlockWindowLayout(key, layout));
  EXPECT_EQ(layout.dockState, (std::vector<BYTE>{9, 8, 7}));
  EXPECT_EQ(RawKey(HKEY_CURRENT_USER, frameKey).Get("DockState"),
            (std::pair<DWORD, std::vector<BYTE>>{REG_BINARY, {9, 8, 7}}));
  // The missing value does not cut the read short: the bar's bytes still arrive.
  EXPECT_EQ(layout.ifxBar, SampleLayout(4).ifxBar);
}

TEST_F(LayoutTest, OtherMissingValuesThrowToTheCaller) {
  const std::string frameKey = std::string(kAnyDoc) + "\\Frames\\Frame0";
  for (const char* missing :
       {"WindowPlacement", "IfxInternals", "ZOrder", "OverviewWidth", "IfxBar"}) {
    SCOPED_TRACE(missing);
    {
      CRegive key(CRegive::Write, HKEY_CURRENT_USER, frameKey);
      // Writing the whole record again brings back the value deleted in the previous pass, so just
      // one is missing each time.
      WriteBlockWindowLayout(key, SampleLayout(4));
      key.Value(missing).Delete();
    }
    CRegive key(CRegive::Read, HKEY_CURRENT_USER, frameKey);
    BlockWindowLayout layout;
    EXPECT_THROW(ReadBlockWindowLayout(key, layout), CRegException);
  }
}

}  // namespace
