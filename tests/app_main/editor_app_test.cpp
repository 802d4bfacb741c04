// The application's documents: which template a block's document comes
// from, and how an open block's document is found again.
#include "app/tkeditor/editor_app.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "app/doc/xref.h"
#include "app/doc/doc_app.h"
#include "app/doc/host_dialog.h"
#include "app/tkeditor/auto_doc.h"
#include "app/tkeditor/host_verb_handlers.h"
#include "app/tkeditor/pym_tools.h"
#include "compiler/tkcomp.h"
#include "host/objbase/objbase.h"
#include "platform/base/not_built.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "tests/app_doc/app_doc_fixture.h"
#include "tests/ifxeditor/ifx_test_env.h"

namespace editor_app_test {

// A document whose opening only takes the link (or refuses).
class CLinkOnlyDoc : public CTqDoc {
 public:
  explicit CLinkOnlyDoc(bool refuse, int* destroyed = nullptr) : m_refuse(refuse), m_destroyed(destroyed) {}
  ~CLinkOnlyDoc() override {
    if (m_destroyed) ++*m_destroyed;
  }
  void CreateCpuLink() override {}
  void CreateCompiler() override {}
  void CreateRecompiler() override {}
  BOOL OpenBlock(std::unique_ptr<CBlockLink> link, int) override {
    if (m_refuse) return FALSE;
    AttachBlockLink(std::move(link));
    return TRUE;
  }

 private:
  bool m_refuse;
  int* m_destroyed;
};

class RecordingWindows : public IAppWindows {
 public:
  bool CreateMainFrame(int) override { return true; }
  long MainWindowHandle() override { return 0; }
  void SetPlacement(const WINDOWPLACEMENT&) override {}
  void ShowMainWindow(int) override {}
  bool IsMainWindowMinimised() override { return false; }
  void BringMainWindowToFront(int) override {}
  void MessageBox(const std::string& text) override { boxes.push_back(text); }
  void ActivateDocumentFrame(CTqDoc& doc) override { activated.push_back(&doc); }
  void RecentObjectsChanged(const std::vector<std::string>& names) override { recent = names; }
  void ShowHelp(DWORD context) override { helps.push_back(context); }
  std::vector<std::string> boxes;
  std::vector<DWORD> helps;
  std::vector<std::string> recent;
  std::vector<CTqDoc*> activated;
};

class EditorAppTest : public app_doc_fixture::ProjectTest {
 protected:
  // Templates 1 and 2 as start-up registers them, with documents of the
  // given behaviour.
  static void AddTemplates(CTqEditorApp& app, bool refuse = false) {
    for (int i = 0; i < 2; ++i)
      app.AddDocTemplate(std::make_unique<CMyDocTemplate>(
          131, 0, [refuse] { return std::make_unique<CLinkOnlyDoc>(refuse); }, CMyDocTemplate::kOverView));
  }
  std::unique_ptr<CBlockLink> Link(HAUTOBJ block) { return std::make_unique<CBlockLink>(block, 0, "", FALSE); }
  static std::array<int, 6> Six(HAUTOBJ o) {
    return {AUTGetObjectType(o), AUTGetObjectID(o), AUTGetUnitType(o),
            AUTGetUnitID(o),     AUTGetEnvType(o),  AUTGetEnvID(o)};
  }
  // The language files a and b of a start-up in this process, `content`
  // (of the letter) inside their resources, in a folder the program takes
  // them from, and a registry of the test's own.
  void UseLanguageFiles(const std::function<std::string(char)>& content) {
    const std::string resources = dir_ + "/res";
    std::filesystem::create_directories(resources);
    for (char language : {'a', 'b'}) {
      std::ofstream file(resources + "/tkres" + language + ".xml", std::ios::binary);
      file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources language=\"" << language << "\">\n"
           << content(language) << "</resources>\n";
    }
    ::setenv("TK_RESOURCE_DIR", resources.c_str(), 1);
    ::setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
  }
};

TEST_F(EditorAppTest, TheBlockFormatChoosesTheTemplate) {
  RecordingWindows windows;
  CTqEditorApp app(windows);
  AddTemplates(app);
  HAUTOBJ version3 = FB(5, 3), version2 = FB(6, 2);
  CTqDoc* third = app.CreateBlockDocument(Link(version3), TRUE);
  CTqDoc* second = app.CreateBlockDocument(Link(version2), FALSE);
  ASSERT_NE(nullptr, third);
  ASSERT_NE(nullptr, second);
  ASSERT_EQ(1u, app.GetTemplate(0)->Documents().size());
  ASSERT_EQ(1u, app.GetTemplate(1)->Documents().size());
  EXPECT_EQ(second, app.GetTemplate(0)->Documents()[0].get());
  EXPECT_EQ(third, app.GetTemplate(1)->Documents()[0].get());
  app.RemoveDocument(third);
  app.RemoveDocument(second);
  EXPECT_FALSE(app.AnyDocumentOpen());
}

TEST_F(EditorAppTest, DocumentsThatCannotBeMadeOrOpenedLeaveNothing) {
  {
    RecordingWindows windows;
    CTqEditorApp app(windows);
    EXPECT_EQ(nullptr, app.CreateBlockDocument(Link(FB(5)), TRUE));
    EXPECT_EQ(1u, windows.boxes.size()) << "no template: the framework's message";
  }
  {
    RecordingWindows windows;
    CTqEditorApp app(windows);
    AddTemplates(app, /*refuse=*/true);
    EXPECT_EQ(nullptr, app.CreateBlockDocument(Link(FB(6)), TRUE));
    EXPECT_FALSE(app.AnyDocumentOpen());
  }
  {
    // The document versions' own makers are not there yet: said loudly.
    RecordingWindows windows;
    CTqEditorApp app(windows);
    app.AddDocTemplate(std::make_unique<CMyDocTemplate>(
        131, 0, []() -> std::unique_ptr<CTqDoc> { NotBuilt("test document"); }, CMyDocTemplate::kOverView));
    EXPECT_THROW(app.CreateBlockDocument(Link(FB(7)), TRUE), CNotBuiltError);
    EXPECT_FALSE(app.AnyDocumentOpen());
  }
}

TEST_F(EditorAppTest, AnOpenBlockIsFoundByItsSixNumbersExceptInTheExcludedDocument) {
  RecordingWindows windows;
  CTqEditorApp app(windows);
  AddTemplates(app);
  HAUTOBJ fb5 = FB(5), fb6 = FB(6);
  // Only documents without a link: nothing found.
  app.GetTemplate(1)->OpenDocument(TRUE);
  EXPECT_EQ(nullptr, app.ActivateBlockDocument(Six(fb5), nullptr));
  CTqDoc* first = app.CreateBlockDocument(Link(fb5), TRUE);
  CTqDoc* other = app.CreateBlockDocument(Link(fb6), TRUE);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, other);

  EXPECT_EQ(first, app.ActivateBlockDocument(Six(fb5), nullptr));
  EXPECT_EQ(other, app.ActivateBlockDocument(Six(fb6), first));
  EXPECT_EQ(nullptr, app.ActivateBlockDocument(Six(fb5), first));
  std::array<int, 6> changed = Six(fb5);
  changed[5] += 1;  // another environment
  EXPECT_EQ(nullptr, app.ActivateBlockDocument(changed, nullptr));
  EXPECT_EQ((std::vector<CTqDoc*>{first, other}), windows.activated) << "a found document's frame comes forward";
  for (CTqDoc* doc : app.Documents()) app.RemoveDocument(doc);
}

}  // namespace editor_app_test

namespace editor_app_test {

// Requests for a block whose document is already open: the open document
// is the target, nothing new is opened.
TEST_F(EditorAppTest, RequestsForAnOpenBlockUseItsDocument) {
  RecordingWindows windows;
  CTqEditorApp app(windows);
  AddTemplates(app);
  SetTqEditorApp(&app);
  HAUTOBJ fb5 = FB(5), fb6 = FB(6);
  CTqDoc* open = app.CreateBlockDocument(Link(fb5), TRUE);
  ASSERT_NE(nullptr, open);
  struct Case {
    const char* verb;
    HAUTOBJ object;
    LONG result;
  };
  const std::vector<Case> cases = {
      {"make", fb6, kMakeDocumentsOpen},  // any open document refuses a make
      {"edit", fb5, kAutoDone},
      {"compile", fb5, kAutoFailed},  // a block, not a source: 1087
      {"xref", fb5, kAutoDone},       // the block's reference data written
  };
  const unsigned char stamp[6] = {1, 2, 3, 4, 5, 6};  // the compiled block's
  AUTSetTimestampAttribute(fb5, AUT_ATTR_HEADER_STAMP, stamp);
  AUTSetShortAttribute(fb5, AUT_ATTR_HEADER_SHORT, 7);
  for (const Case& c : cases) {
    tk::com::ComPtr<CTqAutoDoc> automation = tk::com::MakeComObject<CTqAutoDoc>();
    ASSERT_TRUE(automation);
    windows.activated.clear();
    EXPECT_EQ(c.result, automation->SetParam(Six(c.object), c.verb, 0, "", 0, 0)) << c.verb;
    EXPECT_EQ((std::vector<CTqDoc*>{open}), app.Documents()) << c.verb << ": nothing else opened, nothing closed";
    // Found (its window activated), and at the request's end its window
    // comes to the top again.
    EXPECT_EQ(c.object == fb5 ? 2u : 0u, windows.activated.size()) << c.verb;
    EXPECT_EQ(1, automation->GetObjectCount()) << c.verb;
  }
  EXPECT_TRUE(Shown(1087)) << "compile of a block";
  HAUTOBJ headers = FindSingleLinkedObject(blocks, AUT_LINK_BLOCK_HEADERS, AUT_TYPE_BLOCK_HEADER_DATA);
  HAUTARRAY records = AUTObjectArrayCreate();
  AUTGetBlockObjectArray(AUT_TYPE_BLOCK_HEADER_RECORD, headers, 14, 5, records);
  EXPECT_EQ(1, AUTObjectArraySize(records)) << "xref wrote FB5's header record";
  AUTObjectArrayDelete(records);
  SetTqEditorApp(nullptr);
  for (CTqDoc* doc : app.Documents()) app.RemoveDocument(doc);
}

}  // namespace editor_app_test

namespace editor_app_test {

// Start-up in this process, with language resources of its own: the
// application's two accelerator tables come from them and go at shutdown.
TEST_F(EditorAppTest, StartUpLoadsTheApplicationsAcceleratorTables) {
  UseLanguageFiles([](char) {
    return "<strings><string id=\"57344\">Z9-Takro</string></strings>\n<accelerators>\n"
           "<table id=\"129\"><accel key=\"F7\" cmd=\"32800\"/><accel key=\"N\" modifiers=\"ctrl\" cmd=\"57600\"/>"
           "</table>\n"
           "<table id=\"240\"><accel key=\"F8\" cmd=\"32801\"/></table>\n</accelerators>\n";
  });
  RecordingWindows windows;
  HACCEL first = 0, second = 0;
  {
    CTqEditorApp app(windows);
    SetTqEditorApp(&app);
    ASSERT_TRUE(app.InitInstance("-Embedding"));
    first = app.GetAccelerators();
    second = app.GetAccelerators2();
    ASSERT_NE(0u, first);
    ASSERT_NE(0u, second);
    EXPECT_EQ(32800, tk::ui::MatchAccelerator(first, WM_KEYDOWN, VK_F1 + 6, false, false, false));
    EXPECT_EQ(57600, tk::ui::MatchAccelerator(first, WM_KEYDOWN, 'N', false, true, false));
    EXPECT_EQ(0, tk::ui::MatchAccelerator(first, WM_KEYDOWN, VK_F1 + 7, false, false, false)) << "that is table 240's";
    EXPECT_EQ(32801, tk::ui::MatchAccelerator(second, WM_KEYDOWN, VK_F1 + 7, false, false, false));
    app.ExitInstance();
    EXPECT_EQ(0u, app.GetAccelerators());
    SetTqEditorApp(nullptr);
  }
  ::unsetenv("TK_RESOURCE_DIR");
  ::unsetenv("TK_REGISTRY");
  EXPECT_EQ(0, CopyAcceleratorTable(first, nullptr, 0)) << "the tables went with the application";
  EXPECT_EQ(0, CopyAcceleratorTable(second, nullptr, 0));
}

// The compiler's interface link as the started editor leaves it: its texts
// in the editor's language (the host's, English here), its help requests
// answered by the main window's help.
TEST_F(EditorAppTest, TheInterfaceLinkTakesTheEditorsLanguageAndHelp) {
  UseLanguageFiles([](char language) {
    return std::string("<strings><string id=\"57344\">Z9-Takro</string><string id=\"50306\">") + language +
           ": start the sequence</string></strings>\n";
  });
  tk::registry::ResetDefaultStore();
  const auto write = [](const char* key, const char* name, const std::string& value) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                            nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                           static_cast<DWORD>(value.size() + 1)));
    RegCloseKey(k);
  };
  static constexpr const char* kLanguages = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Languages";
  static constexpr const char* kExtensions = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\LangExtensions";
  write(kLanguages, "Current", "ENGLISH");
  write(kExtensions, "ENGLISH", "B");
  void* server = dlopen(IFXEDITOR_SERVER, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(nullptr, server) << dlerror();
  auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(server, "DllRegisterServer"));
  ASSERT_NE(nullptr, registerServer);
  ASSERT_EQ(S_OK, registerServer());

  RecordingWindows windows;
  {
    CTqEditorApp app(windows);
    SetTqEditorApp(&app);
    ASSERT_TRUE(app.InitInstance("-Embedding"));
    CLSID clsid{};
    ASSERT_EQ(S_OK, tk::com::ClsidFromProgId(kIfxEditorProgId, &clsid));
    tk::com::ComPtr<IIfxEditor> editor;
    ASSERT_EQ(S_OK, tk::com::CreateInstance(clsid, &editor, CLSCTX_INPROC_SERVER));
    gc_open_record record{};
    record.program = program;
    record.container = blocks;
    record.block = FB(9);
    record.fb_interface = 253;
    record.mnemonic_set = 'S';
    record.chart_source_version = 34;
    record.source_or_unsaved = 1;
    record.interface_editor = static_cast<IUnknown*>(editor.Get());
    gc_open_result opened{};
    ASSERT_EQ(0, gc_com_open(&record, &opened));
    ASSERT_GT(opened.handle, 0);
    const ifxtest::ItemPtr input = ifxtest::Section(editor.Get(), IFX_KIND_INPUT);
    ASSERT_TRUE(input);
    const std::vector<ifxtest::ItemPtr> inputs = ifxtest::Kids(input.Get());
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ("b: start the sequence", ifxtest::Comment(inputs.front().Get()));
    EXPECT_EQ(S_OK, editor->UserHelp(1));
    EXPECT_EQ(windows.helps, std::vector<DWORD>{98464});
    gc_com_close(opened.handle);
    app.ExitInstance();
    SetTqEditorApp(nullptr);
  }
  // The host's language German again, and the editor's texts, the host's
  // messages and the link's texts with it, for the tests that follow.
  for (const char* key : {kLanguages, kExtensions}) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &k));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValue(k, key == kLanguages ? "Current" : "ENGLISH"));
    RegCloseKey(k);
  }
  {
    CTqEditorApp app(windows);
    SetTqEditorApp(&app);
    ASSERT_TRUE(app.InitInstance("-Embedding"));
    app.ExitInstance();
    SetTqEditorApp(nullptr);
  }
  ::unsetenv("TK_RESOURCE_DIR");
  ::unsetenv("TK_REGISTRY");
}

}  // namespace editor_app_test

namespace editor_app_test {

// The running editor: blocks the user closes go to the recently opened
// objects, which open them again from the file menu, and their documents go
// in the idle time of the message loop, not only when the editor ends.
TEST_F(EditorAppTest, ClosedBlocksGoAtIdleAndOpenAgainFromTheRecentObjects) {
  const char* source = std::getenv("TK_SOURCE_DIR");
  ASSERT_NE(nullptr, source);
  ::setenv("TK_RESOURCE_DIR", (std::string(source) + "/platform/resources/res").c_str(), 1);
  tk::registry::UseDefaultStore(tk::registry::Store::OpenImage(""));
  RecordingWindows windows;
  int destroyed = 0;
  {
    auto make = [&destroyed]() -> std::unique_ptr<CTqDoc> {
      return std::make_unique<CLinkOnlyDoc>(false, &destroyed);
    };
    CTqEditorApp app(windows, {make, make});
    SetTqEditorApp(&app);
    ASSERT_TRUE(app.InitInstance("-Embedding"));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
    HAUTOBJ fb5 = FB(5, 2), fb6 = FB(6, 2);
    EXPECT_TRUE(windows.recent.empty());
    for (HAUTOBJ fb : {fb5, fb6}) {
      CTqDoc* doc = app.CreateBlockDocument(Link(fb), TRUE);
      ASSERT_NE(nullptr, doc);
      doc->CloseDocument();
    }
    EXPECT_FALSE(app.AnyDocumentOpen());
    EXPECT_EQ(2u, windows.recent.size());
    EXPECT_EQ(0, destroyed) << "not inside their own close";
    app.OnIdle(true);
    EXPECT_EQ(2, destroyed);

    // The last closed is first; it opens again.
    app.OpenRecentObject(0);
    ASSERT_EQ(1u, app.Documents().size());
    EXPECT_EQ(AUTGetObjectID(fb6), AUTGetObjectID(app.Documents()[0]->GetLink()->GetOpenedObject()));
    app.OpenRecentObject(0);
    EXPECT_EQ(1u, app.Documents().size()) << "an open block is activated";
    EXPECT_EQ(1u, windows.activated.size());

    // A block deleted meanwhile leaves the list with 1043, after the host
    // checked the project of its environment (read-only without the
    // application's write mode).
    std::vector<tk::objbase::TypeVerbCall> checks;
    tk::objbase::RegisterTypeVerb(kHostProjectType, kHostProjectCheckVerb,
                                  [&checks](const tk::objbase::TypeVerbCall& call) {
                                    checks.push_back(call);
                                    return 0;
                                  });
    const int envId = AUTGetEnvID(fb5);
    ASSERT_EQ(AUT_OK, AUTDeleteObject(fb5));
    app.OpenRecentObject(1);
    EXPECT_THAT(boxes, ::testing::ElementsAre(::testing::HasSubstr("nicht vorhanden")));  // 1043
    ASSERT_EQ(1u, checks.size());
    EXPECT_EQ(kHostProjectType, checks[0].type2);
    EXPECT_EQ(envId, checks[0].id);
    EXPECT_EQ(app.IsWriteProtected() ? 255 : 0, checks[0].flag);
    tk::objbase::RegisterTypeVerb(kHostProjectType, kHostProjectCheckVerb, nullptr);
    EXPECT_EQ(1u, windows.recent.size());
    EXPECT_EQ(1u, app.Documents().size());
    for (CTqDoc* doc : app.Documents()) app.RemoveDocument(doc);
    app.ExitInstance();
    SetTqEditorApp(nullptr);
  }
  // A new start finds the list again.
  CTqApp profile;
  CTODList list;
  list.Load(profile, 4);
  EXPECT_EQ(windows.recent, list.MenuNames());
  tk::registry::UseDefaultStore(nullptr);
  ::unsetenv("TK_RESOURCE_DIR");
}

}  // namespace editor_app_test

namespace editor_app_test {

// A block window's side of the scripted commands, recorded.
class ScriptWindows : public RecordingWindows {
 public:
  bool RunViewCommand(CTqDoc&, int kind, unsigned command) override {
    calls.push_back("command " + std::to_string(kind) + " " + std::to_string(command));
    return true;
  }
  bool EndViewEdit(CTqDoc&) override {
    calls.push_back("end edit");
    return true;
  }
  bool ShowNumber(CTqDoc&, int kind, bool step, int number) override {
    calls.push_back("show " + std::to_string(kind) + (step ? " S" : " T") + std::to_string(number));
    return true;
  }
  bool FindReplace(CTqDoc&, const std::string& find, const std::string& replace) override {
    calls.push_back("find [" + find + "] [" + replace + "]");
    return true;
  }
  std::vector<std::string> calls;
};

class ScriptTest : public EditorAppTest {
 protected:
  void SetUp() override {
    EditorAppTest::SetUp();
    // A registry of the case's own: the host's folder it writes meets no
    // other test program's, nor another run's beside this one.
    if (const char* registry = std::getenv("TK_REGISTRY")) registryBefore_ = registry;
    ::setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
    // The host's folder, where the log goes (in Z9tmp, made when missing).
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, CTqApp::kHostPathsKey, 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueEx(key, "Ovrin_Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir_.c_str()),
                  static_cast<DWORD>(dir_.size() + 1));
    RegCloseKey(key);
  }
  void TearDown() override {
    tk::registry::ResetDefaultStore();
    if (registryBefore_)
      ::setenv("TK_REGISTRY", registryBefore_->c_str(), 1);
    else
      ::unsetenv("TK_REGISTRY");
    EditorAppTest::TearDown();
  }
  std::optional<std::string> registryBefore_;
  std::string Log() const {
    std::ifstream in(dir_ + "/Z9tmp/TqPym.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Lines as the host sends them in the option text of "edit": the first
// command word the line begins with decides, the block window does the view
// work, problems go into the log, and the result says whether the document
// closes.
TEST_F(ScriptTest, ScriptLinesRunThroughTheEditRequest) {
  ScriptWindows windows;
  CTqEditorApp app(windows);
  AddTemplates(app);
  SetTqEditorApp(&app);
  HAUTOBJ fb5 = FB(5);
  struct Case {
    const char* line;
    std::vector<std::string> calls;
    const char* logged;  // a part of the log's new text ("" nothing)
    bool closes;
  };
  const std::vector<Case> cases = {
      {"Tq_INSERT_STEP", {"command 1 32786"}, "", false},
      {"Tq_DELETE_OBJECT", {"command 0 32783"}, "", false},
      {"Tq_EDIT_CLOSE", {"end edit"}, "", false},
      {"Tq_SELECT T3", {"show 0 T3"}, "", false},
      {"Tq_SELECT  s12", {"show 0 S12"}, "", false},
      {"Tq_SELECT X1", {}, "ERROR: unbekanntes Objekt: \"X1\"\r\n", false},
      {"Tq_FIND_REPLACE_EDIT Heat  Warm up ", {"find [Heat] [Warm up]"}, "", false},
      {"Tq_FIND_REPLACE_EDIT Heat", {"find [Heat] []"}, "", false},
      {"Tq_INSERT_ACTION", {}, "ERROR: Keinen Schritt gefunden!\r\nERROR: Keine Aktion gefunden!\r\n", false},
      {"Tq_INSERT_ACTION S99 N A1.0", {}, "ERROR: Schrittnummer 99 konnte nicht gefunden werden!\r\n", false},
      // Numbers are read with their range: nothing wraps round.
      {"Tq_INSERT_ACTION S99999999999 N A1.0", {}, "ERROR: ungültige Nummer \"S99999999999\"\r\n", false},
      {"Tq_INSERT_CONTACT T4294967297 U E1.0", {}, "ERROR: ungültige Nummer \"T4294967297\"\r\n", false},
      {"Tq_SELECT S99999999999", {}, "ERROR: Tq_SELECT: ungültige Nummer \"S99999999999\"\r\n", false},
      {"Tq_SELECT S12x", {}, "ERROR: Tq_SELECT: ungültige Nummer \"S12x\"\r\n", false},
      {"Tq_GENERATE_DB 4294967297", {}, "ERROR: Tq_GENERATE_DB: keine gültige DB-Nummer:  4294967297\r\n", false},
      {"Tq_INSERT_CONTACT X1",
       {},
       "ERROR: Keinen Transition gefunden!\r\nERROR: Fehler in der Bedingung!\r\n",
       false},
      {"Tq_IN_VAR Start BOOL", {}, "ERROR: Keine Schnittstelle vorhanden!\r\n", false},
      {"Tq_MESSAGES PAGER", {}, "ERROR: Tq_MESSAGES", false},
      {"Tq_MESSAGES NONE", {}, "", false},
      {"Tq_KOP", {}, "", false},
      // The document the editor has open stays open while its source is
      // written, again and again.
      {"Tq_GENERATE_SOURCE", {}, "", false},
      {"Tq_GENERATE_SOURCE", {}, "", false},
      {"Tq_CLOSE", {}, "", true},
  };
  for (const Case& c : cases) {
    CTqDoc* doc = app.CreateBlockDocument(Link(fb5), TRUE);
    ASSERT_NE(nullptr, doc);
    windows.calls.clear();
    const std::string before = Log();
    tk::com::ComPtr<CTqAutoDoc> automation = tk::com::MakeComObject<CTqAutoDoc>();
    EXPECT_EQ(kAutoDone, automation->SetParam(Six(fb5), "edit", 0, c.line, 0, 0)) << c.line;
    EXPECT_EQ(c.calls, windows.calls) << c.line;
    const std::string added = Log().substr(before.size());
    if (*c.logged)
      EXPECT_NE(std::string::npos, added.find(c.logged)) << c.line << ": " << added;
    else
      EXPECT_EQ("", added) << c.line;
    EXPECT_EQ(c.closes, app.Documents().empty()) << c.line;
    EXPECT_FALSE(AutomationQuietMode()) << c.line << ": the request ends the quiet mode";
    for (CTqDoc* d : app.Documents()) app.RemoveDocument(d);
  }
  struct stat st {};
  ASSERT_EQ(0, ::stat((dir_ + "/Z9tmp/TqPym.log").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u) << "the log is the user's only";

  // The interpreter itself skips leading blanks; a line that begins with no
  // command word (anything else before it counts) is refused with 1087 and
  // leaves the document open.
  CTqDoc* doc = app.CreateBlockDocument(Link(fb5), TRUE);
  CPymTools tools(windows);
  EXPECT_EQ(1, tools.Execute(doc, "   Tq_CLOSE"));
  EXPECT_EQ(0, tools.Execute(doc, "xTq_CLOSE"));
  EXPECT_TRUE(Shown(1087));
  EXPECT_EQ(0, tools.Execute(nullptr, "Tq_SAVE_OPEN")) << "nothing to do without a document";
  EXPECT_EQ(1, tools.Execute(nullptr, "Tq_SAVE_CLOSE"));
  EXPECT_EQ((std::vector<CTqDoc*>{doc}), app.Documents());
  EXPECT_TRUE(windows.boxes.empty()) << "the log could be written";
  SetTqEditorApp(nullptr);
  for (CTqDoc* d : app.Documents()) app.RemoveDocument(d);
}

TEST(ScriptTables, TypeTextsAndMessageKinds) {
  const std::vector<std::pair<std::string, int>> types = {
      {"BOOL", 1}, {"int", 5},   {"INTEGER", 5}, {"dint", 7}, {"DWORD", 6},
      {"TOD", 10}, {"TIME", 11}, {"Y4TIME", 12}, {"", 0},     {"STRING", 0}};
  for (const auto& [text, code] : types) {
    bool known = false;
    EXPECT_EQ(code, CPymTools::TypeCode(text, &known)) << text;
    EXPECT_EQ(text != "STRING", known) << text;
  }
  EXPECT_EQ(240, CPymTools::MessageUseCode("NONE"));
  EXPECT_EQ(246, CPymTools::MessageUseCode("SFC52S"));
  EXPECT_EQ(0, CPymTools::MessageUseCode("sfc52"));
  struct Means {
    long value, code;
    bool means;
  };
  const std::vector<Means> means = {
      {240, 240, true},   {245, 240, false},   {245, 245, true},    {0xF7, 245, true},
      {0x101, 245, true}, {0x100, 245, false}, {0x8080, 246, true}, {0xF6, 246, true},
      {0x404, 241, true}, {0xF1, 241, true},   {0x202, 242, true},  {0xF0, 242, false},
  };
  for (const Means& m : means) EXPECT_EQ(m.means, CPymTools::MessageUseMeans(m.value, m.code)) << m.value;
}

}  // namespace editor_app_test

namespace editor_app_test {

// The host's dialog object as the editor serves it while no host registered
// one: made by its class id, driven by names and dispatch ids as a caller
// does, its names shown under their kind; the document's driver reaches the
// same object.
TEST_F(EditorAppTest, TheHostDialogObjectTakesItsNamesThroughItsDispatchIds) {
  RecordingWindows windows;
  CTqEditorApp app(windows);
  RegisterEditorHostVerbs(app);
  CLSID clsid{};
  ASSERT_EQ(S_OK, tk::com::ClsidFromString(kHostDialogClsid, &clsid));
  tk::com::ComPtr<IDispatch> dialog;
  ASSERT_EQ(S_OK, tk::com::CreateInstance(clsid, &dialog, CLSCTX_INPROC_SERVER));

  struct Member {
    const char* name;
    DISPID id;
  } members[] = {{"Flags", HostDialog::kFlags},
                 {"Item", HostDialog::kItem},
                 {"Show", HostDialog::kShow},
                 {"Text", HostDialog::kText}};
  for (const Member& m : members) {
    DISPID id = 0;
    EXPECT_EQ(S_OK, tk::com::GetDispId(dialog.Get(), m.name, &id)) << m.name;
    EXPECT_EQ(m.id, id) << m.name;
  }

  // The names by reference, an unknown item refused, the dialog shown.
  HostDialog driver(dialog.Get());
  driver.SetFlags(FB(5));
  EXPECT_EQ(S_OK, driver.LastResult());
  driver.SetItem(IHostDialog::kSymbolItems, {"Tank", "M10.1"});
  EXPECT_EQ(S_OK, driver.LastResult());
  driver.SetItem(0x123, {"X"});
  EXPECT_EQ(DISP_E_BADINDEX, driver.LastResult());
  driver.Show();
  EXPECT_EQ(S_OK, driver.LastResult());
  driver.SetItem(IHostDialog::kAddressItems, {"E1.0"});
  driver.SetText("Adressen");
  driver.Show();
  EXPECT_EQ((std::vector<std::string>{"Symbole:\nTank\nM10.1", "Adressen\nE1.0"}), windows.boxes);

  // The document's way: by its ProgID, else by the class the editor serves.
  std::unique_ptr<IHostDialog> made = DocApp().createHostDialog();
  ASSERT_NE(nullptr, made);
  made->SetItem(IHostDialog::kAddressItems, {"A0.1"});
  made->Show();
  EXPECT_EQ("Operanden:\nA0.1", windows.boxes.back());
  made.reset();
  dialog = nullptr;
  UnregisterEditorHostVerbs();
  EXPECT_FALSE(HostDialog::Create(kHostDialogClsid)) << "gone with the editor's verbs";
}

}  // namespace editor_app_test
