// The dialogs of embedded controls: the contract between a control module
// (which never links the window layer) and its container.
//
// A control's modal dialogs (its about box) and the dialogs of its property
// pages are windows of the container's process tables, made by the
// container. The module asks its site for the dialog service by
// QueryInterface: the control its client site (IOleClientSite), a property
// page its page site (IPropertyPageSite). A site without the service
// answers E_NOINTERFACE; the module then fails the call that needed a
// dialog.
//
// A dialog's layout is either a dialog layout of the program's language
// resources (by id) or one given as data: the text of one <dialog> element
// as the resource files write it (platform/resources/README.md), UTF-8.
//
// This header also declares the property page contract between a property
// frame and a page object (IPropertyPage, IPropertyPageSite).
#pragma once

#include "platform/base/geometry.h"
#include "platform/com/com.h"
#include "platform/ui/messages.h"

// ---- property pages ---------------------------------------------------------------------
struct PROPPAGEINFO {
  ULONG cb = sizeof(PROPPAGEINFO);
  LPOLESTR pszTitle = nullptr;  // task memory; the frame frees the texts
  SIZE size{};                  // pixels
  LPOLESTR pszDocString = nullptr;
  LPOLESTR pszHelpFile = nullptr;
  DWORD dwHelpContext = 0;
};

// Status a page tells its site.
constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;

struct IPropertyPageSite : IUnknown {
  TK_COM_INTERFACE(IPropertyPageSite, IUnknown, "{B196B28C-BAB4-101A-B69C-00AA00341D07}")
  virtual HRESULT OnStatusChange(DWORD flags) = 0;
  virtual HRESULT GetLocaleID(LCID* locale) = 0;
  virtual HRESULT GetPageContainer(IUnknown** container) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
};

struct IPropertyPage : IUnknown {
  TK_COM_INTERFACE(IPropertyPage, IUnknown, "{B196B28D-BAB4-101A-B69C-00AA00341D07}")
  virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
  // Makes the page's dialog as a child of `parent` at `rect` (the
  // parent's client coordinates).
  virtual HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) = 0;
  virtual HRESULT Deactivate() = 0;
  virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
  virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
  virtual HRESULT Show(UINT cmd) = 0;  // SW_SHOW, SW_HIDE, ...
  virtual HRESULT Move(LPCRECT rect) = 0;
  virtual HRESULT IsPageDirty() = 0;  // S_OK dirty, S_FALSE clean
  virtual HRESULT Apply() = 0;
  virtual HRESULT Help(LPCOLESTR helpDir) = 0;
  // S_OK: the page took the message.
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
};

// ---- dialogs made by the container ----------------------------------------------------------
struct IControlDialog;

// The module's side of one dialog.
struct IControlDialogEvents : IUnknown {
  TK_COM_INTERFACE(IControlDialogEvents, IUnknown, "{3D6A2E90-5B1C-4C7E-A0F3-71C2D8E4B201}")
  // The dialog and its items exist and it is not shown yet: the module sets
  // its items.
  virtual HRESULT OnInitDialog(IControlDialog* dialog) = 0;
  // An item told `code` (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE). The OK and
  // Cancel buttons, Esc and closing a modal dialog's window come as
  // BN_CLICKED of IDOK or IDCANCEL: S_OK means the module took it (it calls
  // EndDialog when the dialog is to end); S_FALSE lets a modal dialog end
  // with that id.
  virtual HRESULT OnCommand(IControlDialog* dialog, int id, UINT code) = 0;
};

// One dialog. Once its window is gone (a modal run ended, Destroy) every
// call answers E_UNEXPECTED. Items are addressed by id; an id the dialog
// does not have answers E_INVALIDARG.
struct IControlDialog : IUnknown {
  TK_COM_INTERFACE(IControlDialog, IUnknown, "{3D6A2E90-5B1C-4C7E-A0F3-71C2D8E4B202}")
  virtual HRESULT GetWindow(HWND* hwnd) = 0;
  // Copies at most size - 1 bytes of the item's text (UTF-8, cut at a
  // character boundary) and a NUL into `buffer`; `*length` (may be null) is
  // the whole text's length. S_FALSE when the text was cut.
  virtual HRESULT GetItemText(int id, char* buffer, UINT size, UINT* length) = 0;
  virtual HRESULT SetItemText(int id, const char* text) = 0;
  virtual HRESULT ShowItem(int id, BOOL show) = 0;
  virtual HRESULT IsItemVisible(int id, BOOL* visible) = 0;
  virtual HRESULT EnableItem(int id, BOOL enable) = 0;
  virtual HRESULT IsItemEnabled(int id, BOOL* enabled) = 0;
  // Check boxes: 0 unchecked, 1 checked, 2 indeterminate.
  virtual HRESULT GetCheck(int id, int* state) = 0;
  virtual HRESULT SetCheck(int id, int state) = 0;
  // List and combo boxes: the selected entry, -1 for none.
  virtual HRESULT GetSelection(int id, int* index) = 0;
  virtual HRESULT SetSelection(int id, int index) = 0;
  // Ends a modal run with `result`; E_UNEXPECTED for a child dialog.
  virtual HRESULT EndDialog(int result) = 0;
  // A child dialog: shows or hides it (SW_ values), moves it to `rect`
  // (its parent's client coordinates) and repaints it, destroys its window
  // (also when its parent took the window along: the dialog object lets go).
  virtual HRESULT Show(int cmd) = 0;
  virtual HRESULT Move(LPCRECT rect) = 0;
  virtual HRESULT Destroy() = 0;
  // The dialog's own keyboard handling of a message for one of its
  // windows (Tab and Shift+Tab move the focus between its items): S_OK
  // when it took the message, S_FALSE when not.
  virtual HRESULT TranslateKey(MSG* msg) = 0;
};

// Modifier keys of IControlDialogs::GetModifierKeys.
constexpr DWORD kModifierShift = 0x1;
constexpr DWORD kModifierControl = 0x2;
constexpr DWORD kModifierAlt = 0x4;

// The dialog service of a container. `templateId` names a dialog layout of
// the program's language resources; a non-null `layout` is used instead.
// An unknown id or a layout that breaks the format: E_INVALIDARG.
struct IControlDialogs : IUnknown {
  TK_COM_INTERFACE(IControlDialogs, IUnknown, "{3D6A2E90-5B1C-4C7E-A0F3-71C2D8E4B203}")
  // Runs a modal dialog with the layout's caption over the active window;
  // `*result` is the id it ended with. OnInitDialog runs before it shows.
  virtual HRESULT RunModal(UINT templateId, const char* layout, IControlDialogEvents* events, INT_PTR* result) = 0;
  // Makes a hidden child dialog (no caption, no frame) of `parent` at its
  // top-left corner, of the layout's size; OnInitDialog runs before this
  // returns. E_INVALIDARG also for a parent that is no window.
  virtual HRESULT CreateChild(UINT templateId, const char* layout, HWND parent, IControlDialogEvents* events,
                              IControlDialog** dialog) = 0;
  // The layout's size in pixels: dialog units converted with the average
  // character width and the height of the dialog font on the screen.
  virtual HRESULT GetLayoutSize(UINT templateId, const char* layout, SIZE* size) = 0;
  // Which of kModifierShift, kModifierControl and kModifierAlt are down.
  virtual HRESULT GetModifierKeys(DWORD* keys) = 0;
};

namespace tk::ui {
// The window layer's dialog service (process-wide, never destroyed); sites
// hand it out when their control or page asks for IControlDialogs.
IControlDialogs* ControlDialogService();
}  // namespace tk::ui
