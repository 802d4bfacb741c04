// Browsing the host project for a block, naming a new block or source,
// saving a block under another object and writing a new source for it,
// with the host's browser played by the test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/doc/doc_versions.h"
#include "app/doc/host_browser.h"
#include "app/doc/host_db.h"
#include "host/objbase/objbase.h"
#include "tests/app_doc/doc_open_fixture.h"

namespace save_as_test {

using doc_open_fixture::DocumentTest;

// Plays the host's dialogs. Each answer comes from a function the test sets: 0 means that an
// object was chosen, any other value that the user cancelled.
class Browser : public IHostBrowser {
 public:
  std::function<int(const CBrowserRequest&, CBrowserResult&)> open;
  // The new and the save-as browser: the object chosen or made.
  std::function<int(const std::vector<int>&, HAUTOBJ&)> name;
  // One entry per call of the new or save-as browser, so tests can check both the object types
  // asked for and how often the user was asked.
  std::vector<std::vector<int>> types;
  int ObjectBrowser(const CBrowserRequest& request, CBrowserResult& result) override {
    // Without a function the call counts as cancelled; the same holds for the two below, which is
    // why a test sets name to {} to play a cancel.
    return open ? open(request, result) : -1;
  }
  int NewBrowser(const std::vector<int>& t, HAUTOBJ& object, int&, std::string&) override {
    types.push_back(t);
    return name ? name(t, object) : 1;
  }
  int SaveAsBrowser(const std::vector<int>& t, HAUTOBJ& object, int&, std::string&) override {
    types.push_back(t);
    return name ? name(t, object) : 1;
  }
};

// Keeps the last choice in memory, where the tests read it directly to see what was remembered.
class Settings : public IBrowseSettings {
 public:
  CHostObjectId last{};
  int pathId = 0;
  CHostObjectId GetLastObject() override { return last; }
  int GetLastPathId() override { return pathId; }
  void SetLastObject(const CHostObjectId& object, int id) override {
    last = object;
    pathId = id;
  }
};

class SaveAsTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // The application gets plain pointers to members of the fixture. gtest makes a new fixture for
    // every test, so they are set each time.
    DocApp().hostBrowser = &browser;
    DocApp().browseSettings = &settings;
  }
  // The -1 stays when the attribute cannot be read, and so shows up as a wrong number in the
  // comparison.
  static short Number(HAUTOBJ object) {
    short number = -1;
    AUTGetShortAttribute(object, AUT_ATTR_BLOCK_NUMBER, &number);
    return number;
  }
  // The browser names `object` once, then the user cancels.
  void ChooseOnce(HAUTOBJ object) {
    // The flag lives inside the stored function, hence mutable. Code that asks again after
    // refusing the object gets 1 the second time, so it ends instead of looping.
    browser.name = [object, done = false](const std::vector<int>&, HAUTOBJ& out) mutable {
      if (done) return 1;
      done = true;
      out = object;
      return 0;
    };
  }
  Browser browser;
  Settings settings;
};

// Goes through the three outcomes in turn: the block is opened, its document is already open, the
// user cancels. Each link but the last has its own scope, so it is closed before the next case.
TEST_F(SaveAsTest, OpeningTakesTheChosenBlockUnlessCancelledOrOpenAlready) {
  HAUTOBJ fb = FB(5);
  browser.open = [&](const CBrowserRequest& request, CBrowserResult& result) {
    EXPECT_EQ("Takro", request.language);
    EXPECT_EQ(4u, request.pages.size());
    result.objects = {fb};
    result.pathIds = {7};
    return 0;
  };
  {
    CBlockLink link(FALSE);
    EXPECT_TRUE(link.Browse(settings));
    EXPECT_EQ(5, link.GetNumber());
    EXPECT_EQ(7, link.GetHostOpenMode()) << "the path id is the open mode";
    EXPECT_EQ(HostObjectIdOf(fb), settings.last);
    EXPECT_EQ(7, settings.pathId);
  }
  // Returning true says that a document for this object was found and brought to the front; Browse
  // then fails and opens nothing.
  DocApp().activateDocument = [](const CHostObjectId&) { return true; };
  {
    CBlockLink link(FALSE);
    EXPECT_FALSE(link.Browse(settings)) << "the open document is shown instead";
    EXPECT_FALSE(link.IsOpened());
  }
  browser.open = [](const CBrowserRequest&, CBrowserResult&) { return -1; };
  CBlockLink link(FALSE);
  EXPECT_FALSE(link.Browse(settings));
  EXPECT_FALSE(link.IsOpened());
}

TEST_F(SaveAsTest, ANewBlockOpensAsCreatedAndGoesWhenNeverSaved) {
  int id = 0;
  browser.name = [&](const std::vector<int>& types, HAUTOBJ& object) {
    EXPECT_EQ((std::vector<int>{-1, AUT_TYPE_FB, AUT_TYPE_SOURCE}), types);
    object = FB(7);
    // The number is kept, not the handle, because the check after the link has closed must find
    // out whether the object still exists.
    id = AUTGetObjectID(object);
    return 0;
  };
  {
    CBlockLink link(TRUE);
    EXPECT_TRUE(link.Browse(settings));
    EXPECT_TRUE(link.IsCreatedBlock());
    EXPECT_EQ(7, link.GetNumber());
    // The object has to last as long as the link; its removal comes with the link's destruction at
    // the end of this scope.
    EXPECT_TRUE(Exists(id));
  }
  EXPECT_FALSE(Exists(id)) << "a new block that was never saved is removed";
}

// Runs once with the number given and once with the question declined. Both times the source
// counts as created by the link, so both times it goes when the link closes.
TEST_F(SaveAsTest, ANewSourceAsksForItsBlockNumber) {
  struct Case {
    bool answered;
    bool opened;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    int id = 0;
    browser.name = [&](const std::vector<int>&, HAUTOBJ& object) {
      object = AUTCreateWithName(AUT_TYPE_SOURCE, sources, c.answered ? "Fill" : "Empty", 0);
      AUTSetStringAttribute(object, AUT_ATTR_SOURCE_ATTR, "");
      id = AUTGetObjectID(object);
      return 0;
    };
    DocApp().askBlockNumber = [&](WORD& number) {
      // Filled in even when the question is declined, so the return value alone must decide
      // whether the number is used.
      number = 12;
      return c.answered;
    };
    {
      CBlockLink link(TRUE);
      EXPECT_EQ(c.opened, link.Browse(settings) != FALSE);
      EXPECT_TRUE(link.IsCreatedSource());
      if (c.opened) {
        EXPECT_EQ(12, link.GetNumber());
      }
    }
    EXPECT_FALSE(Exists(id)) << "the source was never saved";
  }
}

// The browser reports success with 0, so the refusal and message 1090 come from the check of the
// object and not from a cancel.
TEST_F(SaveAsTest, ANewObjectOfAnotherKindIsRefused) {
  browser.name = [&](const std::vector<int>&, HAUTOBJ& object) {
    object = AUTCreateWithName(AUT_TYPE_FB, program, "FB3", 0);
    return 0;
  };
  CBlockLink link(TRUE);
  EXPECT_FALSE(link.Browse(settings));
  EXPECT_TRUE(Shown(1090));
}

TEST_F(SaveAsTest, SaveAsCopiesTheBlockAndContinuesOnTheCopy) {
  HAUTOBJ fb5 = FB(5);
  auto doc = NewChart(fb5);
  AddAction(*doc, "N", "M1.0");
  ASSERT_TRUE(doc->DoSave("", TRUE));
  // Just the id is held on to; the object is looked up again by it after the save-as.
  const int id9 = AUTGetObjectID(FB(9));
  // The handles of the test's objects go with the sets the link closes.
  ChooseOnce(tk::objbase::FindById(id9));
  // Left unsaved on purpose: the empty change mask below shows that this action was stored with
  // the copy.
  AddAction(*doc, "S", "M1.1");
  ASSERT_TRUE(doc->OnFileSaveAs());
  // A save-as asks for function blocks alone, while the browser for a new object also offers
  // sources.
  EXPECT_EQ((std::vector<int>{-1, AUT_TYPE_FB}), browser.types.front());
  EXPECT_EQ(9, doc->GetLink()->GetNumber());
  HAUTOBJ fb9 = tk::objbase::FindById(id9);
  EXPECT_EQ(9, Number(fb9)) << "the copy keeps its own number";
  EXPECT_EQ(5, Number(fb5));
  EXPECT_EQ(0u, doc->GetChangeMask()) << "saved under the new object";
  unsigned char stamp[6];
  EXPECT_TRUE(Stamped(fb9, stamp));
  EXPECT_EQ(HostObjectIdOf(fb9), settings.last);
  // Closing the document also closes its link, the moment at which a newly created block would be
  // removed.
  doc.reset();
  EXPECT_TRUE(Exists(id9)) << "an object that held a block before is no new one";
}

// The host's notices follow the block to its new object: the document's
// notification window goes before the save and is made again after it; a
// save-as the user cancels leaves it.
TEST_F(SaveAsTest, SaveAsMakesTheNotificationWindowAgainUnlessCancelled) {
  auto doc = NewChart(FB(5));
  ASSERT_TRUE(doc->DoSave("", TRUE));
  std::vector<bool> calls;
  // Records the request by its flag: false takes the window away, true makes it again.
  DocApp().notifyWindow = [&calls](CTqDoc&, bool make) { calls.push_back(make); };
  const int id9 = AUTGetObjectID(FB(9));
  // Without an answer the browser cancels, and the empty list shows that the window is not touched
  // before a target is chosen.
  browser.name = {};
  EXPECT_FALSE(doc->OnFileSaveAs());
  EXPECT_TRUE(calls.empty());
  ChooseOnce(tk::objbase::FindById(id9));
  ASSERT_TRUE(doc->OnFileSaveAs());
  EXPECT_EQ((std::vector<bool>{false, true}), calls);
  DocApp().notifyWindow = nullptr;
}

// A save that has to go through save-as (the block lives only in the
// controller) stores the copy with every change stamp renewed; a save-as of
// the user's own renews nothing, and the mark goes with the save.
TEST_F(SaveAsTest, OnlyTheSaveAsOfTheSaveRenewsTheStamps) {
  auto doc = NewChart(FB(5));
  ASSERT_TRUE(doc->DoSave("", TRUE));
  std::vector<bool> renewWhileStoring;
  // The window is taken away before the block is stored, so reading the flag at that moment shows
  // the value the save will work with. The later call that makes the window is skipped.
  DocApp().notifyWindow = [&renewWhileStoring](CTqDoc& d, bool make) {
    if (!make) renewWhileStoring.push_back(d.GetRenewFlag());
  };
  ChooseOnce(tk::objbase::FindById(AUTGetObjectID(FB(9))));
  ASSERT_TRUE(doc->OnFileSaveAs());
  // A third object as target, because the document already lives in FB9 after the first save-as.
  ChooseOnce(tk::objbase::FindById(AUTGetObjectID(FB(11))));
  ASSERT_TRUE(doc->SaveAsFromSave());
  browser.name = {};
  EXPECT_FALSE(doc->SaveAsFromSave()) << "cancelled";
  // Two entries for three attempts: the user's save-as with false, the one from the save with
  // true, and none from the cancelled one.
  EXPECT_EQ((std::vector<bool>{false, true}), renewWhileStoring);
  EXPECT_FALSE(doc->GetRenewFlag());
  EXPECT_FALSE(doc->GetLink()->IsSaveAsFromSave());
  DocApp().notifyWindow = nullptr;
}

// Two ways to end up where one started, told apart by the result: choosing the own object
// succeeds, cancelling fails. In both cases the link keeps its number.
TEST_F(SaveAsTest, SaveAsOntoItselfOrCancelledCopiesNothing) {
  HAUTOBJ fb5 = FB(5);
  auto doc = NewChart(fb5);
  ASSERT_TRUE(doc->DoSave("", TRUE));
  CBlockLink& link = *doc->GetLink();
  ChooseOnce(fb5);
  EXPECT_TRUE(link.SaveAs(settings, nullptr));
  EXPECT_EQ(5, link.GetNumber());
  browser.name = {};
  EXPECT_FALSE(link.SaveAs(settings, nullptr));
  EXPECT_EQ(5, link.GetNumber());
  EXPECT_TRUE(link.IsOpened());
}

TEST_F(SaveAsTest, AnUnfitTargetIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    // A function and not a handle, so that each object is made when its case runs.
    std::function<HAUTOBJ()> target;
    int message;
    // How often the browser must have been shown. The wrong version lets the user choose again,
    // and the second call cancels, giving 2; the controller's block ends the attempt after 1.
    size_t browsed;
  };
  const Case cases[] = {
      {"a version-2 object for a version-3 block", [this] { return FB(20, 2); }, 1104, 2},
      {"a block of the controller", [this] { return Block(AUT_TYPE_FB, online, 21); }, 1065, 1},
  };
  HAUTOBJ fb5 = FB(5);
  auto doc = NewChart(fb5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages and browser calls pile up over the cases, so both are emptied before each one.
    boxes.clear();
    browser.types.clear();
    ChooseOnce(c.target());
    EXPECT_FALSE(doc->OnFileSaveAs());
    EXPECT_TRUE(Shown(c.message));
    EXPECT_EQ(c.browsed, browser.types.size());
    EXPECT_EQ(5, doc->GetLink()->GetNumber()) << "the block stays where it was";
  }
}

// Puts the document together by hand, since the block must come from a link that created it and
// must not have been saved. The order matters: the link browses first, is then handed to the
// document, and the net and compiler follow.
TEST_F(SaveAsTest, ANewBlockSavedAsAnotherGoesFromItsOldPlace) {
  HAUTOBJ fb7 = FB(7);
  const int id7 = AUTGetObjectID(fb7);
  auto doc = std::make_unique<CTqDocV3>();
  auto link = std::make_unique<CBlockLink>(TRUE);
  ChooseOnce(fb7);
  ASSERT_TRUE(link->Browse(settings));
  doc->AttachBlockLink(std::move(link));
  ASSERT_TRUE(doc->InitInterfaceServices());
  doc->GetBlock()->CreateDefaultNet();
  doc->CreateCompiler();
  HAUTOBJ fb8 = FB(8);
  // Replaces the answer used up by Browse, so the save-as gets FB8.
  ChooseOnce(fb8);
  ASSERT_TRUE(doc->GetLink()->SaveAs(settings, nullptr));
  EXPECT_FALSE(Exists(id7)) << "the never saved block is not left behind";
  EXPECT_EQ(8, doc->GetLink()->GetNumber());
}

TEST_F(SaveAsTest, AVersion2BlockSavedIntoAVersion3ObjectContinuesInAVersion3Document) {
  HAUTOBJ fb5 = FB(5, 2);
  auto doc = NewChart<CTqDocV2>(fb5);
  ASSERT_TRUE(doc->DoSave("", TRUE));
  ASSERT_EQ(2, doc->GetLink()->GetFormatVersion());
  AddAction(*doc, "N", "M1.0");
  // The hook returns a plain pointer, so the test owns the new document and keeps it alive for the
  // checks after the save-as.
  std::unique_ptr<CTqDocV3> successor;
  DocApp().openAsVersion3 = [&](CTqDoc& old) -> CTqDoc* {
    EXPECT_EQ(0u, old.GetChangeMask()) << "stored before the new document reads it";
    // The new document opens the object the old link has open, which at this point is already the
    // save-as target, FB9.
    HAUTOBJ object = old.GetLink()->GetOpenedObject();
    successor = std::make_unique<CTqDocV3>();
    return successor->OpenBlock(std::make_unique<CBlockLink>(object, 0, "", FALSE), 0) ? successor.get()
                                                                                       : nullptr;
  };
  ChooseOnce(FB(9));
  // The result is TRUE although the work goes on in another document; the checks below therefore
  // look at the successor and not at doc.
  EXPECT_TRUE(doc->OnFileSaveAs());
  ASSERT_NE(nullptr, successor);
  ASSERT_NE(nullptr, successor->GetLink());
  EXPECT_EQ(9, successor->GetLink()->GetNumber());
  EXPECT_EQ(3, successor->GetLink()->GetFormatVersion());
  EXPECT_EQ(1, frameworkCloses) << "the version-2 document closed";
}

TEST_F(SaveAsTest, ANewSourceGetsTheBlockTextAndTheBlockStaysABlock) {
  HAUTOBJ fb5 = FB(5, 2);
  auto doc = NewChart<CTqDocV2>(fb5);
  AddAction(*doc, "N", "M1.0");
  ASSERT_TRUE(doc->DoSave("", TRUE));
  ASSERT_TRUE(doc->WriteNewSource());
  EXPECT_FALSE(doc->GetLink()->IsSource());
  CAutArray found;
  // Counts the sources in the host's folder itself, so a second one would be noticed.
  ASSERT_EQ(AUT_OK, AUTGetObjectArray(AUT_TYPE_SOURCE, sources, nullptr, 0, found.Get()));
  ASSERT_EQ(1, found.Size());
  EXPECT_EQ("FB5 (Quelle)", tk::objbase::Name(found.At(0)));
  const std::string text = tk::objbase::GetString(found.At(0), AUT_ATTR_SOURCE_BODY).value_or("");
  EXPECT_NE(std::string::npos, text.find("M1.0")) << text;
  // Written again after a change: into the same source, whose name the
  // status text gives.
  std::string idle;
  DocApp().idleText = [&](CTqDoc&, const std::string& text) { idle = text; };
  AddAction(*doc, "S", "M2.0");
  EXPECT_TRUE(doc->WriteNewSource());
  DocApp().idleText = nullptr;
  const std::string named = " FB5 (Quelle)";
  // The size is compared first because the subtraction is unsigned: a text of 5 characters less
  // the 13 of the name would wrap round to a huge position, and compare would throw.
  EXPECT_TRUE(idle.size() >= named.size() &&
              idle.compare(idle.size() - named.size(), named.size(), named) == 0)
      << idle;
  // Asked for anew, because the first array shows the folder as it was before the second writing.
  CAutArray again;
  ASSERT_EQ(AUT_OK, AUTGetObjectArray(AUT_TYPE_SOURCE, sources, nullptr, 0, again.Get()));
  ASSERT_EQ(1, again.Size()) << "one source for the block";
  const std::string second = tk::objbase::GetString(again.At(0), AUT_ATTR_SOURCE_BODY).value_or("");
  EXPECT_NE(std::string::npos, second.find("M2.0")) << second;
  // Checked again after the second writing: the document must go on belonging to the block.
  EXPECT_FALSE(doc->GetLink()->IsSource());
}

}  // namespace save_as_test
