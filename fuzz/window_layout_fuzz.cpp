// Window and dock layouts as they come back from the registry: the
// workspace (main window placement and docking state) and a document's
// stored block window layout (host object record, frames with placement,
// view states, interface editor blocks and the docking state of each
// frame's bars). The input writes values of any type and content at the
// places the readers look (optionally over a complete layout), then the
// application and a document read them as they do at start-up.
//
// A value that cannot be read must end in CRegException (or the documented
// fall-back: an unreadable docking state is replaced by the current one),
// docking states are replaced only when read whole, and nothing else that
// is stored may change.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/sqlite_pool.h"
#include "app/layout_records.h"
#include "app/reg_exception.h"
#include "app/regive.h"
#include "app/tq_app.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/archive.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "platform/ui/dock_state.h"

namespace {

using tkfuzz::Require;

constexpr char kApp[] = "Fuzz";
constexpr char kAppKey[] = "Software\\Korvath\\Ovrin\\2.0\\Applications\\Fuzz";
constexpr char kDocKey[] = "Software\\Korvath\\Ovrin\\2.0\\Applications\\Fuzz\\StoredLayouts\\AnyDoc";

// ---- what is stored: every value below the application's key ----------------
using Values = std::map<std::string, std::pair<DWORD, std::string>>;  // "key\\value" -> type, bytes

void Collect(tk::registry::Store& store, HKEY key, const std::string& path, Values& out, int depth) {
  Require(depth < 16, "the layout tree stays shallow");
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD cch = sizeof name, type = 0, cb = 0;
    LONG rc = store.EnumValue(key, i, name, &cch, nullptr, &type, nullptr, &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    Require(rc == ERROR_SUCCESS, "enumerate the stored values");
    std::string data(cb, '\0');
    cch = sizeof name;
    rc = store.EnumValue(key, i, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &cb);
    Require(rc == ERROR_SUCCESS, "read a stored value");
    data.resize(cb);
    out[path + "\\" + name] = {type, data};
  }
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD cch = sizeof name;
    LONG rc = store.EnumKeyEx(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    Require(rc == ERROR_SUCCESS, "enumerate the stored keys");
    HKEY sub = nullptr;
    Require(store.OpenKeyEx(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS, "open a stored key");
    Collect(store, sub, path + "\\" + name, out, depth + 1);
    store.CloseKey(sub);
  }
}

Values Stored(tk::registry::Store& store) {
  Values out;
  HKEY key = nullptr;
  if (store.OpenKeyEx(HKEY_CURRENT_USER, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  Collect(store, key, "", out, 0);
  store.CloseKey(key);
  return out;
}

// The values stored in the image of a store.
Values Stored(const std::string& image) {
  LONG error = ERROR_SUCCESS;
  const std::unique_ptr<tk::registry::Store> store = tk::registry::Store::OpenImage(image, &error);
  Require(store != nullptr, "open the image of a store");
  return Stored(*store);
}

// Key names from the input may be refused by the registry; those of a
// complete layout may not.
void Put(const std::string& keyPath, const std::string& name, DWORD type, std::string_view bytes, bool must = true) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    Require(!must, "create a layout key");
    return;
  }
  Require(RegSetValueEx(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS,
          "write a layout value");
  RegCloseKey(key);
}

std::string Archived(CDockState& state) {
  CMemFile file(256);
  CArchive ar(&file, CArchive::store);
  state.Serialize(ar);
  ar.Close();
  return std::string(file.Data().begin(), file.Data().begin() + static_cast<long>(file.GetLength()));
}

CDockState SomeBars(int n) {
  CDockState s;
  for (int i = 0; i < n; ++i) {
    CControlBarInfo b;
    b.m_nBarID = 0xE800 + static_cast<UINT>(i);
    b.m_strName = "Bar" + std::to_string(i);
    b.m_bFloating = i == 2;
    b.m_nDockBarID = i == 2 ? AFX_IDW_DOCKBAR_FLOAT : AFX_IDW_DOCKBAR_TOP + static_cast<UINT>(i % 4);
    b.m_nRow = i;
    b.m_pointPos = CPoint(10 * i, 20);
    b.m_size = CSize(100, 24);
    s.m_arrBarInfo.push_back(b);
  }
  return s;
}

std::string Placement(int x) {
  WINDOWPLACEMENT p{};
  p.showCmd = SW_SHOWNORMAL;
  p.rcNormalPosition = {x, x, x + 400, x + 300};
  return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

std::string Words(std::initializer_list<DWORD> words) {
  std::string s;
  for (DWORD w : words)
    for (int i = 0; i < 4; ++i) s += static_cast<char>(w >> (8 * i));
  return s;
}

// A layout as the program writes it, with `frames` block windows.
void WriteComplete(int frames) {
  const std::string ws = std::string(kAppKey) + "\\" + CTqApp::kWorkspaceKey;
  CDockState bars = SomeBars(3);
  Put(ws, "MainWndPlacement", REG_BINARY, Placement(10));
  Put(ws, "DockState", REG_BINARY, Archived(bars));
  Put(kDocKey, "Object", REG_BINARY, Words({1138945, 7, 1138689, 3, 1122305, 1, 0}));
  Put(kDocKey, "Path", REG_DWORD, Words({2}));
  Put(kDocKey, "Name", REG_SZ, "Program\\Blocks");
  for (int f = 0; f < frames; ++f) {
    const std::string fk = std::string(kDocKey) + "\\Frames\\Frame" + std::to_string(f);
    Put(fk, "WindowPlacement", REG_BINARY, Placement(30 * f));
    Put(fk, "ZOrder", REG_DWORD, Words({static_cast<DWORD>(f)}));
    Put(fk, "DockState", REG_BINARY, Archived(bars));
    Put(fk, "OverviewWidth", REG_DWORD, Words({0}));
    Put(fk, "IfxInternals", REG_BINARY, "ifx");
    for (const char* pane : {"MainView", "OverView", "ChainOverView"})
      Put(fk + "\\" + pane, "State", REG_BINARY, Words({1, 0, 0, 0, 0, 100, 0, 1}));
    Put(fk, "IfxBar", REG_BINARY, "");
  }
}

// Every input starts from a copy of a store made once: empty, or holding a
// complete layout with one to three frames. The stores are in memory, made
// from the images of the templates: no file is written per input.
std::string& TemplateImage(int frames) {
  static std::string* images = new std::string[4];
  return images[frames];
}

void StartFrom(int frames) {
  LONG error = ERROR_SUCCESS;
  tk::registry::UseDefaultStore(tk::registry::Store::OpenImage(TemplateImage(frames), &error));
  if (error != ERROR_SUCCESS) tkfuzz::Fail("open the starting store");
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  // Only a store opened from the environment would be a file: there, never
  // a user's own.
  ::setenv("TK_REGISTRY", (tkfuzz::ScratchDir("window_layout") / "registry.db").c_str(), 1);
  // The empty store too: opened from an image, not made anew (its tables
  // created statement by statement) for every input.
  TemplateImage(0) = tk::registry::Store::OpenImage("")->Image();
  for (int frames = 1; frames <= 3; ++frames) {
    StartFrom(0);
    WriteComplete(frames);
    TemplateImage(frames) = tk::registry::DefaultStore().Image();
  }
}

// Where the input may put a value: the places the readers look.
struct Place {
  const char* key;  // below the application's key; %d: a frame number
  const char* name;
};
constexpr Place kPlaces[] = {
    {"Workspace_V5.1", "MainWndPlacement"},  {"Workspace_V5.1", "DockState"},
    {"StoredLayouts\\AnyDoc", "Object"},     {"StoredLayouts\\AnyDoc", "Path"},
    {"StoredLayouts\\AnyDoc", "Name"},       {"StoredLayouts\\AnyDoc\\Frames\\Frame%d", "WindowPlacement"},
    {"StoredLayouts\\AnyDoc\\Frames\\Frame%d", "ZOrder"},
    {"StoredLayouts\\AnyDoc\\Frames\\Frame%d", "DockState"},
    {"StoredLayouts\\AnyDoc\\Frames\\Frame%d", "OverviewWidth"},
    {"StoredLayouts\\AnyDoc\\Frames\\Frame%d", "IfxInternals"},
    {"StoredLayouts\\AnyDoc\\Frames\\Frame%d", "IfxBar"},
    {"StoredLayouts\\AnyDoc\\Frames\\Frame%d\\MainView", "State"},
    {"StoredLayouts\\AnyDoc\\Frames\\Frame%d\\OverView", "State"},
    {"StoredLayouts\\AnyDoc\\Frames\\Frame%d\\ChainOverView", "State"},
    {"StoredLayouts\\AnyDoc\\Frames\\%s", "ZOrder"},  // a frame key of any name
};
constexpr DWORD kTypes[] = {REG_BINARY, REG_DWORD, REG_SZ, REG_NONE, REG_MULTI_SZ, REG_QWORD, REG_EXPAND_SZ};

void WriteFromInput(tkfuzz::Input& in) {
  for (int n = 0; n < 24 && !in.Empty(); ++n) {
    const Place& place = kPlaces[in.Byte() % std::size(kPlaces)];
    std::string key = place.key;
    if (const auto at = key.find("%d"); at != std::string::npos) key.replace(at, 2, std::to_string(in.Byte() % 12));
    if (const auto at = key.find("%s"); at != std::string::npos) {
      std::string name(in.Bytes(in.Byte() % 8));
      for (char& c : name)
        if (c == '\\' || c == '\0') c = '_';
      key.replace(at, 2, name.empty() ? "F" : name);
    }
    const std::uint8_t t = in.Byte();
    const DWORD type = t < 224 ? kTypes[t % std::size(kTypes)] : t;
    const std::string_view bytes = in.Bytes(in.Byte());
    Put(std::string(kAppKey) + "\\" + key, place.name, type, bytes, false);
  }
}

// ---- the readers' callers -----------------------------------------------------
// A main frame as the application's workspace sees it.
class CFrameDouble : public IMainFrameLayout {
 public:
  CDockState current = SomeBars(2);
  CDockState applied;
  bool wasApplied = false;
  WINDOWPLACEMENT placement{};

  void GetWindowPlacement(WINDOWPLACEMENT& p) override { p = placement; }
  void SetWindowPlacement(const WINDOWPLACEMENT& p) override { placement = p; }
  std::unique_ptr<CObject> NewDockState() override { return std::make_unique<CDockState>(); }
  void GetDockState(CObject& state) override { static_cast<CDockState&>(state) = current; }
  void SetDockState(CObject& state) override {
    applied = static_cast<CDockState&>(state);
    wasApplied = true;
  }
  void RecalcLayout() override {}
  std::vector<IZOrderedWindow*> BlockWindowsInZOrder() override { return {}; }
};

// A block window reading its layout and applying the docking state of its bars.
class CBlockWindowDouble : public IRegable {
 public:
  void StoreLayout(CRegive& key) override {
    Require(key.IsReading(), "frames read the layout");
    BlockWindowLayout layout;
    CDockState current = SomeBars(1);
    layout.dockState.clear();
    const std::string archived = Archived(current);
    layout.dockState.assign(archived.begin(), archived.end());
    bool read = false;
    try {
      read = ReadBlockWindowLayout(key, layout);
    } catch (const CRegException&) {
      return;  // the window keeps its layout
    }
    if (!read) {
      // The current docking state was written in place of the unreadable one.
      Require(key.Value("DockState").GetBinary() == std::vector<BYTE>(archived.begin(), archived.end()),
              "an unreadable docking state is replaced by the current one");
      return;
    }
    (void)ViewStateRecord::FromBytes(layout.ifxBar.data(), layout.ifxBar.size());
    CDockState bars = SomeBars(1);
    const CDockState before = bars;
    try {
      CMemFile file(layout.dockState.data(), layout.dockState.size());
      CArchive ar(&file, CArchive::load);
      if (!layout.dockState.empty()) bars.Serialize(ar);
    } catch (const CArchiveException&) {
      Require(bars.m_arrBarInfo == before.m_arrBarInfo, "a docking state that fails to load changes nothing");
      return;
    }
    // What was read stores and reads back the same.
    const std::string again = Archived(bars);
    CDockState copy;
    CMemFile file(reinterpret_cast<const BYTE*>(again.data()), again.size());
    CArchive ar(&file, CArchive::load);
    copy.Serialize(ar);
    Require(copy.m_arrBarInfo == bars.m_arrBarInfo, "a docking state round-trips");
  }
};

void ReadDocument(std::size_t frames) {
  std::vector<std::unique_ptr<CBlockWindowDouble>> windows;
  std::vector<IRegable*> regables;
  for (std::size_t i = 0; i < frames; ++i) {
    windows.push_back(std::make_unique<CBlockWindowDouble>());
    regables.push_back(windows.back().get());
  }
  try {
    CRegive doc(CRegive::Read, HKEY_CURRENT_USER, kDocKey);
    try {
      const std::vector<BYTE> object = doc.Value("Object").GetBinary();
      (void)HostObjectRecord::FromBytes(object.data(), object.size());
      (void)static_cast<int>(doc.Value("Path"));
      (void)doc.Value("Name").Get();
    } catch (const CRegException&) {
    }
    const FrameRestorePlan plan = ReadDocumentLayout(doc, regables);
    Require(plan.keep + plan.destroy == (plan.storedFrames ? frames : plan.keep), "frames kept or destroyed");
    if (plan.storedFrames) {
      Require(plan.keep <= plan.storedFrames && plan.keep + plan.create == plan.storedFrames,
              "every stored frame is taken or created");
      Require(plan.firstToCreate == plan.keep, "frames are created after the kept ones");
    } else {
      Require(plan.keep == frames && plan.destroy == 0 && plan.create == 0, "without stored frames nothing changes");
    }
  } catch (const CRegException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef TK_FUZZ_CAMPAIGN
  [[maybe_unused]] static const bool pooled = (tk_fuzz::SqlitePool::Install(), true);
#endif
  Setup();
  tkfuzz::Input in(data, size);
  const std::uint8_t mode = in.Byte();
  StartFrom(mode & 1 ? 1 + (mode >> 1) % 3 : 0);
  WriteFromInput(in);

  // The store's bytes before and after: only when they differ are its values
  // compared one by one.
  const std::string image = tk::registry::DefaultStore().Image();

  // The workspace, as the application restores it, then a document with a
  // few open block windows.
  CFrameDouble frame;
  CTqApp app(kApp);
  app.SetMainFrameLayout(&frame);
  app.RestoreWorkspace();
  ReadDocument(mode >> 3 & 3);

  // Only docking states that could not be read may have been written: each
  // replaced by the current one of its frame.
  const std::string workspaceDock = std::string("\\") + CTqApp::kWorkspaceKey + "\\DockState";
  const bool unchanged = tk::registry::DefaultStore().Image() == image;
  if (frame.wasApplied && unchanged) {
    HKEY key = nullptr;
    DWORD type = REG_NONE;
    Require(RegOpenKeyEx(HKEY_CURRENT_USER, (std::string(kAppKey) + "\\" + CTqApp::kWorkspaceKey).c_str(), 0,
                         KEY_READ, &key) == ERROR_SUCCESS &&
                RegQueryValueEx(key, "DockState", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
                type == REG_BINARY,
            "only a binary docking state is applied");
    RegCloseKey(key);
  }
  if (unchanged) return 0;
  const Values before = Stored(image);
  const Values after = Stored(tk::registry::DefaultStore());
  if (frame.wasApplied)
    Require(before.count(workspaceDock) && before.at(workspaceDock).first == REG_BINARY,
            "only a binary docking state is applied");
  CDockState one = SomeBars(1);
  const auto frameCurrent = std::make_pair(REG_BINARY, Archived(one));
  const auto mainCurrent = std::make_pair(REG_BINARY, Archived(frame.current));
  for (const auto& [path, value] : after) {
    const auto it = before.find(path);
    if (it != before.end() && it->second == value) continue;
    if (path == workspaceDock) {
      Require(!frame.wasApplied && value == mainCurrent,
              "an unreadable workspace docking state is replaced by the current one");
      continue;
    }
    Require(path.size() > 10 && path.compare(path.size() - 10, 10, "\\DockState") == 0 &&
                path.find("\\Frames\\") != std::string::npos,
            "reading a layout writes nothing but docking states");
    Require(value == frameCurrent, "a frame's unreadable docking state is replaced by the current one");
  }
  for (const auto& [path, value] : before) Require(after.count(path) == 1, "reading a layout deletes nothing");
  return 0;
}
