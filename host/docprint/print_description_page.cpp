#include "host/docprint/print_description_page.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/codepage.h"
#include "platform/com/bstr.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/wnd.h"

namespace tk::docprint {

namespace {

constexpr int kIdMessage = 1001;
// Room for the message; the sheet grows to the extension's page.
constexpr int kPageWidth = 360;
constexpr int kPageHeight = 240;

// The extension's two functions: of a block type (its object type) and of
// a block object (the host's object handle).
using EditTypeFn = int (*)(long objectType, HWND* windows, int* count, BSTR* description, long reserved);
using EditObjectFn = int (*)(void* object, HWND* windows, int* count, BSTR* description, long reserved);

// The extension stays loaded once loaded: its pages and its window classes
// live in it.
void* LoadExtension(const std::string& path, std::string* error) {
  static std::mutex& lock = *new std::mutex;
  static auto& loaded = *new std::map<std::string, void*>;
  std::lock_guard<std::mutex> guard(lock);
  if (const auto it = loaded.find(path); it != loaded.end()) return it->second;
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    *error = "The host extension " + path +
             " cannot be loaded: " + (reason != nullptr ? reason : "unknown reason");
    return nullptr;
  }
  loaded.emplace(path, module);
  return module;
}

std::string ResultText(int result) {
  switch (result) {
    case -1:
      return "The host extension could not make its print-description page.";
    case -2:
      return "The host extension has no texts for the language set in the host.";
    case -3:
      return "The host extension found no place for its page.";
    default:
      return "The host extension answered " + std::to_string(result) + ".";
  }
}

}  // namespace

CPrintDescriptionPage::CPrintDescriptionPage(std::string caption, std::string extension, Kind kind,
                                             std::string description)
    : CPropertyPage(std::move(caption)),
      extension_(std::move(extension)),
      kind_(kind),
      description_(std::move(description)) {
  AddStatic(kIdMessage, "", CRect(0, 0, kPageWidth, kPageHeight));
}

CPrintDescriptionPage::~CPrintDescriptionPage() { DestroyWindow(); }

BOOL CPrintDescriptionPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  error_.clear();
  page_ = 0;
  // Never a name relative to the working folder.
  if (!std::filesystem::path(extension_).is_absolute()) {
    error_ = "The host extension's path \"" + extension_ + "\" is not absolute.";
  } else if (void* module = LoadExtension(extension_, &error_); module != nullptr) {
    const char* name = kind_ == Kind::kType ? "EditPrintTypeDescription" : "EditPrintObjectDescription";
    void* edit = ::dlsym(module, name);
    if (edit == nullptr) {
      error_ = "The host extension has no function " + std::string(name) + ".";
    } else {
      HWND windows[1] = {0};
      int count = 1;
      BSTR text = tk::com::Utf8ToBstr(description_);
      const int result = kind_ == Kind::kType
                             ? reinterpret_cast<EditTypeFn>(edit)(0, windows, &count, &text, 0)
                             : reinterpret_cast<EditObjectFn>(edit)(nullptr, windows, &count, &text, 0);
      SysFreeString(text);
      if (result != 1 || windows[0] == 0) {
        error_ = ResultText(result);
      } else if (!::SetParent(windows[0], m_hWnd)) {
        error_ = "The host extension's page cannot be shown here.";
        ::SendMessage(windows[0], WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      } else {
        page_ = windows[0];
        fitted_ = false;
        ::ShowWindow(page_, SW_SHOW);
      }
    }
  }
  SetDlgItemText(kIdMessage, error_);
  ShowDlgItem(kIdMessage, page_ == 0);
  return TRUE;
}

// Once the sheet has laid its pages out, it grows to show the extension's
// page whole.
void CPrintDescriptionPage::OnSize(UINT type, int cx, int cy) {
  CPropertyPage::OnSize(type, cx, cy);
  if (page_ == 0 || fitted_ || cx < kPageWidth || cy < kPageHeight) return;
  fitted_ = true;
  RECT inner{};
  CRect client;
  CPropertySheet* sheet = GetSheet();
  if (sheet == nullptr || !::GetWindowRect(page_, &inner)) return;
  GetClientRect(&client);
  const int dx = std::max(0, static_cast<int>(inner.right - inner.left) - client.Width());
  const int dy = std::max(0, static_cast<int>(inner.bottom - inner.top) - client.Height());
  if (dx == 0 && dy == 0) return;
  CRect outer;
  sheet->GetWindowRect(&outer);
  sheet->MoveWindow(outer.left, outer.top, outer.Width() + dx, outer.Height() + dy);
}

bool CPrintDescriptionPage::Fetch() {
  if (page_ == 0 || !::IsWindow(page_)) return false;
  const auto answer = [this](UINT message) {
    const auto* text = reinterpret_cast<const char*>(::SendMessage(page_, message, 0, 0));
    return text != nullptr ? Cp1252ToUtf8(text) : std::string();
  };
  description_ = answer(kMsgGetDescription);
  summary_ = answer(kMsgGetSummary);
  return true;
}

BOOL CPrintDescriptionPage::OnApply() {
  Fetch();
  return CPropertyPage::OnApply();
}

void CPrintDescriptionPage::EndPage(int command) {
  const HWND page = std::exchange(page_, 0);
  if (page != 0 && ::IsWindow(page)) ::SendMessage(page, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
}

void CPrintDescriptionPage::OnCancel() { EndPage(IDCANCEL); }

// The sheet went with OK (or without a word): the extension's page ends
// before its window goes with this one.
void CPrintDescriptionPage::OnDestroy() { EndPage(IDOK); }

}  // namespace tk::docprint
