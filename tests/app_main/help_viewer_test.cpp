// The help viewer as the editor reaches it: without a viewer a help request
// fails; with one the topic goes to it as "<help file>::<topic>".
#include "app/tkeditor/help_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/tkeditor/help_file.h"
#include "platform/com/activation.h"
#include "platform/com/object.h"
#include "platform/resources/language_resources.h"
#include "views/frames/bar_kinds.h"

namespace help_viewer_test {

// The viewer is created through the class factory, so the test holds no pointer to it. What it was
// asked to show is kept here instead, in the order of the calls.
std::vector<std::string> g_shown;
// Read at each call, so the test can change the viewer's answer while the class stays registered.
HRESULT g_answer = S_OK;

// Both methods record the request before they answer, so a refused request appears in the list
// too.
class CTestViewer : public tk::com::ComObject<IHelpViewer> {
 public:
  HRESULT ShowTopic(BSTR helpText) override {
    g_shown.push_back(tk::com::BstrToUtf8(helpText));
    return g_answer;
  }
  HRESULT ShowContext(BSTR helpFile, DWORD context) override {
    // The context is written in decimal: 0x1802D becomes "#98349".
    g_shown.push_back(tk::com::BstrToUtf8(helpFile) + "#" + std::to_string(context));
    return g_answer;
  }
};

TEST(HelpViewerTest, WithoutAViewerHelpFailsWithOneTheTopicIsShown) {
  // These two calls must come before the registration below, because they need the state in which
  // no viewer class can be found.
  EXPECT_FALSE(ShowHelpTopic("Z9tkr\\tkapphelpa.chm", "Title.htm"));
  EXPECT_FALSE(ShowHelpContext("Z9tkr\\tkapphelpa.chm", 0x1802D));

  CLSID clsid{};
  // The class is registered under the id from the editor's own header, so the help functions reach
  // the test viewer without being told about it.
  ASSERT_EQ(S_OK, tk::com::ClsidFromString(kHelpViewerClsid, &clsid));
  tk::com::ComPtr<IClassFactory> factory;
  ASSERT_EQ(S_OK, tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<CTestViewer>, &factory));
  DWORD cookie = 0;
  // REGCLS_MULTIPLEUSE lets one registration serve all the requests below. The cookie is the only
  // handle for taking it back.
  ASSERT_EQ(S_OK,
            CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
  EXPECT_TRUE(ShowHelpTopic("Z9tkr\\tkapphelpa.chm", "Title.htm"));
  EXPECT_TRUE(ShowHelpContext("Z9tkr\\tkapphelpa.chm", 0x1802D));
  g_answer = E_FAIL;
  EXPECT_FALSE(ShowHelpTopic("Z9tkr\\tkapphelpa.chm", "tkh00012.htm")) << "the viewer refused";
  g_answer = S_OK;
  // The list compared below has three entries and none for this request, so it fails without the
  // viewer being asked to show a topic, although g_answer is S_OK again.
  EXPECT_FALSE(ShowHelpOnHelp("Z9tkr\\tkapphelpa.chm")) << "a viewer without help on help";
  // The registration belongs to the process, so it is taken back before other tests run.
  CoRevokeClassObject(cookie);
  EXPECT_EQ(
      (std::vector<std::string>{"Z9tkr\\tkapphelpa.chm::Title.htm", "Z9tkr\\tkapphelpa.chm#98349",
                                "Z9tkr\\tkapphelpa.chm::tkh00012.htm"}),
      g_shown);
}

// A topic that tells what its subject does: a text of its own, not only its
// title again.
::testing::AssertionResult Describes(const CHelpTopic* topic) {
  if (topic == nullptr) return ::testing::AssertionFailure() << "no topic";
  // A text of four letters such as "Text" fails here, even when it differs from the title.
  if (topic->text.size() < 20 || topic->text == topic->title)
    return ::testing::AssertionFailure() << topic->title << ": \"" << topic->text << "\"";
  return ::testing::AssertionSuccess();
}

// The help files shipped with the resources: a topic that says what its
// subject does for every context the editor asks (menu commands, menus,
// dialogs, the chart's views and elements, the help menu's pages), in every
// language file.
TEST(HelpFileTest, TheShippedHelpFilesHaveATopicForEveryContextTheEditorAsks) {
  // The letter selects a matching pair: for 'a' the help topics come from tkapphela.xml and the
  // menus and dialogs from the resource file of the same letter.
  for (char letter : {'a', 'b'}) {
    SCOPED_TRACE(letter);
    const std::string folder = TK_RESOURCE_SOURCE_DIR;
    CHelpFile help;
    std::string error;
    ASSERT_TRUE(help.LoadFile(folder + "/tkapphel" + letter + ".xml", &error)) << error;
    std::optional<tk::resources::ResourceFile> resources = tk::resources::ReadResourceFileAll(
        folder + "/" + tk::resources::ResourceFileName(letter), letter, &error);
    ASSERT_TRUE(resources) << error;
    // A lambda cannot name itself, so it is handed in as self to descend into nested popups.
    // Popups themselves are not checked here, only the commands inside them.
    auto walk = [&](const auto& self, const std::vector<tk::resources::MenuItem>& items) -> void {
      for (const tk::resources::MenuItem& item : items) {
        if (item.kind == tk::resources::MenuItem::Kind::popup) self(self, item.items);
        if (item.kind != tk::resources::MenuItem::Kind::command) continue;
        EXPECT_TRUE(Describes(help.FindContext(HelpFileContext(MenuCommandHelpContext(item.id)))))
            << "command " << item.id;
      }
    };
    for (const auto& [id, menu] : resources->items.menus) walk(walk, menu.items);
    // Dialog contexts are the dialog id plus 0x20000, so dialog 197 is looked up as 0x200C5.
    for (const auto& [id, dialog] : resources->items.dialogs)
      EXPECT_TRUE(Describes(help.FindContext(0x20000 + id))) << "dialog " << id;
    // The menus of the main menu bar, by their first command.
    auto first = [](const auto& self, const tk::resources::MenuItem& popup) -> UINT {
      // The search goes depth first in menu order: a nested popup that precedes the first command
      // supplies the result. 0 means that no command was found.
      for (const tk::resources::MenuItem& item : popup.items) {
        if (item.kind == tk::resources::MenuItem::Kind::command) return item.id;
        if (item.kind == tk::resources::MenuItem::Kind::popup) return self(self, item);
      }
      return 0;
    };
    int menus = 0;
    for (const tk::resources::MenuItem& popup : resources->items.menus.at(129).items) {
      const DWORD context = PopupHelpContext(first(first, popup));
      // 0 stands for a menu without a help context; it is neither looked up nor counted.
      if (context == 0) continue;
      ++menus;
      EXPECT_TRUE(Describes(help.FindContext(context))) << popup.text;
    }
    // Without this minimum the loop above would also pass if every menu were skipped.
    EXPECT_GE(menus, 4);
    for (DWORD chart : {120u, 121u, 122u, 128u, 103u, 104u, 105u, 106u, 107u, 125u})
      EXPECT_TRUE(Describes(help.FindContext(0x50000 + chart))) << "chart help id " << chart;
    for (DWORD other : {kMainFrameHelpContext, HelpFileContext(0x18009), HelpFileContext(0x1E003)})
      EXPECT_TRUE(Describes(help.FindContext(other))) << std::hex << other;
    // Pane 0 is left out; the check starts with the second indicator.
    for (int pane = 1; pane < static_cast<int>(StatusIndicators().size()); ++pane)
      EXPECT_TRUE(Describes(help.FindContext(HelpFileContext(StatusPaneHelpContext(pane))))) << "pane " << pane;
    for (const char* page : {"Title.htm", "tkh00012.htm", "TKH00002.HTM", kHelpOnHelpTopic})
      EXPECT_NE(nullptr, help.FindTopic(page)) << page;
    // An unknown context or page must give null, not some default topic, or the checks above would
    // prove nothing.
    EXPECT_EQ(nullptr, help.FindContext(0x7FFFFFFF));
    EXPECT_EQ(nullptr, help.FindTopic("nirgends.htm"));
  }
  CHelpFile german;
  ASSERT_TRUE(german.LoadFile(std::string(TK_RESOURCE_SOURCE_DIR) + "/tkapphela.xml"));
  // Fixed titles show that an id leads to its own topic, which the checks above cannot tell: they
  // accept any topic with a long enough text.
  EXPECT_EQ("Schritt", german.FindContext(0x50000 + 103)->title);
  EXPECT_EQ("Neu", german.FindContext(0x10000 + 57600)->title);
  EXPECT_EQ("Ablaufkette steuern", german.FindContext(0x20000 + 197)->title);
}

TEST(HelpFileTest, TheFileOfACompiledHelpFileIsFoundByItsBaseNameInTheResourceFolders) {
  const struct {
    const char* compiled;
    const char* base;
  } cases[] = {{"Z9tkr\\tkapphelA.chm", "tkapphela.xml"},
               {"/opt/help/tkapphelb.chm", "tkapphelb.xml"},
               {"TkAppHelA", "tkapphela.xml"},
               {"Z9tkr\\", ""},
               {"", ""}};
  // The folder is cut off at either kind of slash, the name is put in lower case and .xml replaces
  // the extension or is added. A name that ends in a slash leaves nothing and gives an empty
  // result.
  for (const auto& c : cases) EXPECT_EQ(c.base, HelpFileBaseName(c.compiled)) << c.compiled;

  ::setenv("TK_RESOURCE_DIR", TK_RESOURCE_SOURCE_DIR, 1);
  CHelpFile help;
  std::string error;
  // Load takes the compiled file's name and searches the resource folders, here the one set
  // through TK_RESOURCE_DIR; LoadFile takes a path as it is.
  EXPECT_TRUE(help.Load("Z9tkr\\tkapphelB.chm", &error)) << error;
  EXPECT_EQ("Z9-Takro Help", help.Title());
  EXPECT_FALSE(help.Load("Z9tkr\\tkapphelZ.chm", &error));
  EXPECT_EQ("no help file tkapphelz.xml", error);
  // Only the last part of the name counts: it is looked up in the
  // resource folders alone, and a file there that is no help file is
  // refused.
  EXPECT_EQ(std::string(TK_RESOURCE_SOURCE_DIR) + "/tkapphela.xml",
            FindHelpFile("C:\\elsewhere\\tkapphelA.chm"));
  EXPECT_FALSE(FindHelpFile("..\\..\\nowhere.chm"));
  // This name leads to tkresa.xml. The error differs from the one for tkapphelz.xml, where no file
  // was found at all.
  EXPECT_FALSE(help.Load("..\\..\\tkresa.chm", &error));
  EXPECT_NE(std::string::npos, error.find("not a help file")) << error;
  ::unsetenv("TK_RESOURCE_DIR");

  std::string file, topic;
  EXPECT_TRUE(SplitHelpText("Z9tkr\\tkapphelpa.chm::Title.htm", file, topic));
  EXPECT_EQ("Z9tkr\\tkapphelpa.chm", file);
  EXPECT_EQ("Title.htm", topic);
  // The three cases lack the separator, the file and the topic in turn; all of them must be
  // present.
  for (const char* bad : {"tkapphelpa.chm", "::Title.htm", "tkapphelpa.chm::"})
    EXPECT_FALSE(SplitHelpText(bad, file, topic)) << bad;
}

TEST(HelpFileTest, ABrokenHelpFileIsRefusedWithItsReasonAndKeepsWhatWasRead) {
  // A name of this process's own: runs side by side share the folder.
  const std::string path = ::testing::TempDir() + "/help_file_test_" + std::to_string(::getpid()) + ".xml";
  // One object serves all the cases, since the test is about what a failed load leaves in it.
  CHelpFile help;
  std::string error;
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {{"<help><topic context=\"0x12G\" title=\"x\"/></help>", "bad help context"},
               {"<help><topic title=\"x\"/></help>", "without name or context"},
               {"<resources/>", "not a help file"},
               {"<help><topic", ""}};
  // The unnamed stream is closed at the end of the statement, so the text is on disk before
  // LoadFile opens the file.
  std::ofstream(path) << "<help title=\"T\"><topic context=\"66536\" title=\"Datei\">Text</topic></help>";
  ASSERT_TRUE(help.LoadFile(path, &error)) << error;
  ASSERT_NE(nullptr, help.FindContext(66536));
  EXPECT_EQ("Text", help.FindContext(66536)->text);
  for (const auto& c : cases) {
    // Opening the stream again empties the file, so each case replaces the one before.
    std::ofstream(path) << c.text;
    EXPECT_FALSE(help.LoadFile(path, &error)) << c.text;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    EXPECT_NE(nullptr, help.FindContext(66536)) << "the topics read before stay";
  }
  std::remove(path.c_str());
}

}  // namespace help_viewer_test
