#include "platform/ui/input.h"
#include "platform/ui/wx_access.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/wnd.h"

namespace {

// Input queued while a local loop pumps the toolkit; never destroyed.
std::deque<MSG>& localInput() {
  static std::deque<MSG>& q = *new std::deque<MSG>;
  return q;
}
int g_pumping = 0;  // depth of local loops pumping the toolkit

bool isInput(UINT m) { return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST); }

bool below(HWND hwnd, HWND filter) {
  if (filter == 0 || hwnd == filter) return true;
  // Bounded by the depth of the window tree.
  for (CWnd* w = CWnd::FromHandle(hwnd); w != nullptr; w = w->GetParent())
    if (w->m_hWnd == filter) return true;
  return false;
}

bool matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  const bool anyMessage = first == 0 && last == 0;
  return below(m.hwnd, hwnd) && (anyMessage || (m.message >= first && m.message <= last));
}

bool takeInput(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  auto& q = localInput();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!matches(*it, hwnd, first, last)) continue;
    *msg = *it;
    if (remove & PM_REMOVE) q.erase(it);
    return true;
  }
  return false;
}

bool peekOnce(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (takeInput(msg, hwnd, first, last, remove)) return true;
  // Posted messages and timers: unfiltered peeks only.
  if (hwnd != 0 || first != 0 || last != 0) return false;
  MSG m;
  if (!tk::ui::ThreadQueue().Peek(m, (remove & PM_REMOVE) != 0)) return false;
  *msg = m;
  return true;
}

// What the display says is physically down.
bool physicalKey(int vk) {
  switch (vk) {
    case VK_SHIFT: return wxGetKeyState(WXK_SHIFT);
    case VK_CONTROL: return wxGetKeyState(WXK_CONTROL);
    case VK_MENU: return wxGetKeyState(WXK_ALT);
    case VK_LBUTTON: return wxGetMouseState().LeftIsDown();
    case VK_RBUTTON: return wxGetMouseState().RightIsDown();
    case VK_MBUTTON: return wxGetMouseState().MiddleIsDown();
    default: return false;
  }
}

}  // namespace

namespace tk::ui {

bool QueueLocalInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_pumping == 0 || !isInput(message)) return false;
  localInput().push_back(MSG{hwnd, message, wParam, lParam});
  return true;
}

void InstallPhysicalKeyQuery() { SetPhysicalKeyQuery(&physicalKey); }

}  // namespace tk::ui

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (msg == nullptr) return FALSE;
  if (peekOnce(msg, hwnd, first, last, remove)) return TRUE;
  if (wxTheApp != nullptr) {
    ++g_pumping;
    struct Done {
      ~Done() { --g_pumping; }
    } done;
    wxTheApp->Yield(true);
  }
  return peekOnce(msg, hwnd, first, last, remove) ? TRUE : FALSE;
}

namespace {

// Sleeps until the toolkit has something (input, a wake-up from another
// thread) or the next timer is due, and lets it handle that; input that
// comes meanwhile is queued for the local loop.
void WaitForMessage() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop == nullptr) {
    wxMilliSleep(1);
    return;
  }
  constexpr std::uint64_t kLongestWaitMs = 1000;
  const std::optional<std::uint64_t> due = tk::ui::ThreadQueue().NextTimerDelay();
  ++g_pumping;
  struct Done {
    ~Done() { --g_pumping; }
  } done;
  loop->DispatchTimeout(static_cast<unsigned long>(std::min(due.value_or(kLongestWaitMs), kLongestWaitMs)));
}

}  // namespace

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (msg == nullptr) return FALSE;
  // Bounded by the caller's patience, as a blocking retrieval is: the wait
  // ends with a message (WM_QUIT included).
  while (!PeekMessage(msg, hwnd, first, last, PM_REMOVE)) WaitForMessage();
  return msg->message != WM_QUIT ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == 0) return 0;
  return tk::ui::CMessageQueue::Dispatch(*msg);
}

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr || wxTheApp == nullptr) return FALSE;
  const std::optional<wxPoint> answering = tk::ui::PointerOfSetCursorAnswer();
  const wxPoint p = answering ? *answering : wxGetMousePosition();
  *point = POINT{p.x, p.y};
  return TRUE;
}

DWORD GetTickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

BOOL MessageBeep(UINT) {
  if (wxTheApp == nullptr) return FALSE;
  wxBell();
  return TRUE;
}
