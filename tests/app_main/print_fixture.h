// The fixture of the host's print in the running editor: the host's folder
// (where the printed file goes) in the case's registry, and what the
// editor said on its error output.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app_main/editor_screen.h"
#include "tests/views_print/pdf_pages.h"

namespace print_fixture {

class PrintHostTest : public frames_test::FramesTest {
 protected:
  void SetHostFolder() {
    auto store = tk::registry::Store::Open(dir_ + "/registry.db");
    ASSERT_TRUE(store);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, store->CreateKeyEx(HKEY_LOCAL_MACHINE, CTqApp::kHostPathsKey, 0, nullptr, 0,
                                                KEY_ALL_ACCESS, nullptr, &key, nullptr));
    store->SetValueEx(key, "Ovrin_Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir_.c_str()),
                      static_cast<DWORD>(dir_.size() + 1));
    store->CloseKey(key);
  }
  // What the editor of the case said on its error output.
  std::string EditorErrors() const {
    std::ifstream in(dir_ + "/editor1.err", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  static int PdfPages(const std::string& path) { return pdftest::PdfPages(path); }
  // A printed file kept in the artefacts for people to look at.
  static void Keep(const std::string& pdf, const std::string& name) {
    std::error_code ec;
    std::filesystem::copy_file(pdf, std::string(frames_test::ArtifactsDir()) + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
};

}  // namespace print_fixture
