// The registry wrappers: pass-through to the registry layer, the server
// switch, binding the registry server library, and the functions looked up
// by name in the system library.
#include "compiler/registry/z9reg.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compiler/registry/functions.h"
#include "compiler/registry/z9reg_testing.h"
#include "tests/compiler/registry_sandbox.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSwitchKey = "SOFTWARE\\Korvath\\Ovrin\\Z9REGSX";
constexpr const char* kPathsKey = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Paths";
const HKEY kBogus = reinterpret_cast<HKEY>(std::uintptr_t{0x7FFF1234});

// One set of the 30 registry functions: the registry layer's or the wrappers'.
struct Api {
#define TK_TEST_FIELD(n) decltype(&Reg##n) n;
  TK_Z9REG_FUNCTIONS(TK_TEST_FIELD)
#undef TK_TEST_FIELD
};
#define TK_TEST_SYSTEM(n) &Reg##n,
const Api kSystem = {TK_Z9REG_FUNCTIONS(TK_TEST_SYSTEM)};
#undef TK_TEST_SYSTEM
#define TK_TEST_WRAPPER(n) &Z9Reg##n,
const Api kWrapper = {TK_Z9REG_FUNCTIONS(TK_TEST_WRAPPER)};
#undef TK_TEST_WRAPPER

// What one run of a case may use; names carry a tag so that runs do not
// meet each other's keys and files.
struct CaseRun {
  std::string tag;
  fs::path dir;
  std::vector<HKEY> opened;

  ~CaseRun() {
    for (HKEY h : opened) RegCloseKey(h);
  }
  std::string Path(const std::string& leaf = "") const {
    return "Software\\Pass\\" + tag + (leaf.empty() ? "" : "\\" + leaf);
  }
  // Creates the key through the registry layer; closed at the end of the run.
  HKEY Key(const std::string& leaf = "") {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Path(leaf).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &h, nullptr),
              ERROR_SUCCESS);
    opened.push_back(h);
    return h;
  }
  HKEY Keep(HKEY h) {
    if (h) opened.push_back(h);
    return h;
  }
  std::string File(const char* name) const { return (dir / (tag + name)).string(); }
};

void SetDword(HKEY key, const char* name, DWORD v) {
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
            ERROR_SUCCESS);
}

std::string Rc(LONG rc) { return "rc=" + std::to_string(rc); }

using Call = std::function<std::string(const Api&, CaseRun&)>;

struct PassCase {
  const char* function;
  Call good;                 // valid arguments
  std::optional<Call> bad;   // invalid arguments (none for functions without any)
  bool goodSucceeds = true;  // false where the registry layer refuses the operation itself
};

std::vector<PassCase> PassCases() {
  return {
      {"CloseKey", [](const Api& api, CaseRun& r) { return Rc(api.CloseKey(r.Key())); },
       [](const Api& api, CaseRun&) { return Rc(api.CloseKey(kBogus)); }},
      {"ConnectRegistry",
       [](const Api& api, CaseRun& r) {
         HKEY h = nullptr;
         LONG rc = api.ConnectRegistry(nullptr, HKEY_CURRENT_USER, &h);
         return Rc(rc) + (r.Keep(h) ? " key" : " none");
       },
       [](const Api& api, CaseRun&) {
         HKEY h = nullptr;
         return Rc(api.ConnectRegistry("\\\\elsewhere", HKEY_CURRENT_USER, &h));
       }},
      {"CreateKey",
       [](const Api& api, CaseRun& r) {
         HKEY h = nullptr;
         LONG rc = api.CreateKey(HKEY_CURRENT_USER, r.Path("New").c_str(), &h);
         return Rc(rc) + (r.Keep(h) ? " key" : " none");
       },
       [](const Api& api, CaseRun&) {
         HKEY h = nullptr;
         return Rc(api.CreateKey(kBogus, "New", &h));
       }},
      {"CreateKeyEx",
       [](const Api& api, CaseRun& r) {
         r.Key("Old");
         std::string out;
         for (const char* leaf : {"New", "Old"}) {
           HKEY h = nullptr;
           DWORD disposition = 0;
           LONG rc = api.CreateKeyEx(HKEY_CURRENT_USER, r.Path(leaf).c_str(), 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &h, &disposition);
           r.Keep(h);
           out += Rc(rc) + " disposition=" + std::to_string(disposition) + ";";
         }
         return out;
       },
       [](const Api& api, CaseRun& r) {
         HKEY h = nullptr;
         return Rc(api.CreateKeyEx(HKEY_CURRENT_USER, r.Path("X").c_str(), 0, nullptr, 0x4000,
                                   KEY_ALL_ACCESS, nullptr, &h, nullptr));
       }},
      {"DeleteKey",
       [](const Api& api, CaseRun& r) {
         RegCloseKey(r.Key("Gone"));
         r.opened.pop_back();
         LONG rc = api.DeleteKey(HKEY_CURRENT_USER, r.Path("Gone").c_str());
         HKEY h = nullptr;
         return Rc(rc) + " reopen " +
                Rc(RegOpenKeyEx(HKEY_CURRENT_USER, r.Path("Gone").c_str(), 0, KEY_READ, &h));
       },
       [](const Api& api, CaseRun& r) {
         return Rc(api.DeleteKey(HKEY_CURRENT_USER, r.Path("Missing").c_str()));
       }},
      {"DeleteValue",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         SetDword(h, "V", 1);
         LONG rc = api.DeleteValue(h, "V");
         return Rc(rc) + " then " + Rc(RegQueryValueEx(h, "V", nullptr, nullptr, nullptr, nullptr));
       },
       [](const Api& api, CaseRun& r) { return Rc(api.DeleteValue(r.Key(), "Missing")); }},
      {"DisablePredefinedCache",
       [](const Api& api, CaseRun&) { return Rc(api.DisablePredefinedCache()); }, std::nullopt},
      {"EnumKey",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         r.Key("Child");
         char name[32] = {};
         LONG rc = api.EnumKey(h, 0, name, sizeof name);
         return Rc(rc) + " " + name;
       },
       [](const Api& api, CaseRun& r) {
         char name[32] = {};
         return Rc(api.EnumKey(r.Key(), 5, name, sizeof name));
       }},
      {"EnumKeyEx",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         r.Key("Child");
         char name[32] = {};
         DWORD length = sizeof name;
         LONG rc = api.EnumKeyEx(h, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
         return Rc(rc) + " " + name + " " + std::to_string(length);
       },
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         r.Key("LongChildName");
         char name[4] = {};
         DWORD length = sizeof name;
         return Rc(api.EnumKeyEx(h, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
       }},
      {"EnumValue",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         SetDword(h, "Val", 7);
         char name[32] = {};
         DWORD length = sizeof name, type = 0, data = 0, size = 4;
         LONG rc = api.EnumValue(h, 0, name, &length, nullptr, &type,
                                 reinterpret_cast<BYTE*>(&data), &size);
         return Rc(rc) + " " + name + " " + std::to_string(type) + " " + std::to_string(data);
       },
       [](const Api& api, CaseRun& r) {
         char name[32] = {};
         DWORD length = sizeof name;
         return Rc(api.EnumValue(r.Key(), 3, name, &length, nullptr, nullptr, nullptr, nullptr));
       }},
      {"FlushKey", [](const Api& api, CaseRun& r) { return Rc(api.FlushKey(r.Key())); },
       [](const Api& api, CaseRun&) { return Rc(api.FlushKey(kBogus)); }},
      {"GetKeySecurity",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         DWORD size = 0;
         LONG first = api.GetKeySecurity(h, 4, nullptr, &size);
         std::vector<BYTE> sd(size);
         LONG second = api.GetKeySecurity(h, 4, sd.data(), &size);
         return Rc(second) + " size=" + std::to_string(size) + " first " + Rc(first);
       },
       [](const Api& api, CaseRun&) {
         DWORD size = 0;
         return Rc(api.GetKeySecurity(kBogus, 4, nullptr, &size));
       }},
      {"LoadKey",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key("Hive");
         SetDword(h, "V", 3);
         EXPECT_EQ(RegSaveKey(h, r.File("hive").c_str(), nullptr), ERROR_SUCCESS);
         LONG rc = api.LoadKey(HKEY_USERS, r.tag.c_str(), r.File("hive").c_str());
         HKEY loaded = nullptr;
         LONG open = RegOpenKeyEx(HKEY_USERS, r.tag.c_str(), 0, KEY_READ, &loaded);
         if (loaded) RegCloseKey(loaded);
         RegUnLoadKey(HKEY_USERS, r.tag.c_str());
         return Rc(rc) + " open " + Rc(open);
       },
       [](const Api& api, CaseRun& r) {
         return Rc(api.LoadKey(HKEY_USERS, r.tag.c_str(), r.File("missing").c_str()));
       }},
      {"NotifyChangeKeyValue",
       [](const Api& api, CaseRun& r) {
         // Another thread keeps changing the key until the wait has ended.
         HKEY watched = r.Key("Watched");
         HKEY writer = r.Key("Watched");
         std::atomic<bool> done{false};
         std::thread changer([&] {
           DWORD n = 0;
           while (!done) {
             RegSetValueEx(writer, "Tick", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
             ++n;
             std::this_thread::yield();
           }
         });
         LONG rc =
             api.NotifyChangeKeyValue(watched, FALSE, REG_NOTIFY_CHANGE_LAST_SET, nullptr, FALSE);
         done = true;
         changer.join();
         return Rc(rc);
       },
       [](const Api& api, CaseRun& r) {
         return Rc(api.NotifyChangeKeyValue(r.Key(), FALSE, 0, nullptr, FALSE));
       }},
      {"OpenCurrentUser",
       [](const Api& api, CaseRun& r) {
         HKEY h = nullptr;
         LONG rc = api.OpenCurrentUser(KEY_READ, &h);
         return Rc(rc) + (r.Keep(h) ? " key" : " none");
       },
       [](const Api& api, CaseRun&) { return Rc(api.OpenCurrentUser(KEY_READ, nullptr)); }},
      {"OpenKey",
       [](const Api& api, CaseRun& r) {
         r.Key("Here");
         HKEY h = nullptr;
         LONG rc = api.OpenKey(HKEY_CURRENT_USER, r.Path("Here").c_str(), &h);
         return Rc(rc) + (r.Keep(h) ? " key" : " none");
       },
       [](const Api& api, CaseRun& r) {
         HKEY h = nullptr;
         return Rc(api.OpenKey(HKEY_CURRENT_USER, r.Path("Missing").c_str(), &h));
       }},
      {"OpenKeyEx",
       [](const Api& api, CaseRun& r) {
         r.Key("Here");
         HKEY h = nullptr;
         LONG rc = api.OpenKeyEx(HKEY_CURRENT_USER, r.Path("Here").c_str(), 0, KEY_READ, &h);
         return Rc(rc) + (r.Keep(h) ? " key" : " none");
       },
       [](const Api& api, CaseRun& r) {
         HKEY h = nullptr;
         return Rc(api.OpenKeyEx(HKEY_CURRENT_USER, r.Path("Missing").c_str(), 0, KEY_READ, &h));
       }},
      {"OpenUserClassesRoot",
       [](const Api& api, CaseRun& r) {
         HKEY h = nullptr;
         LONG rc = api.OpenUserClassesRoot(nullptr, 0, KEY_READ, &h);
         return Rc(rc) + (r.Keep(h) ? " key" : " none");
       },
       [](const Api& api, CaseRun&) {
         HKEY h = nullptr;
         return Rc(api.OpenUserClassesRoot(nullptr, 1, KEY_READ, &h));
       }},
      {"OverridePredefKey",
       [](const Api& api, CaseRun& r) {
         HKEY target = r.Key("Target");
         SetDword(target, "Mark", 1);
         LONG rc = api.OverridePredefKey(HKEY_CURRENT_CONFIG, target);
         LONG seen =
             RegQueryValueEx(HKEY_CURRENT_CONFIG, "Mark", nullptr, nullptr, nullptr, nullptr);
         RegOverridePredefKey(HKEY_CURRENT_CONFIG, nullptr);
         return Rc(rc) + " seen " + Rc(seen);
       },
       [](const Api& api, CaseRun& r) { return Rc(api.OverridePredefKey(kBogus, r.Key())); }},
      {"QueryInfoKey",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         r.Key("ChildKey");
         SetDword(h, "Value1", 1);
         DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
         LONG rc = api.QueryInfoKey(h, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                                    &values, &maxName, &maxData, nullptr, nullptr);
         return Rc(rc) + " " + std::to_string(subKeys) + "/" + std::to_string(maxSubKey) + "/" +
                std::to_string(values) + "/" + std::to_string(maxName) + "/" +
                std::to_string(maxData);
       },
       [](const Api& api, CaseRun&) {
         DWORD subKeys = 0;
         return Rc(api.QueryInfoKey(kBogus, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr));
       }},
      {"QueryMultipleValues",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         SetDword(h, "A", 1);
         SetDword(h, "B", 2);
         char a[] = "A", b[] = "B";
         VALENT list[2];
         list[0].ve_valuename = a;
         list[1].ve_valuename = b;
         char buffer[16] = {};
         DWORD total = sizeof buffer;
         LONG rc = api.QueryMultipleValues(h, list, 2, buffer, &total);
         return Rc(rc) + " total=" + std::to_string(total) +
                " len=" + std::to_string(list[1].ve_valuelen);
       },
       [](const Api& api, CaseRun& r) {
         char missing[] = "Missing";
         VALENT list[1];
         list[0].ve_valuename = missing;
         char buffer[16] = {};
         DWORD total = sizeof buffer;
         return Rc(api.QueryMultipleValues(r.Key(), list, 1, buffer, &total));
       }},
      {"QueryValue",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         EXPECT_EQ(RegSetValue(h, "Sub", REG_SZ, "text", 4), ERROR_SUCCESS);
         char data[16] = {};
         LONG size = sizeof data;
         LONG rc = api.QueryValue(h, "Sub", data, &size);
         return Rc(rc) + " " + data + " " + std::to_string(size);
       },
       [](const Api& api, CaseRun& r) {
         char data[16] = {};
         LONG size = sizeof data;
         return Rc(api.QueryValue(r.Key(), "Missing", data, &size));
       }},
      {"QueryValueEx",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         SetDword(h, "V", 0x01020304);
         DWORD type = 0, data = 0, size = 4;
         LONG rc = api.QueryValueEx(h, "V", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
         return Rc(rc) + " " + std::to_string(type) + " " + std::to_string(data);
       },
       [](const Api& api, CaseRun& r) {
         DWORD size = 0;
         return Rc(api.QueryValueEx(r.Key(), "Missing", nullptr, nullptr, nullptr, &size));
       }},
      {"ReplaceKey",
       [](const Api& api, CaseRun& r) {
         return Rc(api.ReplaceKey(r.Key(), nullptr, r.File("new").c_str(), r.File("old").c_str()));
       },
       [](const Api& api, CaseRun& r) {
         return Rc(api.ReplaceKey(kBogus, nullptr, r.File("new").c_str(), r.File("old").c_str()));
       },
       false},
      {"RestoreKey",
       [](const Api& api, CaseRun& r) {
         HKEY source = r.Key("Source");
         SetDword(source, "V", 5);
         EXPECT_EQ(RegSaveKey(source, r.File("saved").c_str(), nullptr), ERROR_SUCCESS);
         HKEY target = r.Key("Target");
         LONG rc = api.RestoreKey(target, r.File("saved").c_str(), 0);
         DWORD v = 0, size = 4;
         RegQueryValueEx(target, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
         return Rc(rc) + " v=" + std::to_string(v);
       },
       [](const Api& api, CaseRun& r) {
         return Rc(api.RestoreKey(r.Key(), r.File("missing").c_str(), 0));
       }},
      {"SaveKey",
       [](const Api& api, CaseRun& r) {
         LONG rc = api.SaveKey(r.Key(), r.File("saved").c_str(), nullptr);
         return Rc(rc) + (fs::exists(r.File("saved")) ? " file" : " no file");
       },
       [](const Api& api, CaseRun& r) {
         return Rc(api.SaveKey(r.Key(), (r.dir / "no-folder" / "saved").c_str(), nullptr));
       }},
      {"SetKeySecurity",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         DWORD size = 0;
         RegGetKeySecurity(h, 4, nullptr, &size);
         std::vector<BYTE> sd(size);
         EXPECT_EQ(RegGetKeySecurity(h, 4, sd.data(), &size), ERROR_SUCCESS);
         return Rc(api.SetKeySecurity(h, 4, sd.data()));
       },
       [](const Api& api, CaseRun& r) { return Rc(api.SetKeySecurity(r.Key(), 4, nullptr)); }},
      {"SetValue",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         LONG rc = api.SetValue(h, "Sub", REG_SZ, "abc", 3);
         char data[16] = {};
         LONG size = sizeof data;
         RegQueryValue(h, "Sub", data, &size);
         return Rc(rc) + " " + data;
       },
       [](const Api& api, CaseRun& r) {
         return Rc(api.SetValue(r.Key(), "Sub", REG_DWORD, "abc", 3));
       }},
      {"SetValueEx",
       [](const Api& api, CaseRun& r) {
         HKEY h = r.Key();
         const BYTE data[3] = {1, 2, 3};
         LONG rc = api.SetValueEx(h, "Bin", 0, REG_BINARY, data, 3);
         DWORD type = 0, size = 0;
         RegQueryValueEx(h, "Bin", nullptr, &type, nullptr, &size);
         return Rc(rc) + " " + std::to_string(type) + " " + std::to_string(size);
       },
       [](const Api& api, CaseRun&) {
         const BYTE data[1] = {1};
         return Rc(api.SetValueEx(kBogus, "Bin", 0, REG_BINARY, data, 1));
       }},
      {"UnLoadKey",
       [](const Api& api, CaseRun& r) {
         EXPECT_EQ(RegSaveKey(r.Key("Hive"), r.File("hive").c_str(), nullptr), ERROR_SUCCESS);
         EXPECT_EQ(RegLoadKey(HKEY_USERS, r.tag.c_str(), r.File("hive").c_str()), ERROR_SUCCESS);
         return Rc(api.UnLoadKey(HKEY_USERS, r.tag.c_str()));
       },
       [](const Api& api, CaseRun& r) { return Rc(api.UnLoadKey(HKEY_USERS, r.tag.c_str())); }},
  };
}

// Where the switch and the server paths point before the first wrapper call.
enum class Setup { NoSwitchKey, SwitchOff, SwitchOnWithoutLibrary };

// A copy, not a link: a bound server stays loaded for the life of the
// process, so each test needs a library of its own to find its own folder.
void InstallServer(const fs::path& ovrinDir, const char* library) {
  fs::create_directories(ovrinDir / "Z9BIN");
  fs::copy_file(library, ovrinDir / "Z9BIN" / "regserver.so");
}

void Configure(Setup setup, const fs::path& dir) {
  if (setup == Setup::NoSwitchKey) return;
  RawKey(HKEY_LOCAL_MACHINE, kSwitchKey)
      .SetDword("ServerEnabled", setup == Setup::SwitchOff ? 0 : 1);
  const fs::path ovrin = dir / "ovrin";
  RawKey(HKEY_LOCAL_MACHINE, kPathsKey).SetText("Ovrin_Dir", ovrin.string());
  setenv("TK_REGSERVER_STORE", (dir / "server.db").c_str(), 1);
  // With the switch off a working server is in place, so that a call that
  // reached it would show.
  if (setup == Setup::SwitchOff) InstallServer(ovrin, TK_TEST_REGSERVER);
}

class PassThroughTest : public ::testing::TestWithParam<Setup> {
 protected:
  RegistrySandbox sandbox_;
};

TEST_P(PassThroughTest, EveryWrapperGivesTheRegistryFunctionsResult) {
  Configure(GetParam(), sandbox_.Dir());
  int runs = 0;
  for (const PassCase& c : PassCases()) {
    SCOPED_TRACE(c.function);
    const std::pair<const char*, const Call*> calls[] = {{"good", &c.good},
                                                         {"bad", c.bad ? &*c.bad : nullptr}};
    for (const auto& [kind, call] : calls) {
      if (!call) continue;
      SCOPED_TRACE(kind);
      CaseRun system{std::string("s").append(std::to_string(++runs)), sandbox_.Dir(), {}};
      CaseRun wrapped{std::string("w").append(std::to_string(++runs)), sandbox_.Dir(), {}};
      const std::string expected = (*call)(kSystem, system);
      EXPECT_EQ((*call)(kWrapper, wrapped), expected);
      const bool succeeded = expected.rfind("rc=0", 0) == 0;
      EXPECT_EQ(succeeded, std::string(kind) == "good" && c.goodSucceeds) << expected;
    }
  }
  EXPECT_EQ(Z9RegServiceIsEnabled(), GetParam() == Setup::SwitchOnWithoutLibrary ? 1 : 0);
  EXPECT_FALSE(tk::z9reg::ServerBoundForTests());
  EXPECT_FALSE(fs::exists(sandbox_.Dir() / "server.db"));
}

INSTANTIATE_TEST_SUITE_P(Switch, PassThroughTest,
                         ::testing::Values(Setup::NoSwitchKey, Setup::SwitchOff,
                                           Setup::SwitchOnWithoutLibrary),
                         [](const ::testing::TestParamInfo<Setup>& info) -> std::string {
                           switch (info.param) {
                             case Setup::NoSwitchKey:
                               return "NoSwitchKey";
                             case Setup::SwitchOff:
                               return "SwitchOff";
                             case Setup::SwitchOnWithoutLibrary:
                               return "SwitchOnWithoutLibrary";
                           }
                           return "Unknown";
                         });

TEST(ServerSwitchTest, IsOnOnlyForTheDwordOne) {
  struct Case {
    const char* what;
    std::function<void(RawKey&)> write;
    LONG expected;
  };
  const Case cases[] = {
      {"1", [](RawKey& k) { k.SetDword("ServerEnabled", 1); }, 1},
      {"0", [](RawKey& k) { k.SetDword("ServerEnabled", 0); }, 0},
      {"2", [](RawKey& k) { k.SetDword("ServerEnabled", 2); }, 0},
      {"text", [](RawKey& k) { k.SetText("ServerEnabled", "1"); }, 0},
      {"value missing", [](RawKey&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegistrySandbox sandbox;
    {
      RawKey key(HKEY_LOCAL_MACHINE, kSwitchKey);
      c.write(key);
    }
    EXPECT_EQ(Z9RegServiceIsEnabled(), c.expected);
    // Read once: a later change is not seen.
    RawKey(HKEY_LOCAL_MACHINE, kSwitchKey).SetDword("ServerEnabled", c.expected ? 0 : 1);
    EXPECT_EQ(Z9RegServiceIsEnabled(), c.expected);
  }
}

// With the switch on but no usable server library, the wrappers fall back to
// the registry layer, and the library is not looked for again even once it
// is in place.
TEST(ServerBindingTest, UnusableServerFallsBackAndIsNotLookedForAgain) {
  struct Case {
    const char* what;
    bool writeOvrinDir;
    const char* library;  // null: none installed
    int loadAttempts;
  };
  const Case cases[] = {
      {"no Ovrin_Dir", false, nullptr, 0},
      {"no library", true, nullptr, 1},
      {"library lacking functions", true, TK_TEST_PARTIAL_REGSERVER, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegistrySandbox sandbox;
    const fs::path ovrin = sandbox.Dir() / "ovrin";
    RawKey(HKEY_LOCAL_MACHINE, kSwitchKey).SetDword("ServerEnabled", 1);
    if (c.writeOvrinDir) RawKey(HKEY_LOCAL_MACHINE, kPathsKey).SetText("Ovrin_Dir", ovrin.string());
    if (c.library) InstallServer(ovrin, c.library);
    setenv("TK_REGSERVER_STORE", (sandbox.Dir() / "server.db").c_str(), 1);

    HKEY key = nullptr;
    ASSERT_EQ(Z9RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Fallback", 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(Z9RegServiceIsEnabled(), 1);
    EXPECT_FALSE(tk::z9reg::ServerBoundForTests());
    EXPECT_EQ(tk::z9reg::ServerLoadAttemptsForTests(), c.loadAttempts);

    if (!c.library) InstallServer(ovrin, TK_TEST_REGSERVER);
    if (!c.writeOvrinDir)
      RawKey(HKEY_LOCAL_MACHINE, kPathsKey).SetText("Ovrin_Dir", ovrin.string());
    const DWORD v = 11;
    EXPECT_EQ(Z9RegSetValueEx(key, "V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(Z9RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_FALSE(tk::z9reg::ServerBoundForTests());
    EXPECT_EQ(tk::z9reg::ServerLoadAttemptsForTests(), c.loadAttempts);

    RawKey stored(HKEY_CURRENT_USER, "Software\\Fallback");
    EXPECT_EQ(stored.Get("V"), (std::pair<DWORD, std::vector<BYTE>>{REG_DWORD, {11, 0, 0, 0}}));
    EXPECT_FALSE(fs::exists(sandbox.Dir() / "server.db"));
  }
}

LONG ReadDword(tk::registry::Store& store, const char* path, const char* name, DWORD& value) {
  HKEY key = nullptr;
  LONG rc = store.OpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD size = 4;
  rc = store.QueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  store.CloseKey(key);
  return rc;
}

// Writes HKEY_CURRENT_USER "Software\Served" "Answer" = 42 through the
// wrappers and reads it back through them.
void WriteThroughWrappers() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(Z9RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Served", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const DWORD answer = 42;
  EXPECT_EQ(Z9RegSetValueEx(key, "Answer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&answer), 4),
            ERROR_SUCCESS);
  DWORD read = 0, size = 4, type = 0;
  EXPECT_EQ(Z9RegQueryValueEx(key, "Answer", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(read, 42u);
  EXPECT_EQ(Z9RegCloseKey(key), ERROR_SUCCESS);
}

TEST(ServerBindingTest, CallsLandInTheServersStore) {
  RegistrySandbox sandbox;
  const fs::path ovrin = sandbox.Dir() / "ovrin";
  RawKey(HKEY_LOCAL_MACHINE, kSwitchKey).SetDword("ServerEnabled", 1);
  RawKey(HKEY_LOCAL_MACHINE, kPathsKey).SetText("Ovrin_Dir", ovrin.string());
  InstallServer(ovrin, TK_TEST_REGSERVER);
  setenv("TK_REGSERVER_STORE", (sandbox.Dir() / "server.db").c_str(), 1);

  WriteThroughWrappers();
  EXPECT_TRUE(tk::z9reg::ServerBoundForTests());
  EXPECT_EQ(tk::z9reg::ServerLoadAttemptsForTests(), 1);

  // The functions looked up by name go to the server too while it is bound.
  tk::z9reg::SetSystemLibraryTestHook({.loadable = false, .missingFunctions = {}});
  HKEY user = nullptr;
  EXPECT_EQ(Z9RegOpenCurrentUser(KEY_READ, &user), ERROR_SUCCESS);
  EXPECT_EQ(Z9RegCloseKey(user), ERROR_SUCCESS);
  EXPECT_EQ(Z9RegDisablePredefinedCache(), ERROR_SUCCESS);

  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Served", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  tk::z9reg::ResetForTests();  // unbinds the server; its store stays open

  auto server = tk::registry::Store::Open((sandbox.Dir() / "server.db").string());
  ASSERT_TRUE(server);
  DWORD value = 0;
  EXPECT_EQ(ReadDword(*server, "Software\\Served", "Answer", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 42u);
}

TEST(ServerBindingTest, ServerStoreDefaultsToTheLibrarysFolder) {
  RegistrySandbox sandbox;
  const fs::path ovrin = sandbox.Dir() / "ovrin";
  RawKey(HKEY_LOCAL_MACHINE, kSwitchKey).SetDword("ServerEnabled", 1);
  RawKey(HKEY_LOCAL_MACHINE, kPathsKey).SetText("Ovrin_Dir", ovrin.string());
  InstallServer(ovrin, TK_TEST_REGSERVER);

  WriteThroughWrappers();
  tk::z9reg::ResetForTests();

  auto server = tk::registry::Store::Open((ovrin / "Z9BIN" / "regserver.db").string());
  ASSERT_TRUE(server);
  DWORD value = 0;
  EXPECT_EQ(ReadDword(*server, "Software\\Served", "Answer", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 42u);
}

// The server module keeps its calls to itself when another library with the
// same export names is loaded for everyone.
TEST(ServerBindingTest, ServerWorksBesideGloballyLoadedWrappers) {
  RegistrySandbox sandbox;
  void* tkcomp = dlopen(TK_TEST_TKCOMP, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  ASSERT_NE(tkcomp, nullptr) << dlerror();
  setenv("TK_REGSERVER_STORE", (sandbox.Dir() / "server.db").c_str(), 1);
  void* server = dlopen(TK_TEST_REGSERVER, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(server, nullptr) << dlerror();

  auto create = reinterpret_cast<decltype(&RegCreateKey)>(dlsym(server, "Z9RegCreateKey"));
  auto setValue = reinterpret_cast<decltype(&RegSetValue)>(dlsym(server, "Z9RegSetValue"));
  auto close = reinterpret_cast<decltype(&RegCloseKey)>(dlsym(server, "Z9RegCloseKey"));
  ASSERT_TRUE(create && setValue && close);
  HKEY key = nullptr;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Served", &key), ERROR_SUCCESS);
  EXPECT_EQ(setValue(key, nullptr, REG_SZ, "server", 6), ERROR_SUCCESS);
  EXPECT_EQ(close(key), ERROR_SUCCESS);
  dlclose(server);
  dlclose(tkcomp);

  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Served"));
  auto store = tk::registry::Store::Open((sandbox.Dir() / "server.db").string());
  ASSERT_TRUE(store);
  char text[16] = {};
  LONG size = sizeof text;
  EXPECT_EQ(store->QueryValue(HKEY_CURRENT_USER, "Software\\Served", text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "server");
}

TEST(ByNameTest, SystemLibraryMissingOrFunctionMissing) {
  struct Case {
    const char* what;
    tk::z9reg::SystemLibraryTestHook hook;
    LONG disableCache, openCurrentUser, openClassesRoot;
  };
  const Case cases[] = {
      {"library present", {}, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
      {"library missing", {.loadable = false, .missingFunctions = {}}, 2, 2, 2},
      {"RegOpenCurrentUser missing",
       {.loadable = true, .missingFunctions = {"RegOpenCurrentUser"}},
       ERROR_SUCCESS,
       1,
       ERROR_SUCCESS},
      {"all three missing",
       {.loadable = true,
        .missingFunctions = {"RegDisablePredefinedCache", "RegOpenCurrentUser",
                             "RegOpenUserClassesRoot"}},
       1,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegistrySandbox sandbox;
    tk::z9reg::SetSystemLibraryTestHook(c.hook);
    HKEY user = nullptr, classes = nullptr;
    EXPECT_EQ(Z9RegDisablePredefinedCache(), c.disableCache);
    EXPECT_EQ(Z9RegOpenCurrentUser(KEY_READ, &user), c.openCurrentUser);
    EXPECT_EQ(Z9RegOpenUserClassesRoot(nullptr, 0, KEY_READ, &classes), c.openClassesRoot);
    if (user) RegCloseKey(user);
    if (classes) RegCloseKey(classes);
  }
}

TEST(ByNameTest, LoadedLibraryAndFoundFunctionsStay) {
  RegistrySandbox sandbox;
  HKEY user = nullptr;
  tk::z9reg::SetSystemLibraryTestHook(
      {.loadable = true, .missingFunctions = {"RegOpenCurrentUser"}});
  EXPECT_EQ(Z9RegOpenCurrentUser(KEY_READ, &user), ERROR_INVALID_FUNCTION);
  // A missing function is looked up again on the next call ...
  tk::z9reg::SetSystemLibraryTestHook({});
  EXPECT_EQ(Z9RegOpenCurrentUser(KEY_READ, &user), ERROR_SUCCESS);
  RegCloseKey(user);
  // ... and once found, the library and the function stay.
  tk::z9reg::SetSystemLibraryTestHook({.loadable = false, .missingFunctions = {}});
  EXPECT_EQ(Z9RegOpenCurrentUser(KEY_READ, &user), ERROR_SUCCESS);
  RegCloseKey(user);
  // An unloadable library is tried again on the next call.
  tk::z9reg::ResetForTests();
  EXPECT_EQ(Z9RegOpenCurrentUser(KEY_READ, &user), 2);
  tk::z9reg::SetSystemLibraryTestHook({});
  EXPECT_EQ(Z9RegOpenCurrentUser(KEY_READ, &user), ERROR_SUCCESS);
  RegCloseKey(user);
}

TEST(TkcompLibraryTest, ExportsTheWrappersOnlyAndPassesThrough) {
  RegistrySandbox sandbox;
  void* lib = dlopen(TK_TEST_TKCOMP, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(lib, nullptr) << dlerror();
#define TK_TEST_EXPORTED(n) EXPECT_NE(dlsym(lib, "Z9Reg" #n), nullptr) << #n;
  TK_Z9REG_FUNCTIONS(TK_TEST_EXPORTED)
#undef TK_TEST_EXPORTED
  EXPECT_NE(dlsym(lib, "Z9RegServiceIsEnabled"), nullptr);
  // Internal functions are not exported by tkcomp itself (the registry layer
  // is a library of its own that tkcomp depends on).
  for (const char* internal :
       {"RegOpenKeyEx", "_ZN2tk5z9reg13ResetForTestsEv", "_ZN2tk8registry12DefaultStoreEv"}) {
    void* sym = dlsym(lib, internal);
    Dl_info info{};
    if (sym != nullptr && dladdr(sym, &info) != 0 && info.dli_fname != nullptr) {
      EXPECT_EQ(std::string(info.dli_fname).find("libtkcomp"), std::string::npos) << internal;
    }
  }

  auto create = reinterpret_cast<decltype(&RegCreateKeyEx)>(dlsym(lib, "Z9RegCreateKeyEx"));
  auto set = reinterpret_cast<decltype(&RegSetValueEx)>(dlsym(lib, "Z9RegSetValueEx"));
  auto close = reinterpret_cast<decltype(&RegCloseKey)>(dlsym(lib, "Z9RegCloseKey"));
  auto enabled = reinterpret_cast<LONG (*)()>(dlsym(lib, "Z9RegServiceIsEnabled"));
  ASSERT_TRUE(create && set && close && enabled);
  HKEY key = nullptr;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\ViaTkcomp", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                   &key, nullptr),
            ERROR_SUCCESS);
  const BYTE data[] = {'o', 'k', 0};
  EXPECT_EQ(set(key, "Text", 0, REG_SZ, data, 3), ERROR_SUCCESS);
  EXPECT_EQ(close(key), ERROR_SUCCESS);
  EXPECT_EQ(enabled(), 0);
  dlclose(lib);

  // The value is in the store file of the process.
  RawKey stored(HKEY_CURRENT_USER, "Software\\ViaTkcomp");
  EXPECT_EQ(stored.Get("Text"), (std::pair<DWORD, std::vector<BYTE>>{REG_SZ, {'o', 'k', 0}}));
}

}  // namespace
