// Documents and templates in an MDI frame: views and hints, the command
// route through the document, storing and loading, closing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/document.h"
#include "platform/ui/frame.h"
#include "platform/ui/view.h"
#include "tests/ui/gui_test.h"

namespace {

class BlockDoc : public CDocument {
 public:
  BlockDoc() { MapCommand(600, [this] { ++commands; }); }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << value << name;
    else ar >> value >> name;
  }
  void DeleteContents() override {
    value = 0;
    name.clear();
  }
  int AskSaveChanges() override { return answer; }
  void ReportSaveLoadException(const std::string& path, const std::string&, BOOL saving) override {
    reported.push_back(path + (saving ? " store" : " load"));
  }
  LONG value = 0;
  std::string name;
  int commands = 0;
  int answer = 0;
  static inline std::vector<std::string> reported;
};

class BlockView : public CView {
 public:
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override { ++initialUpdates; }
  void OnUpdate(CView* sender, LPARAM hint, CObject* object) override { hints.push_back(hint); }
  int initialUpdates = 0;
  std::vector<LPARAM> hints;
};

class Documents : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(main.Create("main", CRect(0, 0, 700, 500)));
    main.ShowWindow(SW_SHOW);
    docs.SetMainFrame(&main);
    dir = std::filesystem::temp_directory_path() / ("tk_ui_doc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    BlockDoc::reported.clear();
  }
  void TearDown() override {
    docs.CloseAllDocuments(TRUE);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::vector<CDocument*> Open() const {
    std::vector<CDocument*> out;
    for (POSITION pos = docs.GetFirstDocPosition(); pos != 0;) out.push_back(docs.GetNextDoc(pos));
    return out;
  }
  static std::vector<BlockView*> Views(CDocument* doc) {
    std::vector<BlockView*> out;
    for (POSITION pos = doc->GetFirstViewPosition(); pos != 0;) out.push_back(static_cast<BlockView*>(doc->GetNextView(pos)));
    return out;
  }

  CMDIFrameWnd main;
  CDocTemplate docs{"Block", [] { return std::make_unique<BlockDoc>(); }, [] { return std::make_unique<CMDIChildWnd>(); },
                    [] { return std::make_unique<BlockView>(); }};
  std::filesystem::path dir;
};

}  // namespace

TEST_F(Documents, NewDocumentsGetAFrameAndViewsThatHearTheirUpdates) {
  auto* first = static_cast<BlockDoc*>(docs.OpenDocumentFile(""));
  auto* second = static_cast<BlockDoc*>(docs.OpenDocumentFile(""));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetTitle(), "Block1");
  EXPECT_EQ(second->GetTitle(), "Block2");
  EXPECT_EQ(Open(), (std::vector<CDocument*>{first, second}));
  EXPECT_EQ(first->GetDocTemplate(), &docs);

  ASSERT_EQ(Views(first).size(), 1u);
  BlockView* a = Views(first)[0];
  EXPECT_EQ(a->GetDocument(), first);
  EXPECT_EQ(a->initialUpdates, 1);
  CFrameWnd* frame = a->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWindowText(), "Block1");
  EXPECT_EQ(frame->GetActiveView(), a);

  // a second window on the same document
  CFrameWnd* other = docs.CreateNewFrame(first);
  ASSERT_NE(other, nullptr);
  docs.InitialUpdateFrame(other, first);
  ASSERT_EQ(Views(first).size(), 2u);
  BlockView* b = Views(first)[1];
  EXPECT_EQ(a->initialUpdates, 1);
  EXPECT_EQ(b->initialUpdates, 1);

  // the sender is not told; the other document's view hears nothing
  first->UpdateAllViews(a, 5);
  first->UpdateAllViews(nullptr, 7);
  EXPECT_EQ(a->hints, (std::vector<LPARAM>{7}));
  EXPECT_EQ(b->hints, (std::vector<LPARAM>{5, 7}));
  EXPECT_TRUE(Views(second)[0]->hints.empty());

  // commands the view leaves go to its document
  EXPECT_TRUE(a->Execute(600));
  EXPECT_EQ(first->commands, 1);
  EXPECT_FALSE(a->Execute(601));

  // the title goes to the document's frames
  first->SetTitle("FB 12");
  EXPECT_EQ(frame->GetWindowText(), "FB 12");
  EXPECT_EQ(other->GetWindowText(), "FB 12");

  // closing one window keeps the document; closing the last one closes it
  other->DestroyWindow();
  Pump();
  EXPECT_EQ(Views(first).size(), 1u);
  EXPECT_EQ(Open().size(), 2u);
  frame->DestroyWindow();
  Pump();
  EXPECT_EQ(Open(), (std::vector<CDocument*>{second}));

  const HWND secondFrame = Views(second)[0]->GetParentFrame()->m_hWnd;
  second->OnCloseDocument();
  EXPECT_TRUE(Open().empty());
  EXPECT_FALSE(IsWindow(secondFrame));
}

TEST_F(Documents, StoredDocumentsOpenAgainAndFailuresLeaveNothingBehind) {
  auto* doc = static_cast<BlockDoc*>(docs.OpenDocumentFile(""));
  ASSERT_NE(doc, nullptr);
  doc->value = 42;
  doc->name = "Ablaufkette";
  doc->SetModifiedFlag();
  const std::string path = (dir / "kette.blk").string();
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_FALSE(doc->IsModified());

  auto* again = static_cast<BlockDoc*>(docs.OpenDocumentFile(path));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->value, 42);
  EXPECT_EQ(again->name, "Ablaufkette");
  EXPECT_EQ(again->GetPathName(), path);
  EXPECT_EQ(again->GetTitle(), "kette.blk");
  EXPECT_FALSE(again->IsModified());

  // a truncated file and a missing one: reported, no document, no window
  std::ofstream(dir / "kurz.blk", std::ios::binary) << "ab";
  EXPECT_EQ(docs.OpenDocumentFile((dir / "kurz.blk").string()), nullptr);
  EXPECT_EQ(docs.OpenDocumentFile((dir / "fehlt.blk").string()), nullptr);
  Pump();
  EXPECT_EQ(BlockDoc::reported, (std::vector<std::string>{(dir / "kurz.blk").string() + " load",
                                                            (dir / "fehlt.blk").string() + " load"}));
  EXPECT_EQ(Open().size(), 2u);

  // storing into a folder that does not exist fails and keeps the modified mark
  again->SetModifiedFlag();
  EXPECT_FALSE(again->OnSaveDocument((dir / "nicht" / "da.blk").string()));
  EXPECT_TRUE(again->IsModified());
}

TEST_F(Documents, SaveModifiedFollowsTheAnswer) {
  auto* doc = static_cast<BlockDoc*>(docs.OpenDocumentFile(""));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->SaveModified());  // unchanged: nothing asked
  doc->SetModifiedFlag();
  struct Case {
    int answer;
    bool withPath;
    BOOL result;
    bool stillModified;
  } cases[] = {
      {IDCANCEL, true, FALSE, true},
      {IDNO, true, TRUE, true},
      {IDYES, false, FALSE, true},  // no path to save to
      {IDYES, true, TRUE, false},
  };
  for (const Case& c : cases) {
    doc->answer = c.answer;
    if (c.withPath) doc->SetPathName((dir / "b.blk").string());
    else doc->SetPathName("");
    doc->SetModifiedFlag();
    EXPECT_EQ(doc->SaveModified(), c.result) << c.answer;
    EXPECT_EQ(doc->IsModified() != FALSE, c.stillModified) << c.answer;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "b.blk"));
}
