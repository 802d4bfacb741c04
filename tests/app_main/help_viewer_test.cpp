// The help viewer as the editor reaches it: without a viewer a help request
// fails; with one the topic goes to it as "<help file>::<topic>".
#include "app/tkeditor/help_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/object.h"

namespace help_viewer_test {

std::vector<std::string> g_shown;
HRESULT g_answer = S_OK;

class CTestViewer : public tk::com::ComObject<IHelpViewer> {
 public:
  HRESULT ShowTopic(BSTR helpText) override {
    g_shown.push_back(tk::com::BstrToUtf8(helpText));
    return g_answer;
  }
  HRESULT ShowContext(BSTR helpFile, DWORD context) override {
    g_shown.push_back(tk::com::BstrToUtf8(helpFile) + "#" + std::to_string(context));
    return g_answer;
  }
};

TEST(HelpViewerTest, WithoutAViewerHelpFailsWithOneTheTopicIsShown) {
  EXPECT_FALSE(ShowHelpTopic("Z9tkr\\tkapphelpa.chm", "Title.htm"));
  EXPECT_FALSE(ShowHelpContext("Z9tkr\\tkapphelpa.chm", 0x1802D));

  CLSID clsid{};
  ASSERT_EQ(S_OK, tk::com::ClsidFromString(kHelpViewerClsid, &clsid));
  tk::com::ComPtr<IClassFactory> factory;
  ASSERT_EQ(S_OK, tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<CTestViewer>, &factory));
  DWORD cookie = 0;
  ASSERT_EQ(S_OK,
            CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
  EXPECT_TRUE(ShowHelpTopic("Z9tkr\\tkapphelpa.chm", "Title.htm"));
  EXPECT_TRUE(ShowHelpContext("Z9tkr\\tkapphelpa.chm", 0x1802D));
  g_answer = E_FAIL;
  EXPECT_FALSE(ShowHelpTopic("Z9tkr\\tkapphelpa.chm", "tkh00012.htm")) << "the viewer refused";
  g_answer = S_OK;
  CoRevokeClassObject(cookie);
  EXPECT_EQ(
      (std::vector<std::string>{"Z9tkr\\tkapphelpa.chm::Title.htm", "Z9tkr\\tkapphelpa.chm#98349",
                                "Z9tkr\\tkapphelpa.chm::tkh00012.htm"}),
      g_shown);
}

}  // namespace help_viewer_test
