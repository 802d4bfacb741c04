// Drag and drop between windows (and with other programs) with the
// clipboard's formats: CF_TEXT and registered formats.
//
// While a drag is over a target, IsDataAvailable answers for the format the
// target would take (the first of the registered formats, then CF_TEXT, that
// the source offers); the bytes themselves arrive with the drop.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/wnd.h"

class wxDataObject;
namespace tk::ui {
struct WxAccess;
}

class COleDataObject {
 public:
  BOOL IsDataAvailable(UINT format) const;
  bool GetData(UINT format, std::vector<BYTE>& data) const;
  // Filled by the drop target (or a test).
  void SetOffered(UINT format) { offered_ = format; }
  void SetData(UINT format, std::vector<BYTE> data) { data_[format] = std::move(data); }

 private:
  UINT offered_ = 0;
  std::map<UINT, std::vector<BYTE>> data_;
};

// What the side that starts a drag decides while it runs (either may be
// empty): `queryContinue` (escape pressed, MK_ key state) answers
// DRAGDROP_S_DROP or DRAGDROP_S_CANCEL when the button is released over a
// target of this process (a cancel refuses the drop); `giveFeedback` is
// told the effect a target answered, S_OK when it shows the pointer itself.
struct DragSourceHooks {
  std::function<HRESULT(BOOL, DWORD)> queryContinue;
  std::function<HRESULT(DROPEFFECT)> giveFeedback;
};

class COleDataSource {
 public:
  void CacheData(UINT format, std::vector<BYTE> data);
  void Empty() { data_.clear(); }
  // Runs a drag from the current mouse press until the drop or cancel; the
  // answer is the effect the target chose (DROPEFFECT_NONE when cancelled).
  DROPEFFECT DoDragDrop(DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE, DragSourceHooks hooks = {});

 private:
  friend struct tk::ui::WxAccess;
  // The data in the toolkit's form (null when empty).
  std::unique_ptr<wxDataObject> MakeDataObject() const;

  std::map<UINT, std::vector<BYTE>> data_;
};

class COleDropTarget {
 public:
  COleDropTarget();
  virtual ~COleDropTarget();
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;

  // Formats registered after this call are not accepted by this target.
  BOOL Register(CWnd* wnd);
  void Revoke();

  virtual DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
    return OnDragOver(wnd, data, keyState, point);
  }
  virtual DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
    return DROPEFFECT_NONE;
  }
  virtual void OnDragLeave(CWnd* wnd) {}
  virtual BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) { return FALSE; }

  // The toolkit side calls these.
  struct Bridge;

 private:
  HWND hwnd_ = 0;
  Bridge* bridge_ = nullptr;  // owned by the window while registered
};

// Key state flags passed to the target (MK_ values).
DWORD DragKeyState();
