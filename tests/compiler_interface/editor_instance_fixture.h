// A compiler instance opened with a block-interface editor, whose
// variables a test inserts as the user would.
#pragma once

#include <gtest/gtest.h>

#include "tests/compiler/tkcomp_fixture.h"
#include "tests/ifxeditor/ifx_test_env.h"

namespace tkcomp_test {

class EditorInstanceTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    editor = ifxtest::NewEditor();
    gc_open_record r = Record(NewBlock(next_block_++));
    r.interface_editor = static_cast<IUnknown*>(editor.Get());
    r.fb_interface = 252;
    r.source_or_unsaved = 1;
    gc_open_result result{};
    ASSERT_EQ(0, gc_com_open(&r, &result));
    ASSERT_EQ(0, result.reason);
    h = result.handle;
    handles_.push_back(h);
  }
  // Inserts a variable into a section (IFX_KIND_INPUT, IFX_KIND_STATIC...).
  void Insert(LONG section, const char* name, const char* type) {
    ifxtest::ItemPtr item;
    ASSERT_EQ(S_OK, editor->UserInsert(ifxtest::Section(editor.Get(), section).Get(), -1, ifxtest::Bstr(name),
                                       ifxtest::Bstr(type), &item))
        << name;
  }
  ifxtest::ComPtr<IIfxEditor> editor;
  int32_t h = 0;
};

}  // namespace tkcomp_test
