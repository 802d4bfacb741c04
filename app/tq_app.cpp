/*
 * Reaches the application's settings through registry keys and stores or restores the main window
 * layout. For the application's own profile, SetRegistryBase comes first; each section access then
 * walks from the root through "Software", the key path and the profile down to the section,
 * creating what is missing and closing the parents on return. The workspace takes a separate path
 * under HKEY_CURRENT_USER, where saving and restoring both end in StoreLayout, which needs a main
 * frame set beforehand.
 */
#include "app/tq_app.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/reg_exception.h"
#include "app/regive.h"
#include "compiler/registry/z9reg.h"

namespace {

constexpr REGSAM kSoftwareAccess = 0x2001F;

// Opens the key when it exists and creates it otherwise; the disposition that tells the two apart
// is not used. Failure gives an empty handle, which callers test instead of an error code.
CRegHandle CreateSubKey(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (Z9RegCreateKeyEx(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_READ | KEY_WRITE, nullptr, &key, &disposition) != ERROR_SUCCESS)
    return CRegHandle();
  return CRegHandle(key);
}

}  // namespace

CRegHandle::~CRegHandle() {
  if (m_key) Z9RegCloseKey(m_key);
}

CRegHandle& CRegHandle::operator=(CRegHandle&& other) noexcept {
  // Without this test a self-assignment would close the key and then go on holding the closed
  // handle.
  if (this != &other) {
    if (m_key) Z9RegCloseKey(m_key);
    m_key = std::exchange(other.m_key, nullptr);
  }
  return *this;
}

CTqApp::CTqApp(std::string appName) : m_appName(std::move(appName)) {}

void CTqApp::SetRegistryBase(const char* keyPath, HKEY root, const char* profile) {
  // A null path becomes an empty one, which makes GetAppRegistryKey return an empty handle.
  // Nothing is opened here, so a bad base shows only at the first access.
  m_keyPath = keyPath ? keyPath : "";
  m_root = root;
  m_profile = profile ? profile : m_appName;
}

CRegHandle CTqApp::GetAppRegistryKey() const {
  if (m_keyPath.empty() || !m_root) return CRegHandle();
  ForgetMissingKeys();
  // "Software" is created when missing: a new registry store starts empty.
  HKEY software = nullptr;
  DWORD disposition = 0;
  if (Z9RegCreateKeyEx(m_root, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE, kSoftwareAccess,
                       nullptr, &software, &disposition) != ERROR_SUCCESS)
    return CRegHandle();
  // Owning the key from here on closes it on every return below. The profile key handed out stays
  // valid, since an open registry key does not depend on its parent's handle.
  CRegHandle softwareKey(software);
  CRegHandle base = CreateSubKey(softwareKey.Get(), m_keyPath);
  if (!base) return CRegHandle();
  return CreateSubKey(base.Get(), m_profile);
}

CRegHandle CTqApp::GetSectionKey(const char* section) const {
  CRegHandle app = GetAppRegistryKey();
  if (!app || !section) return CRegHandle();
  return CreateSubKey(app.Get(), section);
}

BOOL CTqApp::ReadUdaBinary(const char* section, const char* entry, void* buffer,
                           DWORD& size) const {
  if (m_keyPath.empty()) return FALSE;
  CRegHandle key = GetSectionKey(section);
  if (!key) return FALSE;
  return ReadUdaBinary(key.Get(), entry, buffer, size);
}

BOOL CTqApp::ReadUdaBinary(HKEY sectionKey, const char* entry, void* buffer, DWORD& size) {
  DWORD type = REG_NONE;
  // The size goes in through a copy, so the caller's value is unchanged when the read fails.
  DWORD got = size;
  LONG rc = Z9RegQueryValueEx(sectionKey, entry, nullptr, &type, static_cast<BYTE*>(buffer), &got);
  if (rc == ERROR_MORE_DATA) {
    // `got` is the stored size: read it whole and keep what the buffer holds.
    std::vector<BYTE> whole(got);
    rc = Z9RegQueryValueEx(sectionKey, entry, nullptr, &type, whole.data(), &got);
    if (rc == ERROR_SUCCESS) {
      // With 20 bytes stored and a buffer of 8, the first query reports 20, the second reads all
      // 20, and 8 are copied and reported.
      got = std::min<DWORD>(got, size);
      std::copy_n(whole.begin(), got, static_cast<BYTE*>(buffer));
    }
  }
  if (rc != ERROR_SUCCESS) return FALSE;
  size = got;
  return TRUE;
}

BOOL CTqApp::WriteUdaBinary(const char* section, const char* entry, const void* data,
                            DWORD size) const {
  CRegHandle key = GetSectionKey(section);
  if (!key) return FALSE;
  return WriteUdaBinary(key.Get(), entry, data, size);
}

BOOL CTqApp::WriteUdaBinary(HKEY sectionKey, const char* entry, const void* data, DWORD size) {
  return Z9RegSetValueEx(sectionKey, entry, 0, REG_BINARY, static_cast<const BYTE*>(data), size) ==
         ERROR_SUCCESS;
}

BOOL CTqApp::WriteUdaString(const char* section, const char* entry, std::string_view text) const {
  CRegHandle key = GetSectionKey(section);
  if (!key) return FALSE;
  // A string_view need not end in a zero, so the copy supplies one; "abc" is written as 4 bytes.
  const std::string terminated(text);
  return Z9RegSetValueEx(key.Get(), entry, 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(terminated.c_str()),
                         static_cast<DWORD>(terminated.size() + 1)) == ERROR_SUCCESS;
}

const std::string& CTqApp::GetProfileBase() {
  // Built at the first call and kept, so the returned reference stays good for later calls.
  if (m_profileBase.empty()) m_profileBase = std::string(kRegistryKey) + "\\" + m_appName;
  return m_profileBase;
}

std::string CTqApp::GetWorkspaceKeyPath() {
  return "Software\\" + GetProfileBase() + "\\" + kWorkspaceKey;
}

void CTqApp::SaveWorkspace() {
  try {
    CRegive key(CRegive::Write, HKEY_CURRENT_USER, GetWorkspaceKeyPath());
    StoreLayout(key);
  } catch (const CRegException&) {
  }
}

void CTqApp::RestoreWorkspace() {
  try {
    CRegive key(CRegive::Read, HKEY_CURRENT_USER, GetWorkspaceKeyPath());
    StoreLayout(key);
  } catch (const CRegException&) {
  }
}

void CTqApp::StoreLayout(CRegive& key) {
  // This is no CRegException, so it passes through the handlers of SaveWorkspace and
  // RestoreWorkspace to their caller.
  if (!m_mainFrame) throw std::logic_error("CTqApp::StoreLayout: no main frame");
  if (key.IsReading()) {
    WINDOWPLACEMENT placement{};
    key.Value("MainWndPlacement").GetPlacement(placement);
    m_mainFrame->SetWindowPlacement(placement);
    std::unique_ptr<CObject> state = m_mainFrame->NewDockState();
    bool read = false;
    // The state is read into a separate object, and the frame takes it over only after a complete
    // read; a failure part way leaves the present docking alone.
    try {
      key.Value("DockState") >> *state;
      read = true;
    } catch (const CRegException&) {
    }
    if (read) {
      m_mainFrame->SetDockState(*state);
      m_mainFrame->RecalcLayout();
    } else {
      std::unique_ptr<CObject> current = m_mainFrame->NewDockState();
      m_mainFrame->GetDockState(*current);
      key.Value("DockState") << *current;
    }
    return;
  }
  WINDOWPLACEMENT placement{};
  m_mainFrame->GetWindowPlacement(placement);
  key.Value("MainWndPlacement").SetPlacement(placement);
  int position = 0;
  // Windows get 0, 1, 2 and so on in the order the frame lists them, before the docking state is
  // collected.
  for (IZOrderedWindow* window : m_mainFrame->BlockWindowsInZOrder()) window->SetZOrder(position++);
  std::unique_ptr<CObject> state = m_mainFrame->NewDockState();
  m_mainFrame->GetDockState(*state);
  key.Value("DockState") << *state;
}
