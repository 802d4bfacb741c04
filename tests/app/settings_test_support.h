// Helpers of the settings tests: a fresh registry with a trace buffer that
// collects the notes, raw access to the settings keys, a host font double
// and a stand-in for a page's controls.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/host_fonts.h"
#include "app/tq_app.h"
#include "host/objbase/aut.h"
#include "host/objbase/aut_ids.h"
#include "platform/ui/data_exchange.h"
#include "tests/compiler/registry_sandbox.h"

namespace settings_test_support {

inline constexpr const char* kProfile = "Software\\Korvath\\Ovrin\\2.0\\Applications\\Z9-Takro";

// Faces of a font dialog, a fixed default font, 96 dots per inch.
class HostFontsDouble : public IHostFonts {
 public:
  std::vector<std::string> faces = {"Courier New", "DejaVu Sans Mono", "Arial"};
  bool listFails = false;
  int GetDefaultFont(LOGFONT&) override { return -1; }
  void RegGetFont(std::string& face, int& size, int& charSet) override {
    face = "Courier New";
    size = 10;
    charSet = 0;
  }
  int GetSystemLanguage(int& languageId) override {
    languageId = 7;
    return 0;
  }
  int GetFontDialogFonts(int, std::vector<std::string>& out, std::size_t) override {
    if (listFails) return 1;
    out = faces;
    return 0;
  }
  int ScreenLogPixelsY() override { return 96; }
};

// Each test gets a fresh registry and a trace buffer of its own, in which
// notes are only recorded.
class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    trace_ = AUTCreateTraceBuffer(0, 0);
    AUTSetActiveTraceBuffer(trace_);
    previousMode_ = AUTSetErrMode(2, 0, AUT_ERRMODE_QUIET);
  }
  void TearDown() override {
    AUTSetErrMode(2, 0, previousMode_);
    AUTSetActiveTraceBuffer(nullptr);
    AUTDeleteTraceBuffer(trace_);
  }
  // The texts of the notes so far.
  std::vector<std::string> Notes() const {
    std::vector<std::string> out;
    const int n = AUTGetNumberOfTraceEntries(trace_);
    for (int i = 0; i < n; ++i) {
      HAUTENTRY e = AUTGetTraceEntry(trace_, i);
      char text[1024] = {};
      AUTGetTraceText(e, text, sizeof text);
      if (AUTGetTraceErrorID(e) == 7690) out.emplace_back(text);
      AUTReleaseTraceEntry(e);
    }
    return out;
  }

  RegistrySandbox sandbox_;
  CTqApp app_;
  HostFontsDouble fonts_;

 private:
  HAUTTRACE trace_ = nullptr;
  int previousMode_ = 0;
};

// A page's controls: texts, check states and selections by id.
class ControlsDouble : public CDialogItems {
 public:
  std::map<int, std::string> text;
  std::map<int, UINT> checks;
  std::map<int, int> sel;
  int focused = 0;
  bool HasDlgItem(int) const override { return true; }
  std::string GetDlgItemText(int id) const override { return text.count(id) ? text.at(id) : std::string(); }
  void SetDlgItemText(int id, const std::string& t) override { text[id] = t; }
  UINT IsDlgButtonChecked(int id) const override { return checks.count(id) ? checks.at(id) : BST_UNCHECKED; }
  void CheckDlgButton(int id, UINT c) override { checks[id] = c; }
  int GetComboSel(int id) const override { return sel.count(id) ? sel.at(id) : -1; }
  void SetComboSel(int id, int i) override { sel[id] = i; }
  void FocusDlgItem(int id) override { focused = id; }
};

}  // namespace settings_test_support
