// The application's documents: which template a block's document comes
// from, and how an open block's document is found again.
#include "app/tkeditor/editor_app.h"

#include <gmock/gmock.h>

#include "app/doc/xref.h"
#include "app/tkeditor/auto_doc.h"
#include "platform/base/not_built.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "tests/app_doc/app_doc_fixture.h"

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
  std::vector<std::string> boxes;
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
    EXPECT_EQ(c.object == fb5 ? 1u : 0u, windows.activated.size()) << c.verb;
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
  const std::string resources = dir_ + "/res";
  std::filesystem::create_directories(resources);
  for (char language : {'a', 'b'}) {
    std::ofstream file(resources + "/tkres" + language + ".xml", std::ios::binary);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources language=\"" << language << "\">\n"
         << "<strings><string id=\"57344\">Z9-Takro</string></strings>\n<accelerators>\n"
         << "<table id=\"129\"><accel key=\"F7\" cmd=\"32800\"/><accel key=\"N\" modifiers=\"ctrl\" cmd=\"57600\"/>"
            "</table>\n"
         << "<table id=\"240\"><accel key=\"F8\" cmd=\"32801\"/></table>\n</accelerators>\n</resources>\n";
  }
  ::setenv("TK_RESOURCE_DIR", resources.c_str(), 1);
  ::setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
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
    app.OnIdle();
    EXPECT_EQ(2, destroyed);

    // The last closed is first; it opens again.
    app.OpenRecentObject(0);
    ASSERT_EQ(1u, app.Documents().size());
    EXPECT_EQ(AUTGetObjectID(fb6), AUTGetObjectID(app.Documents()[0]->GetLink()->GetOpenedObject()));
    app.OpenRecentObject(0);
    EXPECT_EQ(1u, app.Documents().size()) << "an open block is activated";
    EXPECT_EQ(1u, windows.activated.size());

    // A block deleted meanwhile leaves the list with 1043.
    ASSERT_EQ(AUT_OK, AUTDeleteObject(fb5));
    app.OpenRecentObject(1);
    EXPECT_THAT(boxes, ::testing::ElementsAre(::testing::HasSubstr("nicht vorhanden")));  // 1043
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
