// The application's profile access and workspace layout.
#include "app/tq_app.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/regive.h"
#include "platform/registry/store.h"
#include "tests/app/app_test_support.h"

namespace {

// Checks how CTqApp stores profile values below its application path and how it saves and restores
// the window layout. Profile tests compare the application's answers with the raw bytes in the
// registry, partly inside a CProfileKeys scope, which keeps keys open and remembers missing ones
// until the outermost scope ends. Workspace tests run against a frame double: saving takes the
// placement, docking state and window order from it, and restoring hands placement and docking
// state back. The path below is spelled out so that a change in the computed path is noticed.
constexpr const char* kWorkspace =
    "Software\\Korvath\\Ovrin\\2.0\\Applications\\Z9-Takro\\Workspace_V5.1";

class FakeBlockWindow : public IZOrderedWindow {
 public:
  void SetZOrder(int position) override { zOrder = position; }
  // Positions start at 0, so -1 means that none was given yet.
  int zOrder = -1;
};

// A main frame double with a placement, a docking state and block windows.
class FakeMainFrame : public IMainFrameLayout {
 public:
  void GetWindowPlacement(WINDOWPLACEMENT& p) override { p = placement; }
  void SetWindowPlacement(const WINDOWPLACEMENT& p) override {
    placement = p;
    ++placementsApplied;
  }
  // The application gets its state object from here and knows it only as a CObject. The casts in
  // GetDockState and SetDockState rely on that object being a FakeDockState.
  std::unique_ptr<CObject> NewDockState() override { return std::make_unique<FakeDockState>(); }
  void GetDockState(CObject& state) override { static_cast<FakeDockState&>(state).bars = dockBars; }
  void SetDockState(CObject& state) override {
    dockBars = static_cast<FakeDockState&>(state).bars;
    ++dockStatesApplied;
  }
  void RecalcLayout() override { ++recalcs; }
  // The pointers lead into the windows vector, so resizing it afterwards would leave them
  // dangling. The vector's order serves as the Z order.
  std::vector<IZOrderedWindow*> BlockWindowsInZOrder() override {
    std::vector<IZOrderedWindow*> out;
    for (auto& w : windows) out.push_back(&w);
    return out;
  }

  WINDOWPLACEMENT placement{};
  std::vector<LONG> dockBars;
  std::vector<FakeBlockWindow> windows;
  // These counters tell a state that was never applied from one applied with the same contents.
  int placementsApplied = 0;
  int dockStatesApplied = 0;
  int recalcs = 0;
};

class TqAppTest : public ::testing::Test {
 protected:
  // Declared first, so the sandbox is in place before app_ is built and goes only after app_ is
  // destroyed.
  RegistrySandbox sandbox_;
  CTqApp app_;
  FakeMainFrame frame_;
  void SetUp() override { app_.SetMainFrameLayout(&frame_); }
};

TEST_F(TqAppTest, ProfileBaseAndWorkspaceKey) {
  EXPECT_EQ(app_.GetProfileBase(), "Korvath\\Ovrin\\2.0\\Applications\\Z9-Takro");
  EXPECT_EQ(app_.GetWorkspaceKeyPath(), kWorkspace);
  // The constructor's name replaces only the last part of the path.
  CTqApp other("Other");
  EXPECT_EQ(other.GetProfileBase(), "Korvath\\Ovrin\\2.0\\Applications\\Other");
}

TEST_F(TqAppTest, BinaryProfileValuesRoundTripBelowTheBase) {
  // With a null third argument the application's own name ends the path, as the raw key below
  // shows; the machine-wide test passes a name that takes its place.
  app_.SetRegistryBase("Korvath\\Ovrin\\2.0\\Applications", HKEY_CURRENT_USER, nullptr);
  const std::vector<BYTE> font = Bytes(60, 1);
  ASSERT_TRUE(app_.WriteUdaBinary("Settings\\Editor", "Font0", font.data(), 60));
  EXPECT_EQ(RawKey(HKEY_CURRENT_USER,
                   "Software\\Korvath\\Ovrin\\2.0\\Applications\\Z9-Takro\\Settings\\Editor")
                .Get("Font0"),
            (std::pair<DWORD, std::vector<BYTE>>{REG_BINARY, font}));

  struct Case {
    const char* what;
    std::vector<BYTE> stored;
    DWORD bufferSize;
    std::vector<BYTE> expectedBuffer;
    DWORD expectedSize;
  };
  // The 0xEE filling makes bytes that the read did not touch recognizable.
  const std::vector<BYTE> fill(60, 0xEE);
  std::vector<BYTE> shortResult = fill;
  // The expected buffer is the 20 stored bytes followed by 40 bytes of filling.
  std::copy_n(Bytes(20, 1).begin(), 20, shortResult.begin());
  // A value longer than the buffer is still a success, and size reports what was copied: 80 bytes
  // stored and 40 bytes of room give 40. CRegvar::GetBinary differs here, as it reports the stored
  // size.
  const Case cases[] = {
      {"same size", Bytes(60, 1), 60, Bytes(60, 1), 60},
      {"shorter value overwrites its leading bytes", Bytes(20, 1), 60, shortResult, 20},
      {"longer value fills the buffer", Bytes(80, 1), 40, Bytes(40, 1), 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(app_.WriteUdaBinary("Settings\\Editor", "Font1", c.stored.data(),
                                    static_cast<DWORD>(c.stored.size())));
    std::vector<BYTE> buffer = fill;
    buffer.resize(c.bufferSize);
    DWORD size = c.bufferSize;
    EXPECT_TRUE(app_.ReadUdaBinary("Settings\\Editor", "Font1", buffer.data(), size));
    EXPECT_EQ(buffer, c.expectedBuffer);
    EXPECT_EQ(size, c.expectedSize);
  }
  std::vector<BYTE> buffer(8);
  DWORD size = 8;
  EXPECT_FALSE(app_.ReadUdaBinary("Settings\\Editor", "Missing", buffer.data(), size));
}

TEST_F(TqAppTest, ProfileAccessFailsWithoutABase) {
  std::vector<BYTE> buffer(4);
  DWORD size = 4;
  // No SetRegistryBase call has been made for this object. The Uda functions need one, whereas
  // GetProfileInt and its relatives work without it, as the tests further down show.
  EXPECT_FALSE(app_.ReadUdaBinary("Settings", "X", buffer.data(), size));
  EXPECT_FALSE(app_.WriteUdaBinary("Settings", "X", buffer.data(), size));
  EXPECT_FALSE(app_.WriteUdaString("Settings", "X", "text"));
  EXPECT_FALSE(app_.GetAppRegistryKey());
}

TEST_F(TqAppTest, MachineWideStringsKeepTheirTerminator) {
  app_.SetRegistryBase("Korvath\\Ovrin\\2.0\\General\\UDA", HKEY_LOCAL_MACHINE, "Baustein");
  ASSERT_TRUE(app_.WriteUdaString("Z9_linklist", "Value", ""));
  ASSERT_TRUE(app_.WriteUdaString("Z9_linklist", "Blocks", "/FB/"));
  RawKey key(HKEY_LOCAL_MACHINE,
             "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UDA\\Baustein\\Z9_linklist");
  // An empty text is stored as one zero byte, not as a value without data. This differs from
  // assigning a text to a CRegvar, which stores no terminator.
  EXPECT_EQ(key.Get("Value"), (std::pair<DWORD, std::vector<BYTE>>{REG_SZ, {0}}));
  EXPECT_EQ(key.Get("Blocks"),
            (std::pair<DWORD, std::vector<BYTE>>{REG_SZ, {'/', 'F', 'B', '/', 0}}));
}

TEST_F(TqAppTest, KeptProfileKeysFollowTheSectionAndCloseWithTheLastScope) {
  const std::string editor = "Software\\" + app_.GetProfileBase() + "\\Settings\\Editor";
  // Taken before any scope exists, as the baseline that shows whether kept handles are closed
  // again.
  const std::size_t handlesBefore = tk::registry::DefaultStore().OpenHandleCount();
  {
    CProfileKeys keep(app_);
    EXPECT_EQ(7, app_.GetProfileInt("Settings\\Editor", "Lines", 7)) << "no section yet: the default";
    ASSERT_TRUE(app_.WriteProfileInt("Settings\\Editor", "Lines", 3));
    EXPECT_EQ(3, app_.GetProfileInt("Settings\\Editor", "Lines", 7)) << "a section made in the scope is read";
    {
      // The inner scope ends while the outer one lives, and its end must not close the shared
      // keys.
      CProfileKeys nested(app_);
      ASSERT_TRUE(app_.WriteProfileString("Settings\\Editor", "Face", "Arial"));
    }
    EXPECT_EQ("Arial", app_.GetProfileString("Settings\\Editor", "Face", ""));
    EXPECT_GT(tk::registry::DefaultStore().OpenHandleCount(), handlesBefore)
        << "kept until the outer scope goes";

    // Someone else deletes the section and makes it again: reads and writes
    // reach the new key.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_CURRENT_USER, editor.c_str()));
    // The kept handle now belongs to a deleted key. The read must notice this and give the
    // default, not the 3 written before.
    EXPECT_EQ(7, app_.GetProfileInt("Settings\\Editor", "Lines", 7));
    ASSERT_TRUE(app_.WriteProfileInt("Settings\\Editor", "Lines", 4));
    EXPECT_EQ(4, app_.GetProfileInt("Settings\\Editor", "Lines", 7));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_CURRENT_USER, editor.c_str()));
    // Recreating the key at once puts a new key under the old path, so finding the path again is
    // not enough: the kept handle still means the old key. This handle is closed with the scope
    // too, which the count after it needs.
    RawKey again(HKEY_CURRENT_USER, editor);
    EXPECT_EQ(7, app_.GetProfileInt("Settings\\Editor", "Lines", 7)) << "the new key is empty";
    ASSERT_TRUE(app_.WriteProfileInt("Settings\\Editor", "Lines", 5));
    // Read through the other handle, which shows that the write reached the new key: 5 as a DWORD
    // with its lowest byte first.
    EXPECT_EQ(again.Get("Lines"), (std::pair<DWORD, std::vector<BYTE>>{REG_DWORD, {5, 0, 0, 0}}));
  }
  EXPECT_EQ(tk::registry::DefaultStore().OpenHandleCount(), handlesBefore);
  EXPECT_EQ(5, app_.GetProfileInt("Settings\\Editor", "Lines", 7)) << "without a scope as before";
}

TEST_F(TqAppTest, ProfileValuesReadBackAsStoredWhateverTheirLength) {
  // Around the size read in one call, and a text with a zero inside; each
  // in a section whose name begins with another's.
  const std::string texts[] = {"",
                               std::string(62, 'a'),
                               std::string(63, 'b'),
                               std::string(64, 'c'),
                               std::string(65, 'd'),
                               std::string(300, 'e'),
                               std::string("x\0y", 3)};
  // A prefix comparison of section names would confuse these, since "Settings\\Editor" also begins
  // "Settings\\Editor2".
  const char* sections[] = {"Settings", "Settings\\Editor", "Settings\\Editor2"};
  // Both rounds expect the same results, because keeping keys open may change the cost of a read
  // but not its answer.
  for (bool kept : {false, true}) {
    std::unique_ptr<CProfileKeys> keep = kept ? std::make_unique<CProfileKeys>(app_) : nullptr;
    for (std::size_t s = 0; s < std::size(sections); ++s) {
      for (std::size_t t = 0; t < std::size(texts); ++t) {
        const std::string entry = "Text" + std::to_string(t);
        // The texts are shifted by one for each section, so a read from the wrong section shows.
        // Text1 is 62 letters "a" in the first section, 63 "b" in the second and 64 "c" in the
        // third.
        ASSERT_TRUE(app_.WriteProfileString(sections[s], entry.c_str(), texts[(t + s) % std::size(texts)]));
      }
      ASSERT_TRUE(app_.WriteProfileInt(sections[s], "Number", -1 - static_cast<int>(s)));
    }
    for (std::size_t s = 0; s < std::size(sections); ++s) {
      RawKey key(HKEY_CURRENT_USER, "Software\\" + app_.GetProfileBase() + "\\" + sections[s]);
      for (std::size_t t = 0; t < std::size(texts); ++t) {
        const std::string entry = "Text" + std::to_string(t);
        const std::string& text = texts[(t + s) % std::size(texts)];
        // The stored bytes cover the full length plus a terminator, so "x\0y" takes four bytes
        // although reading it gives only "x".
        std::vector<BYTE> stored(text.begin(), text.end());
        stored.push_back(0);
        EXPECT_EQ(key.Get(entry.c_str()), (std::pair<DWORD, std::vector<BYTE>>{REG_SZ, stored}))
            << sections[s] << " " << entry << (kept ? " kept" : "");
        // Up to the first zero.
        EXPECT_EQ(text.substr(0, text.find('\0')), app_.GetProfileString(sections[s], entry.c_str(), "-"))
            << sections[s] << " " << entry << (kept ? " kept" : "");
      }
      EXPECT_EQ(-1 - static_cast<int>(s), app_.GetProfileInt(sections[s], "Number", 0)) << sections[s];
      EXPECT_EQ(9, app_.GetProfileInt(sections[s], "Text1", 9)) << "a text is no number";
    }
  }
}

TEST_F(TqAppTest, KeysMissingAtTheFirstReadStayMissingWhileKept) {
  const std::string printer = "Software\\" + app_.GetProfileBase() + "\\Settings\\Printer";
  const std::string machine = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UserInfo";
  {
    CProfileKeys keep(app_);
    EXPECT_EQ(7, app_.GetProfileInt("Settings\\Printer", "Detail", 7));
    EXPECT_EQ("none", app_.ReadHostString(machine, "Company", "none"));
    // Made by someone else meanwhile: not looked for again.
    RawKey(HKEY_CURRENT_USER, printer).SetDword("Detail", 1);
    RawKey(HKEY_LOCAL_MACHINE, machine).SetText("Company", "Firm");
    EXPECT_EQ(7, app_.GetProfileInt("Settings\\Printer", "Detail", 7));
    EXPECT_EQ("none", app_.ReadHostString(machine, "Company", "none"));
    // A key this object makes ends what it remembers as missing.
    ASSERT_TRUE(app_.WriteProfileInt("Settings\\Editor", "Lines", 3));
    // The write went to the Editor section, yet the Printer key and the machine key are both
    // looked for again: making one key drops everything remembered as missing, not just its own
    // path.
    EXPECT_EQ(1, app_.GetProfileInt("Settings\\Printer", "Detail", 7));
    EXPECT_EQ("Firm", app_.ReadHostString(machine, "Company", "none"));
    // A machine key is opened once: its values read as they are now.
    RawKey(HKEY_LOCAL_MACHINE, machine).SetText("Company", "Other");
    // Only the open key is kept, not its values, so a change by someone else is seen at once.
    EXPECT_EQ("Other", app_.ReadHostString(machine, "Company", "none"));
    EXPECT_EQ("anon", app_.ReadHostString(machine, "Name", "anon"));
  }
  // Removes the section made above, so that the next scope meets a missing key again.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_CURRENT_USER, printer.c_str()));
  {
    CProfileKeys keep(app_);
    EXPECT_EQ(7, app_.GetProfileInt("Settings\\Printer", "Detail", 7));
    // Reading a section through the application's key makes the key.
    app_.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
    std::vector<BYTE> buffer(4);
    DWORD size = 4;
    // The read fails because the value is missing, but it has created the section key on the way,
    // and that ends the remembered miss.
    EXPECT_FALSE(app_.ReadUdaBinary("Settings\\Printer", "Other", buffer.data(), size));
    RawKey(HKEY_CURRENT_USER, printer).SetDword("Detail", 0);
    // The stored 0 differs from the default 7, so this proves that the value was really read.
    EXPECT_EQ(0, app_.GetProfileInt("Settings\\Printer", "Detail", 7));
  }
  RegDeleteKey(HKEY_CURRENT_USER, printer.c_str());
  EXPECT_EQ(7, app_.GetProfileInt("Settings\\Printer", "Detail", 7));
  RawKey(HKEY_CURRENT_USER, printer).SetDword("Detail", 1);
  EXPECT_EQ(1, app_.GetProfileInt("Settings\\Printer", "Detail", 7)) << "without a scope every read looks";
}

TEST_F(TqAppTest, WorkspaceRoundTrip) {
  frame_.placement.showCmd = SW_SHOWNORMAL;
  frame_.placement.rcNormalPosition = {10, 20, 640, 480};
  frame_.dockBars = {1, 2, 3};
  // Sized before SaveWorkspace asks for the window pointers.
  frame_.windows.resize(3);
  app_.SaveWorkspace();
  // Saving numbers the windows in the order the frame lists them: 0, 1, 2.
  for (std::size_t i = 0; i < frame_.windows.size(); ++i)
    EXPECT_EQ(frame_.windows[i].zOrder, static_cast<int>(i));
  RawKey workspace(HKEY_CURRENT_USER, kWorkspace);
  EXPECT_EQ(workspace.Get("MainWndPlacement").second.size(), 44u);
  EXPECT_EQ(workspace.Get("DockState").first, REG_BINARY);

  // A second frame and application, so that the registry is the only way the layout can get
  // across.
  FakeMainFrame restored;
  CTqApp app;
  app.SetMainFrameLayout(&restored);
  app.RestoreWorkspace();
  EXPECT_EQ(std::memcmp(&restored.placement, &frame_.placement, sizeof(WINDOWPLACEMENT)), 0);
  EXPECT_EQ(restored.dockBars, frame_.dockBars);
  EXPECT_EQ(restored.dockStatesApplied, 1);
  EXPECT_EQ(restored.recalcs, 1);
}

TEST_F(TqAppTest, UnreadableDockStateIsReplacedByTheCurrentOne) {
  struct Case {
    const char* what;
    std::vector<BYTE> stored;  // empty: no value
    DWORD type;
  };
  // The damaged archive announces five bars and then has a single byte. In all three cases the
  // restore must go on without the stored docking state.
  const Case cases[] = {
      {"missing", {}, REG_NONE},
      {"not binary", {1, 0, 0, 0}, REG_DWORD},
      {"damaged archive", {5, 0, 0, 0, 1}, REG_BINARY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Drops the docking state that the previous case's restore wrote.
      RegDeleteKey(HKEY_CURRENT_USER, kWorkspace);
      RawKey workspace(HKEY_CURRENT_USER, kWorkspace);
      WINDOWPLACEMENT placement{};
      // A readable placement is needed here: without one the restore ends before it gets to the
      // docking state, as the last test shows.
      placement.showCmd = SW_SHOWMAXIMIZED;
      workspace.SetBytes("MainWndPlacement", REG_BINARY,
                         std::vector<BYTE>(reinterpret_cast<BYTE*>(&placement),
                                           reinterpret_cast<BYTE*>(&placement) + 44));
      if (c.type != REG_NONE) workspace.SetBytes("DockState", c.type, c.stored);
    }
    FakeMainFrame frame;
    frame.dockBars = {42};
    CTqApp app;
    app.SetMainFrameLayout(&frame);
    app.RestoreWorkspace();
    EXPECT_EQ(frame.placement.showCmd, SW_SHOWMAXIMIZED);
    // The frame keeps its own bars, as nothing was handed to SetDockState.
    EXPECT_EQ(frame.dockStatesApplied, 0);
    EXPECT_EQ(frame.dockBars, (std::vector<LONG>{42}));

    FakeDockState written;
    CRegive key(CRegive::Read, HKEY_CURRENT_USER, kWorkspace);
    // Reading 42 back shows that the restore also wrote: the frame's current state now stands in
    // place of the unusable value, so the next start can read it.
    key.Value("DockState") >> written;
    EXPECT_EQ(written.bars, (std::vector<LONG>{42}));
  }
}

TEST_F(TqAppTest, RestoreWithoutPlacementChangesNothing) {
  frame_.dockBars = {5};
  app_.RestoreWorkspace();  // the failure is dropped
  EXPECT_EQ(frame_.placementsApplied, 0);
  EXPECT_EQ(frame_.dockStatesApplied, 0);
  // Reading created the empty workspace key.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kWorkspace));
  // No docking state was written either, although the frame has one. The replacement seen in the
  // previous test happens only once the placement has been read.
  EXPECT_EQ(RawKey(HKEY_CURRENT_USER, kWorkspace).ValueCount(), 0u);
}

}  // namespace
