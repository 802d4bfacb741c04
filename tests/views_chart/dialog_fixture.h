// A frame window with the German language resources loaded: the dialogs of
// the editor made from their templates.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/resources/language_resources.h"
#include "tests/ui/gui_test.h"

class WithDialogResources : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    const char* source = std::getenv("TK_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    tk::resources::LoadOptions options;
    options.directories = {std::string(source) + "/platform/resources/res"};
    ASSERT_TRUE(tk::resources::AppResources().Load('a', options));
  }
};
