/*
 * Builds the texts of an about dialog and runs it through the dialog service of a control's site.
 * DoModal hands the service an events object that refers back to the box. When the dialog opens,
 * that object calls Initialize, which sets defaults and lays registry values over them, then
 * copies the results into the items. Until Initialize has run, ItemText answers empty strings.
 * Button commands go through OnCommand, whose nonzero answer ends the dialog.
 */
#include "condition/common/about_box.h"

#include <array>
#include <optional>

#include "platform/com/object.h"
#include "platform/registry/registry.h"
#include "platform/ui/control_dialogs.h"

namespace pel {

namespace {

constexpr DWORD kValueBytes = 255;
constexpr std::size_t kDoubledTextLimit = 254;  // the item text buffer holds 260 bytes

// A string value of at most kValueBytes bytes, or nothing.
std::optional<std::string> ReadText(HKEY key, const char* name) {
  std::array<char, kValueBytes + 1> buffer{};
  DWORD size = kValueBytes;
  DWORD type = 0;
  // A value longer than 255 bytes fails here with ERROR_MORE_DATA and counts as missing; it is not
  // cut.
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::string text(buffer.data(), std::min<std::size_t>(size, kValueBytes));
  // The stored size counts the terminator when there is one: "5.1" arrives as 4 bytes and is cut
  // back to 3.
  if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace

CAboutBox::Style CAboutBox::Version3() { return Style{"VELUMAR Condition Editor", Ampersands::doubled}; }
CAboutBox::Style CAboutBox::Earlier() { return Style{"Velumar Condition Editor", Ampersands::removed}; }

CAboutBox::CAboutBox(Style style) : style_(std::move(style)) {}

std::string CAboutBox::PrepareText(const std::string& text, Ampersands ampersands) {
  std::string out;
  if (ampersands == Ampersands::removed) {
    for (char ch : text)
      if (ch != '&') out += ch;
    return out;
  }
  out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '&') continue;
    out.insert(i, 1, '&');
    // Steps over the new pair; otherwise the ampersand that moved right would be found and doubled
    // again.
    ++i;
    // Ampersands after this point stay single. A registry text of 255 bytes grows to 256 at its
    // first ampersand and stops there, so it still fits the item buffer.
    if (out.size() >= kDoubledTextLimit) break;
  }
  return out;
}

void CAboutBox::Initialize() {
  // Each call starts from the defaults, so no text from an earlier opening remains.
  texts_ = {{kProductItem, style_.product}, {kVersionItem, "5.0"}, {kUserItem, "???"},
            {kCompanyItem, "???"},          {kRevisionItem, ""}};
  revisionShown_ = false;
  // Replaces a default only when the value can be read. With skipEmpty false, an empty registry
  // text still replaces it.
  auto take = [&](HKEY key, const char* name, int item, bool skipEmpty) {
    std::optional<std::string> text = ReadText(key, name);
    if (!text || (skipEmpty && text->empty())) return false;
    texts_[item] = PrepareText(*text, style_.ampersands);
    return true;
  };
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Shared Tools\\Z9ZEM", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    take(key, "Version", kVersionItem, false);
    // An empty text counts as no revision, which keeps the label hidden.
    revisionShown_ = take(key, "Corr", kRevisionItem, true);
    take(key, "DisplayName", kProductItem, false);
    RegCloseKey(key);
  }
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UserInfo", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    take(key, "Name", kUserItem, false);
    take(key, "Company", kCompanyItem, false);
    RegCloseKey(key);
  }
}

std::string CAboutBox::ItemText(int id) const {
  const auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

bool CAboutBox::IsItemVisible(int id) const { return id != kRevisionLabelItem || revisionShown_; }

int CAboutBox::OnCommand(int id) { return id == 1 || id == 2 ? id : 0; }

namespace {

// The about box's side of its dialog: the texts when it opens, OK and
// Cancel end it.
class CAboutEvents : public tk::com::ComObject<IControlDialogEvents> {
 public:
  explicit CAboutEvents(CAboutBox& box) : box_(box) {}
  HRESULT OnInitDialog(IControlDialog* dialog) override {
    if (dialog == nullptr) return E_POINTER;
    // Must come first: the item texts and the label's visibility are read from what it fills in.
    box_.Initialize();
    for (int id : {CAboutBox::kProductItem, CAboutBox::kVersionItem, CAboutBox::kCompanyItem, CAboutBox::kUserItem,
                   CAboutBox::kRevisionItem})
      dialog->SetItemText(id, box_.ItemText(id).c_str());
    dialog->ShowItem(CAboutBox::kRevisionLabelItem, box_.IsItemVisible(CAboutBox::kRevisionLabelItem));
    return S_OK;
  }
  HRESULT OnCommand(IControlDialog* dialog, int id, UINT) override {
    if (dialog == nullptr) return E_POINTER;
    if (const int result = CAboutBox::OnCommand(id); result != 0) dialog->EndDialog(result);
    return S_OK;
  }

 private:
  CAboutBox& box_;  // lives through the modal run
};

}  // namespace

HRESULT CAboutBox::DoModal(IUnknown* site, std::string& error) {
  tk::com::ComPtr<IControlDialogs> dialogs;
  if (site != nullptr) site->QueryInterface(IControlDialogs::iid, dialogs.PutVoid());
  if (!dialogs) {
    error = "The about box cannot be shown: the control's container offers no dialogs.";
    return E_NOINTERFACE;
  }
  try {
    // Held until RunModal returns; it has only a reference to this box, which must outlive its
    // use.
    const tk::com::ComPtr<CAboutEvents> events = tk::com::MakeComObject<CAboutEvents>(*this);
    INT_PTR result = 0;
    const HRESULT hr = dialogs->RunModal(kDialogId, nullptr, events.Get(), &result);
    if (FAILED(hr)) {
      error = hr == E_INVALIDARG ? "The about box cannot be shown: the container has no layout of dialog 121."
                                 : "The about box cannot be shown: the container could not run the dialog.";
      return hr;
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    error = "Out of memory.";
    return E_OUTOFMEMORY;
  }
}

}  // namespace pel
