// The wx start-up the windowed tests share: wx runs once per program,
// without its main loop; the tests pump events themselves.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/wx.h>

#include <cstdlib>

// wx is started once for the program, without running its main loop.
inline bool WxUp() {
  static const bool up = [] {
    if (std::getenv("DISPLAY") == nullptr) return false;
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());  // wx owns its application object
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
      ADD_FAILURE() << "wx check failed: " << file.utf8_str() << ":" << line << " " << cond.utf8_str() << " "
                    << msg.utf8_str();
    });
    if (!wxEntryStart(argc, argv)) return false;
    wxTheApp->CallOnInit();
    wxLog::EnableLogging(false);
    std::atexit([] { wxEntryCleanup(); });
    return true;
  }();
  return up;
}

inline void Pump() {
  for (int i = 0; i < 5; ++i) wxYield();
}

