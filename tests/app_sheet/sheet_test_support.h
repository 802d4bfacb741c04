// Helpers of the windowed settings tests: a frame that runs a modal
// window's test steps one after the other while it is up, and a speck that
// tells when a page has been painted.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "app/tq_app.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/window_image.h"
#include "tests/compiler/registry_sandbox.h"
#include "tests/ui/gui_test.h"

namespace sheet_test_support {

constexpr UINT kDrive = WM_USER + 1;

// Runs its steps once the modal loop is idle; a step that sets `wait` goes
// on only when Resume is called (by a paint).
class Driver : public CFrameWnd {
 public:
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
  bool wait = false;
  void Start() { PostMessage(kDrive); }
  void Resume() { PostMessage(kDrive); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kDrive) return CFrameWnd::WindowProc(message, wParam, lParam);
    wait = false;
    if (next < steps.size()) steps[next++]();
    if (next < steps.size() && !wait) PostMessage(kDrive);
    return 0;
  }
};

class PaintProbe : public CWnd {
 public:
  std::function<void()> painted;
  void OnDraw(CDC*) override {
    if (painted) std::exchange(painted, nullptr)();
  }
};

// A fresh registry, the German resources, the settings as loaded from it
// and a driver for modal windows.
class SheetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    const char* source = std::getenv("TK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(tk::resources::AppResources().Load(
        'a', {.directories = {(std::filesystem::path(source) / "platform/resources/res").string()}}));
    ASSERT_TRUE(driver.Create("driver", CRect(0, 0, 200, 100)));
    guard = std::make_unique<tk::ui::testing::ModalRunGuard>();
    settings.Load(app);
  }
  void TearDown() override {
    guard.reset();
    if (driver.m_hWnd) driver.DestroyWindow();
  }
  // Runs a sheet or a dialog modally; the steps act on it while it is shown.
  INT_PTR Run(CWnd& modal, std::vector<std::function<void()>> steps) {
    driver.steps = std::move(steps);
    driver.next = 0;
    driver.Start();
    if (auto* sheet = dynamic_cast<CPropertySheet*>(&modal)) return sheet->DoModal(&driver);
    return static_cast<CDialog&>(modal).DoModal(&driver);
  }
  void Picture(CWnd& wnd, const std::string& name) {
    std::filesystem::create_directories(TK_ARTIFACTS_DIR);
    EXPECT_TRUE(SaveWindowImage(&wnd, std::string(TK_ARTIFACTS_DIR) + "/" + name));
  }
  // A picture of a sheet or dialog once it has been painted (`prepare` runs
  // first), then cancelled. The toolkit paints a new dialog on the screen in
  // time only for the first dialog of a process, so each picture is a suite
  // of its own (ctest runs each suite in a process of its own).
  void ShootModal(CWnd& modal, CWnd& paintedPart, const char* file, const std::function<void()>& prepare = {}) {
    PaintProbe probe;
    const INT_PTR answer = Run(modal, {[&] {
                                         if (prepare) prepare();
                                         probe.painted = [&] { driver.Resume(); };
                                         ASSERT_TRUE(probe.Create(&paintedPart, CRect(0, 0, 1, 1),
                                                                  WS_CHILD | WS_VISIBLE, 4711));
                                         driver.wait = true;
                                       },
                                       [&] {
                                         Picture(modal, file);
                                         probe.DestroyWindow();
                                         modal.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                                       }});
    EXPECT_EQ(answer, IDCANCEL);
  }
  // A page alone in a sheet.
  void Shoot(CPropertyPage& page, const char* file, const std::function<void()>& prepare = {}) {
    CPropertySheet sheet("Einstellungen");
    sheet.AddPage(&page);
    ShootModal(sheet, page, file, prepare);
  }

  RegistrySandbox sandbox;
  CTqApp app;
  CSettings settings;
  Driver driver;
  std::unique_ptr<tk::ui::testing::ModalRunGuard> guard;
};

}  // namespace sheet_test_support
