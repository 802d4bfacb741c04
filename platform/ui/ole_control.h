// The hosting contract between a container window and the embedded controls
// it creates by CLSID or ProgID (in-process COM objects).
//
// Life of a control in a container:
//  1. the container creates the object and hands it a site
//     (IOleObject::SetClientSite); the site answers IDispatch for the ambient
//     properties (DISPID_AMBIENT_*), IOleControlSite, IOleInPlaceSite and
//     IControlWindowSite;
//  2. DoVerb(OLEIVERB_INPLACEACTIVATE or OLEIVERB_SHOW) with the container's
//     window and the control's rectangle: the control asks the site for its
//     window (IControlWindowSite::CreateControlWindow); that window is a
//     child of the container's window, a window of the container's process
//     tables, whose messages and paints go to the control's IControlWindow;
//  3. the container moves it (IOleInPlaceObject::SetObjectRects), shows,
//     hides and focuses the window, passes keyboard messages to
//     IOleInPlaceActiveObject::TranslateAccelerator before dispatch, and
//     tells it about ambient changes (IOleControl::OnAmbientPropertyChange);
//  4. the control fires its events through its connection points; the
//     container sinks the control's event interface with an IDispatch;
//  5. IOleObject::Close: the control lets go of its window and its site.
//
// The window is made by the container so that its handle is one of the
// process's window table, whatever module the control's code lives in.
#pragma once

#include "platform/base/geometry.h"
#include "platform/com/com.h"
#include "platform/com/data_formats.h"
#include "platform/com/storage.h"
#include "platform/ui/messages.h"

class CDC;

// Verbs.
constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_HIDE = -3;
constexpr LONG OLEIVERB_UIACTIVATE = -4;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;

// Close options.
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
constexpr DWORD OLECLOSE_NOSAVE = 1;

// Ambient properties the site answers (property get on its IDispatch).
constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;
constexpr DISPID DISPID_AMBIENT_DISPLAYNAME = -702;
constexpr DISPID DISPID_AMBIENT_FONT = -703;  // VT_BSTR: face name and point size, "DejaVu Sans 9"
constexpr DISPID DISPID_AMBIENT_FORECOLOR = -704;
constexpr DISPID DISPID_AMBIENT_LOCALEID = -705;
constexpr DISPID DISPID_AMBIENT_USERMODE = -709;
constexpr DISPID DISPID_AMBIENT_UIDEAD = -710;
constexpr DISPID DISPID_UNKNOWN_AMBIENT = -1;  // OnAmbientPropertyChange: several changed

struct IOleClientSite : IUnknown {
  TK_COM_INTERFACE(IOleClientSite, IUnknown, "{00000118-0000-0000-C000-000000000046}")
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;
};

struct IOleWindow : IUnknown {
  TK_COM_INTERFACE(IOleWindow, IUnknown, "{00000114-0000-0000-C000-000000000046}")
  virtual HRESULT GetWindow(HWND* hwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;
};

struct IOleObject : IUnknown {
  TK_COM_INTERFACE(IOleObject, IUnknown, "{00000112-0000-0000-C000-000000000046}")
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  // `msg` may be null; `parent` is the container's window, `pos` the
  // control's rectangle in its client coordinates.
  virtual HRESULT DoVerb(LONG verb, const MSG* msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT pos) = 0;
  // Extents in 0.01 mm (HIMETRIC).
  virtual HRESULT SetExtent(DWORD drawAspect, SIZE* size) = 0;
  virtual HRESULT GetExtent(DWORD drawAspect, SIZE* size) = 0;
};

struct IOleInPlaceObject : IOleWindow {
  TK_COM_INTERFACE(IOleInPlaceObject, IOleWindow, "{00000113-0000-0000-C000-000000000046}")
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  virtual HRESULT SetObjectRects(LPCRECT pos, LPCRECT clip) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;
};

// ---- drawing into any DC (printing) -------------------------------------------------
// Describes the target device of a drawing; the container passes a record
// with only its size set (tdSize = 16).
struct DVTARGETDEVICE {
  DWORD tdSize = sizeof(DVTARGETDEVICE);
  WORD tdDriverNameOffset = 0;
  WORD tdDeviceNameOffset = 0;
  WORD tdPortNameOffset = 0;
  WORD tdExtDevmodeOffset = 0;
  BYTE tdData[4] = {};
};
static_assert(sizeof(DVTARGETDEVICE) == 16);

struct RECTL {
  LONG left = 0, top = 0, right = 0, bottom = 0;
};

struct POINTL {
  LONG x = 0, y = 0;
};
struct POINTF {
  float x = 0, y = 0;
};

struct IViewObject : IUnknown {
  TK_COM_INTERFACE(IViewObject, IUnknown, "{0000010D-0000-0000-C000-000000000046}")
  // Draws the aspect into `draw` within `bounds` (logical units of `draw`);
  // `targetDev` is the device the drawing is meant for (its attributes, such
  // as the printer's resolution). `contFn` may be null; a drawing asks it
  // now and then whether to go on.
  virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* td, CDC* targetDev, CDC* draw,
                       const RECTL* bounds, const RECTL* wBounds, BOOL (*contFn)(ULONG_PTR), ULONG_PTR contArg) = 0;
};

// Freezing a control's drawing while the container changes several of its
// properties (the view object's Freeze and Unfreeze under IViewObjectEx's
// identity; containers call these two members only).
struct IViewObjectFreeze : IUnknown {
  TK_COM_INTERFACE(IViewObjectFreeze, IUnknown, "{3AF24292-0C96-11CE-A0CF-00AA00600AB8}")
  virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspectData, DWORD* freeze) = 0;
  virtual HRESULT Unfreeze(DWORD freeze) = 0;
};

// ---- persistence into bytes -----------------------------------------------------------
// The container gives a control a byte stream (IStream) to load its state
// from or save it into, or a storage (IStorage) in which the control keeps
// its state as it likes.
struct IPersistStreamInit : IUnknown {
  TK_COM_INTERFACE(IPersistStreamInit, IUnknown, "{7FD52380-4E07-101B-AE2D-08002B2EC713}")
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT IsDirty() = 0;  // S_OK: changed since the last save
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
  virtual HRESULT InitNew() = 0;
};

// The state in a storage of the container. A control reads it in Load or
// starts without one in InitNew, and writes it in Save; after a Save the
// container calls SaveCompleted, and HandsOffStorage before it moves or
// closes the storage, which the control must not touch from then on until
// SaveCompleted hands it a storage again.
struct IPersistStorage : IUnknown {
  TK_COM_INTERFACE(IPersistStorage, IUnknown, "{0000010A-0000-0000-C000-000000000046}")
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT IsDirty() = 0;  // S_OK: changed since the last save
  virtual HRESULT InitNew(IStorage* storage) = 0;
  virtual HRESULT Load(IStorage* storage) = 0;
  // `sameAsLoad`: `storage` is the one the control was loaded from or
  // initialised with.
  virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
  // `storage` (may be null: the one the control had) is the control's storage again.
  virtual HRESULT SaveCompleted(IStorage* storage) = 0;
  virtual HRESULT HandsOffStorage() = 0;
};

// ---- drops on windowless controls ------------------------------------------------------
// The data of a drag as the container offers it to a control.
struct IDropData : IUnknown {
  TK_COM_INTERFACE(IDropData, IUnknown, "{6B0F4D21-8C3E-4F8A-9E55-2A41C7D0B103}")
  // S_OK when the drag carries `format` (a clipboard format).
  virtual HRESULT QueryGetData(UINT format) = 0;
  // Copies up to `size` bytes of `format` into `buffer` (may be null) and
  // tells the whole length in `*length`; S_FALSE when the buffer was too
  // small, DV_E_FORMATETC when the format is missing or its bytes are not
  // there yet (during the drag only the offer is known).
  virtual HRESULT GetData(UINT format, BYTE* buffer, ULONG size, ULONG* length) = 0;
};

// Points are in the container's client coordinates; `effect` holds the
// allowed DROPEFFECT_ values on the way in and the chosen one on the way out.
struct IDropTarget : IUnknown {
  TK_COM_INTERFACE(IDropTarget, IUnknown, "{00000122-0000-0000-C000-000000000046}")
  virtual HRESULT DragEnter(IDropData* data, DWORD keyState, POINT pt, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINT pt, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDropData* data, DWORD keyState, POINT pt, DWORD* effect) = 0;
};

// The side that starts a drag decides, through its drop source, whether
// the drag goes on, drops or is cancelled, and how the pointer looks.
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

struct IDropSource : IUnknown {
  TK_COM_INTERFACE(IDropSource, IUnknown, "{00000121-0000-0000-C000-000000000046}")
  // Asked while the drag runs with the MK_ key state: S_OK goes on,
  // DRAGDROP_S_DROP drops where the pointer is, DRAGDROP_S_CANCEL ends
  // without a drop.
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  // The effect the target under the pointer would take: S_OK when the
  // source shows the pointer itself, DRAGDROP_S_USEDEFAULTCURSORS when the
  // window layer shows its own.
  virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

// A control without a window of its own: the container passes it the
// messages for its rectangle and draws it (IControlWindow::Draw).
struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
  TK_COM_INTERFACE(IOleInPlaceObjectWindowless, IOleInPlaceObject, "{1C2056CC-5EF4-101B-8BC8-00AA003E3B29}")
  virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  virtual HRESULT GetDropTarget(IDropTarget** target) = 0;
};

struct IOleInPlaceActiveObject : IOleWindow {
  TK_COM_INTERFACE(IOleInPlaceActiveObject, IOleWindow, "{00000117-0000-0000-C000-000000000046}")
  // S_OK: the control took the key message, the container must not dispatch it.
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
};

struct IOleInPlaceSite : IOleWindow {
  TK_COM_INTERFACE(IOleInPlaceSite, IOleWindow, "{00000119-0000-0000-C000-000000000046}")
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  // The control's rectangle and the visible part, container client coordinates.
  virtual HRESULT GetWindowContext(RECT* pos, RECT* clip) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT OnPosRectChange(LPCRECT pos) = 0;
  // The control asks the container to scroll its content by `extent`
  // pixels (to bring a part of the control into view).
  virtual HRESULT Scroll(SIZE extent) = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
};

// Flags of IOleInPlaceSiteEx::OnInPlaceActivateEx.
constexpr DWORD ACTIVATE_WINDOWLESS = 1;
// Flags of IOleInPlaceSiteWindowless::GetDC.
constexpr DWORD OLEDC_NODRAW = 0x01;       // for measuring only
constexpr DWORD OLEDC_PAINTBKGND = 0x02;   // the background is erased first
constexpr DWORD OLEDC_OFFSCREEN = 0x04;    // not offered

struct IOleInPlaceSiteEx : IOleInPlaceSite {
  TK_COM_INTERFACE(IOleInPlaceSiteEx, IOleInPlaceSite, "{9C2CAD80-3424-11CF-B670-00AA004CD6D8}")
  virtual HRESULT OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) = 0;
  virtual HRESULT OnInPlaceDeactivateEx(BOOL noRedraw) = 0;
  // S_OK: the control may become UI-active; S_FALSE: the container refuses.
  virtual HRESULT RequestUIActivate() = 0;
};

// The site's services for a control without a window: capture and focus on
// its behalf, a device context of the container's window outside painting,
// invalidation, and the container's default handling of a message.
// Rectangles are in the container's client coordinates.
struct IOleInPlaceSiteWindowless : IOleInPlaceSiteEx {
  TK_COM_INTERFACE(IOleInPlaceSiteWindowless, IOleInPlaceSiteEx, "{922EADA0-3424-11CF-B670-00AA004CD6D8}")
  virtual HRESULT CanWindowlessActivate() = 0;
  virtual HRESULT GetCapture() = 0;  // S_OK when the control holds the mouse, else S_FALSE
  virtual HRESULT SetCapture(BOOL capture) = 0;
  virtual HRESULT GetFocus() = 0;  // S_OK when the control has the keyboard focus, else S_FALSE
  virtual HRESULT SetFocus(BOOL focus) = 0;
  // A device context of the container's window for the control's rectangle
  // (cut to `rect` when given); valid until ReleaseDC.
  virtual HRESULT GetDC(LPCRECT rect, DWORD flags, CDC** dc) = 0;
  virtual HRESULT ReleaseDC(CDC* dc) = 0;
  virtual HRESULT InvalidateRect(LPCRECT rect, BOOL erase) = 0;
  // `rects`: the region as rectangles (null: the whole control).
  virtual HRESULT InvalidateRgn(const RECT* rects, UINT count, BOOL erase) = 0;
  virtual HRESULT ScrollRect(INT dx, INT dy, LPCRECT scroll, LPCRECT clip) = 0;
  virtual HRESULT AdjustRect(LPRECT rect) = 0;
  // The container's default handling of a message the control does not use
  // (S_FALSE: the container does not handle it either).
  virtual HRESULT OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
};

// The site's mapping of the container's client coordinates to the logical
// units of the DCs it hands out, without making a DC (a window's DC costs
// far more than the arithmetic, and a moved control needs only its corner).
struct IControlMappingSite : IUnknown {
  TK_COM_INTERFACE(IControlMappingSite, IUnknown, "{F6212C1F-64C3-4111-915C-88F45CD60A88}")
  // Maps `count` points in place, as GetDC's DC maps them with DPtoLP.
  virtual HRESULT ClientToLogical(POINT* points, UINT count) = 0;
};

// Property changes a control reports to its container.
struct IPropertyNotifySink : IUnknown {
  TK_COM_INTERFACE(IPropertyNotifySink, IUnknown, "{9BFBBC02-EFF1-101A-84ED-00AA00341D07}")
  virtual HRESULT OnChanged(DISPID id) = 0;
  virtual HRESULT OnRequestEdit(DISPID id) = 0;  // S_OK: the change may be made
};

// Quick activation: the container hands over in one call what it would
// otherwise set one by one (site, sinks, ambient values), and the control
// answers its status and the cookies of the sinks it advised. Members the
// hosting here does not use are kept as untyped pointers.
struct IAdviseSink;
struct IFont;
struct QACONTAINER {
  ULONG cbSize = sizeof(QACONTAINER);
  IOleClientSite* pClientSite = nullptr;
  IAdviseSink* pAdviseSink = nullptr;
  IPropertyNotifySink* pPropertyNotifySink = nullptr;
  IUnknown* pUnkEventSink = nullptr;
  DWORD dwAmbientFlags = 0;
  DWORD colorFore = 0;
  DWORD colorBack = 0;
  IFont* pFont = nullptr;
  void* pUndoMgr = nullptr;
  DWORD dwAppearance = 0;
  LONG lcid = 0;
  void* hpal = nullptr;
  void* pBindHost = nullptr;
  void* pOleControlSite = nullptr;
  void* pServiceProvider = nullptr;
};
struct QACONTROL {
  ULONG cbSize = sizeof(QACONTROL);
  DWORD dwMiscStatus = 0;
  DWORD dwViewStatus = 0;
  DWORD dwEventCookie = 0;
  DWORD dwPropNotifyCookie = 0;
  DWORD dwPointerActivationPolicy = 0;
};

struct IQuickActivate : IUnknown {
  TK_COM_INTERFACE(IQuickActivate, IUnknown, "{CF51ED10-62FE-11CF-BF86-00A0C9034836}")
  virtual HRESULT QuickActivate(QACONTAINER* container, QACONTROL* control) = 0;
  // The extent in HIMETRIC.
  virtual HRESULT SetContentExtent(SIZE* extent) = 0;
  virtual HRESULT GetContentExtent(SIZE* extent) = 0;
};

// Named property values a control saves itself into and loads from.
struct IPropertyBag : IUnknown {
  TK_COM_INTERFACE(IPropertyBag, IUnknown, "{55272A00-42CB-11CE-8135-00AA004BB851}")
  // E_INVALIDARG when the bag has no value of that name.
  virtual HRESULT Read(LPCOLESTR name, VARIANT* value, void* errorLog) = 0;
  virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;
};

struct IPersistPropertyBag : IUnknown {
  TK_COM_INTERFACE(IPersistPropertyBag, IUnknown, "{37D84F60-42CB-11CE-8135-00AA004BB851}")
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(IPropertyBag* bag, void* errorLog) = 0;
  virtual HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) = 0;
};

// An edit window a control makes through its site (a windowless control's
// in-place editor): it is a child of the container's window, and its
// messages pass the control's sink before the edit handles them.
struct IEditWindowEvents : IUnknown {
  TK_COM_INTERFACE(IEditWindowEvents, IUnknown, "{6B0F4D21-8C3E-4F8A-9E55-2A41C7D0B104}")
  // S_OK: handled, `result` is the answer and the edit does not see it;
  // S_FALSE: the edit handles it.
  virtual HRESULT OnEditMessage(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
};

struct IControlEditSite : IUnknown {
  TK_COM_INTERFACE(IControlEditSite, IUnknown, "{6B0F4D21-8C3E-4F8A-9E55-2A41C7D0B105}")
  // Makes an edit (a rich edit when `rich`) at `pos` with the WS_/ES_
  // styles of `style`; the site keeps a plain link to `events` until the
  // window goes. E_FAIL when the window cannot be made.
  virtual HRESULT CreateEditWindow(IEditWindowEvents* events, LPCRECT pos, DWORD style, BOOL rich, HWND* hwnd) = 0;
  virtual HRESULT DestroyEditWindow(HWND hwnd) = 0;
  // Sends a message to a window of the container (the edit's WM_SETTEXT,
  // WM_GETTEXT, EM_SETSEL, EM_LIMITTEXT, WM_SETFOCUS, ...); E_INVALIDARG
  // for a handle that names no window. The window layer has no font
  // handles: an edit's WM_SETFONT takes a `const LOGFONT*` (height in
  // pixels) in wParam, its WM_GETFONT fills the `LOGFONT*` in wParam.
  virtual HRESULT SendWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  // Gives the keyboard focus to a window of the container.
  virtual HRESULT SetWindowFocus(HWND hwnd) = 0;
};

// The pointer over a windowless control: a control that wants the text
// cursor (the I-beam) over a part of itself tells its site, which shows it
// while the pointer is over the control; once the control lets go the
// container's own pointer shows again. A site without the service answers
// E_NOINTERFACE to the control's QueryInterface.
struct IControlCursorSite : IUnknown {
  TK_COM_INTERFACE(IControlCursorSite, IUnknown, "{6B0F4D21-8C3E-4F8A-9E55-2A41C7D0B106}")
  virtual HRESULT SetTextCursor(BOOL show) = 0;
  // S_OK while the control asks for the text cursor, else S_FALSE.
  virtual HRESULT GetTextCursor() = 0;
};

struct IOleControl : IUnknown {
  TK_COM_INTERFACE(IOleControl, IUnknown, "{B196B288-BAB4-101A-B69C-00AA00341D07}")
  virtual HRESULT OnMnemonic(MSG* msg) = 0;
  virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
  // While frozen (counted) the control holds its events back.
  virtual HRESULT FreezeEvents(BOOL freeze) = 0;
};

struct IOleControlSite : IUnknown {
  TK_COM_INTERFACE(IOleControlSite, IUnknown, "{B196B289-BAB4-101A-B69C-00AA00341D07}")
  virtual HRESULT OnControlInfoChanged() = 0;
  virtual HRESULT LockInPlaceActive(BOOL lock) = 0;
  // Keys the control does not use go back to the container (S_OK: taken).
  virtual HRESULT TranslateAccelerator(MSG* msg, DWORD modifiers) = 0;
  virtual HRESULT OnFocus(BOOL gotFocus) = 0;
  virtual HRESULT ShowPropertyFrame() = 0;
  // Converts a position or a size between the container's units (the
  // logical units of the container's drawing) and HIMETRIC, the direction
  // and kind given by the XFORMCOORDS_ flags; E_NOTIMPL when the container
  // offers no conversion, E_INVALIDARG for flags that name no direction.
  virtual HRESULT TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) = 0;
};

// Flags of IOleControlSite::TransformCoords.
constexpr DWORD XFORMCOORDS_POSITION = 0x1;
constexpr DWORD XFORMCOORDS_SIZE = 0x2;
constexpr DWORD XFORMCOORDS_HIMETRICTOCONTAINER = 0x4;
constexpr DWORD XFORMCOORDS_CONTAINERTOHIMETRIC = 0x8;

// The control side of its window: the container's window calls it for every
// message it gets and for painting. `result` is what the window answers.
struct IControlWindow : IUnknown {
  TK_COM_INTERFACE(IControlWindow, IUnknown, "{6B0F4D21-8C3E-4F8A-9E55-2A41C7D0B101}")
  // S_OK: handled; S_FALSE: the window's default handling runs.
  virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  // Draws the control into `bounds` (logical units of `dc`).
  virtual HRESULT Draw(CDC* dc, LPCRECT bounds) = 0;
};

// The site's window service for its control.
struct IControlWindowSite : IUnknown {
  TK_COM_INTERFACE(IControlWindowSite, IUnknown, "{6B0F4D21-8C3E-4F8A-9E55-2A41C7D0B102}")
  // Makes the control's window (visible, child of the container's window,
  // at `pos`); the site keeps a plain link to `control` until
  // DestroyControlWindow. E_UNEXPECTED when it already has one.
  virtual HRESULT CreateControlWindow(IControlWindow* control, LPCRECT pos, HWND* hwnd) = 0;
  virtual HRESULT DestroyControlWindow() = 0;
  // Repaints the control (null: all of it), in control client coordinates.
  virtual HRESULT InvalidateControl(LPCRECT rect) = 0;
  virtual HRESULT SetControlFocus() = 0;
  // Sets a scroll bar (SB_HORZ, SB_VERT) of the control's window, when the
  // window has that bar (IControlScrollBars); E_UNEXPECTED without a window.
  virtual HRESULT SetControlScrollInfo(int bar, const SCROLLINFO* info) = 0;
  // Drags over the control's window go to `target` (null: none any more);
  // its points are the window's client coordinates. E_UNEXPECTED without
  // a window.
  virtual HRESULT RegisterControlDropTarget(IDropTarget* target) = 0;
  // The control's window shows only `clip` (container client coordinates,
  // null: all of it): it is neither painted nor hit outside. E_UNEXPECTED
  // without a window.
  virtual HRESULT SetControlRegion(LPCRECT clip) = 0;
};

// A choice box a control makes through its site (a windowless control's
// in-place choice of an operator or a box type): a combo box, child of the
// container's window, whose messages pass the control's sink before the box
// handles them. The edit site's SendWindowMessage reaches it (CB_ messages,
// WM_GETTEXT, WM_SETTEXT) and SetWindowFocus focuses it.
struct IControlChoiceSite : IUnknown {
  TK_COM_INTERFACE(IControlChoiceSite, IUnknown, "{6B0F4D21-8C3E-4F8A-9E55-2A41C7D0B107}")
  // `style`: CBS_DROPDOWN or CBS_DROPDOWNLIST, CBS_SORT. `pos` places the
  // selection field (left, top, width); its height is the box's with the
  // list dropped, the field keeping its own (CB_GETITEMHEIGHT -1 gives it,
  // CB_GETDROPPEDCONTROLRECT the whole). E_FAIL when the window cannot be made.
  virtual HRESULT CreateChoiceWindow(IEditWindowEvents* events, LPCRECT pos, DWORD style, HWND* hwnd) = 0;
  virtual HRESULT DestroyChoiceWindow(HWND hwnd) = 0;
  // Places a box again, `pos` as for CreateChoiceWindow.
  virtual HRESULT MoveChoiceWindow(HWND hwnd, LPCRECT pos) = 0;
  // The screen's work area in screen pixels.
  virtual HRESULT GetWorkArea(RECT* area) = 0;
};

// A windowed control whose window has scroll bars answers this: the site
// makes its window with the bars it names. Their messages (WM_HSCROLL,
// WM_VSCROLL) and the wheel's reach the control like any other.
struct IControlScrollBars : IUnknown {
  TK_COM_INTERFACE(IControlScrollBars, IUnknown, "{88206E8B-2CAB-45AD-AC9B-4D3794687496}")
  // WS_HSCROLL, WS_VSCROLL or both.
  virtual DWORD ScrollBarStyles() = 0;
};
