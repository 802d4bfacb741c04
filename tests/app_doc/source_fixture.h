// Documents opened on block sources: the source parser served to the
// process and source objects whose text is a file beside the project.
#pragma once

#include <fstream>
#include <string>

#include "app/doc/doc_versions.h"
#include "host/srcparse/srcparse.h"
#include "platform/com/activation.h"
#include "tests/app_doc/doc_open_fixture.h"
#include "tests/reference/reference_project.h"

namespace doc_open_fixture {

// The source parser's class in the process class table, from the first
// test that needs it to the end of the program.
inline bool ServeSourceParser() {
  static const bool served = ServeModuleClass(TK_APP_DOC_SRCPARSE, CLSID_TqSourceParser);
  return served;
}

// A document whose source names no linked programs.
class CSourceDoc : public CTqDocV3 {
 public:
  std::string GetLinkedProgram(int) override { return {}; }
};

class SourceTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_TRUE(ServeSourceParser());
    std::string problem;
    ASSERT_TRUE(tk::reference::ServeConditionClasses(problem)) << problem;
  }
  // A source object whose text is the file `text` in the project's folder.
  HAUTOBJ Source(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    HAUTOBJ source = AUTCreateWithName(AUT_TYPE_SOURCE, sources, name.c_str(), 0);
    AUTSetStringAttribute(source, AUT_ATTR_SOURCE_ATTR, path.c_str());
    return source;
  }
};

}  // namespace doc_open_fixture
