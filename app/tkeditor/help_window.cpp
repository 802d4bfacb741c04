/*
 * Serves the help viewer's interface inside the editor's own process. A request finds its help
 * file in a cache or loads it, looks up the topic and shows it in a frame window filled by one
 * child page. The viewer object owns the files and the window, while g_window only remembers the
 * handle so that CloseHelpWindow can work without the object. The class must be registered before
 * the first help request, and the cookie from that is needed to revoke it.
 */
#include "app/tkeditor/help_window.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/tkeditor/help_file.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"
#include "platform/draw/gdi.h"
#include "platform/draw/gdi_objects.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"
#include "platform/ui/wnd.h"

namespace {

// The help window shown last; it may have gone since.
HWND g_window = 0;

// The page of one topic: its title, what it describes and its text.
class CHelpPage : public CWnd {
 public:
  // Copies the strings, so the page can repaint at a later time without the topic; Invalidate asks
  // for the repaint that OnDraw does.
  void Show(const CHelpTopic& topic) {
    m_title = topic.title;
    m_kind = topic.kind;
    m_text = topic.text;
    Invalidate();
  }
  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    CFont titleFont, textFont;
    titleFont.CreatePointFont(140, "DejaVu Sans", dc);
    textFont.CreatePointFont(100, "DejaVu Sans", dc);
    // From here on area.top is the running position: each DrawText returns the height it used.
    // With a client area 320 high the title starts at 12; if it takes 24, the next part starts at
    // 12 + 24 + 4 = 40.
    CRect area(client.left + 16, client.top + 12, client.right - 16, client.bottom - 12);
    CFont* old = dc->SelectObject(&titleFont);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 128));
    CRect line = area;
    // DT_NOPREFIX keeps an "&" in the help text from being taken as an underline mark.
    area.top += dc->DrawText(m_title, &line, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX) + 4;
    dc->SelectObject(&textFont);
    if (!m_kind.empty()) {
      dc->SetTextColor(RGB(96, 96, 96));
      line = area;
      area.top += dc->DrawText(m_kind, &line, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX) + 10;
    }
    dc->SetTextColor(RGB(0, 0, 0));
    line = area;
    if (!m_text.empty()) dc->DrawText(m_text, &line, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    // The old font goes back before titleFont and textFont are destroyed at the end of the method,
    // as a font must not be deleted while it is selected.
    dc->SelectObject(old);
  }

 private:
  std::string m_title, m_kind, m_text;
};

class CHelpWindow : public CFrameWnd {
 public:
  static constexpr UINT kPageId = 100;
  bool Make() {
    if (!Create("Hilfe", CRect(80, 80, 560, 400))) return false;
    CRect client;
    GetClientRect(&client);
    return m_page.Create(this, client, WS_CHILD | WS_VISIBLE, kPageId) != FALSE;
  }
  void Show(const std::string& fileTitle, const CHelpTopic& topic) {
    SetWindowText(fileTitle.empty() ? topic.title : fileTitle + " - " + topic.title);
    m_page.Show(topic);
    ShowWindow(SW_SHOWNORMAL);
  }
  void OnSize(UINT type, int cx, int cy) override {
    CFrameWnd::OnSize(type, cx, cy);
    // The frame can be sized before Make has created the page, hence the check of the handle.
    if (m_page.GetSafeHwnd()) m_page.MoveWindow(0, 0, cx, cy);
  }

 private:
  CHelpPage m_page;
};

class CHelpViewer : public tk::com::ComObject<IHelpViewer> {
 public:
  HRESULT ShowTopic(BSTR helpText) override {
    std::string file, name;
    // A text that cannot be split gives E_INVALIDARG; an unreadable file or an unknown topic gives
    // E_FAIL.
    if (!SplitHelpText(tk::com::BstrToUtf8(helpText), file, name)) return E_INVALIDARG;
    const CHelpFile* help = File(file);
    const CHelpTopic* topic = help ? help->FindTopic(name) : nullptr;
    return topic ? Show(*help, *topic) : E_FAIL;
  }
  HRESULT ShowContext(BSTR helpFile, DWORD context) override {
    const CHelpFile* help = File(tk::com::BstrToUtf8(helpFile));
    const CHelpTopic* topic = help ? help->FindContext(context) : nullptr;
    return topic ? Show(*help, *topic) : E_FAIL;
  }
  HRESULT ShowHelpOnHelp(BSTR helpFile) override {
    const CHelpFile* help = File(tk::com::BstrToUtf8(helpFile));
    const CHelpTopic* topic = help ? help->FindTopic(kHelpOnHelpTopic) : nullptr;
    return topic ? Show(*help, *topic) : E_FAIL;
  }

 private:
  // Each help file is read once.
  const CHelpFile* File(const std::string& name) {
    // The key is the name as passed in, so two spellings of one file are loaded separately. A
    // failed load is not stored and is tried again at the next request.
    auto found = m_files.find(name);
    if (found != m_files.end()) return found->second.get();
    auto file = std::make_unique<CHelpFile>();
    std::string error;
    if (!file->Load(name, &error)) {
      std::fprintf(stderr, "tkeditor: help: %s\n", error.c_str());
      return nullptr;
    }
    return m_files.emplace(name, std::move(file)).first->second.get();
  }
  HRESULT Show(const CHelpFile& file, const CHelpTopic& topic) {
    // The user may have closed the window since.
    if (!m_window || !m_window->GetSafeHwnd()) {
      m_window = tk::ui::MakeWnd<CHelpWindow>();
      if (!m_window->Make()) {
        // Drops the half-made window, so the next request starts with a new one.
        m_window.reset();
        return E_FAIL;
      }
    }
    m_window->Show(file.Title(), topic);
    g_window = m_window->GetSafeHwnd();
    return S_OK;
  }

  std::map<std::string, std::unique_ptr<CHelpFile>> m_files;
  tk::ui::WndPtr<CHelpWindow> m_window;
};

DWORD g_cookie = 0;

}  // namespace

void CloseHelpWindow() {
  if (CWnd* window = CWnd::FromHandle(g_window)) window->DestroyWindow();
  g_window = 0;
}

bool RegisterHelpViewerClass() {
  // A nonzero cookie means the class is registered already; a repeated call must not overwrite it,
  // or the first registration could not be revoked.
  if (g_cookie != 0) return true;
  CLSID clsid{};
  if (FAILED(tk::com::ClsidFromString(kHelpViewerClsid, &clsid))) return false;
  tk::com::ComPtr<IClassFactory> factory;
  if (FAILED(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<CHelpViewer>, &factory))) return false;
  return SUCCEEDED(
      CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &g_cookie));
}

void RevokeHelpViewerClass() {
  if (g_cookie == 0) return;
  CoRevokeClassObject(g_cookie);
  g_cookie = 0;
}
