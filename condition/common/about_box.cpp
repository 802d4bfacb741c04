#include "condition/common/about_box.h"

#include <array>
#include <optional>

#include "platform/base/not_built.h"
#include "platform/registry/registry.h"

namespace pel {

namespace {

constexpr DWORD kValueBytes = 255;
constexpr std::size_t kDoubledTextLimit = 254;  // the item text buffer holds 260 bytes

// A string value of at most kValueBytes bytes, or nothing.
std::optional<std::string> ReadText(HKEY key, const char* name) {
  std::array<char, kValueBytes + 1> buffer{};
  DWORD size = kValueBytes;
  DWORD type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::string text(buffer.data(), std::min<std::size_t>(size, kValueBytes));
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
    ++i;
    if (out.size() >= kDoubledTextLimit) break;
  }
  return out;
}

void CAboutBox::Initialize() {
  texts_ = {{kProductItem, style_.product}, {kVersionItem, "5.0"}, {kUserItem, "???"},
            {kCompanyItem, "???"},          {kRevisionItem, ""}};
  revisionShown_ = false;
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

int CAboutBox::DoModal() { NotBuilt("CAboutBox::DoModal (the about dialog's window in a control module)"); }

}  // namespace pel
