// The compiler front's questions about a block call as the document asks
// them: over the main window's message box with the texts of the language
// resources, never while the host drives a request or without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/doc_versions.h"
#include "front/compiler_front.h"
#include "tests/app_doc/doc_open_fixture.h"

namespace doc_call_questions_test {

using doc_open_fixture::DocumentTest;

class DocCallQuestionsTest : public DocumentTest {
 protected:
  void TearDown() override {
    DocApp().messageBox = nullptr;
    DocApp().automationRequest = false;
    DocumentTest::TearDown();
  }
};

TEST_F(DocCallQuestionsTest, AMissingInstanceDataBlockIsOfferedOverTheMainWindow) {
  FB(5);
  CTqDocV3 doc;
  doc.AttachBlockLink(std::make_unique<CBlockLink>(FB(6), 0, "", FALSE));
  doc.CreateCompiler();
  ASSERT_TRUE(doc.GetCompiler()->HasSession());
  struct Case {
    const char* name;
    bool window;
    bool hostDriven;
    bool yes;
    int db;
    int32_t code;              // of the check
    std::vector<bool> boxes;   // the boxes shown: true for a question
  } cases[] = {
      {"no window: nobody is asked", false, false, true, 11, 114, {}},
      {"the user says no", true, false, false, 12, 114, {true}},
      {"the user says yes", true, false, true, 13, 0, {true}},
      // The host's request takes the yes for a data block that is not there.
      {"the host drives a request", true, true, false, 14, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> texts;
    std::vector<bool> kinds;
    DocApp().messageBox = nullptr;
    if (c.window) {
      DocApp().messageBox = [&](const std::string& text, bool question) {
        texts.push_back(text);
        kinds.push_back(question);
        return c.yes;
      };
    }
    DocApp().automationRequest = c.hostDriven;
    const std::string db = "DB" + std::to_string(c.db);
    std::string absolute, symbolic;
    EXPECT_EQ(c.code, doc.GetCompiler()->CheckCall("FB5," + db, absolute, symbolic));
    EXPECT_EQ(c.boxes, kinds);
    if (!texts.empty()) {
      EXPECT_EQ("Der Instanz-Datenbaustein " + db + " fehlt.\nSoll er erzeugt werden?", texts[0]);
    }
  }
}

}  // namespace doc_call_questions_test
