// The interface bar's view of the block-interface editor: it makes the
// editor's window, gives it the block's interface object, its font and its
// language resource file, passes the edit commands and the insert key on,
// keeps the editor's state in the window layout and tells the document when
// an edit concerns the chart.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"
#include "views/ifx/ifx_ctrl.h"

// The font the editor gets: the chart font's face and size, the character
// set of the editor's font settings.
struct CIfxFontChoice {
  std::string face;
  int points = 10;
  int charSet = 0;
  int pixelsPerInch = 96;
};

// What the view asks of its document (the program implements it).
class IIfxViewDocument {
 public:
  virtual ~IIfxViewDocument() = default;
  // The block's interface object; null when the block has none.
  virtual IDispatch* InterfaceObject() = 0;
  // The file name of the editor's language resource file.
  virtual std::string ResourceLibraryName() = 0;
  // The document may be edited.
  virtual bool IsEditAllowed() = 0;
  // The document's interface update: whether there is one, whether it is
  // running its own update, and "the interface changed: bring the chart's
  // side up to date".
  virtual bool HasInterfaceUpdate() = 0;
  virtual bool IsInterfaceUpdateRunning() = 0;
  virtual void InterfaceChanged() = 0;
  // The application's append mode (TRUE append, FALSE replace).
  virtual bool AppendMode() = 0;
  virtual void SetAppendMode(bool append) = 0;
  // The list the editor's steps go to; the document's undo list takes
  // them back and forth through it. Null: the editor keeps its own.
  virtual CIfxStepList* InterfaceSteps() = 0;
  // The font for the editor; nullopt when the host offers no default font.
  virtual std::optional<CIfxFontChoice> InterfaceFont() = 0;
};

// Commands of the view besides the edit commands.
constexpr UINT ID_IFX_NEW_LINE = 32903;
constexpr UINT ID_IFX_REFRESH = 32902;
constexpr UINT ID_IFX_PROPERTIES = 32782;
constexpr UINT ID_IFX_DELETE = 32783;
constexpr UINT ID_IFX_FOCUS_NEXT = 32945;
constexpr UINT ID_IFX_FOCUS_NEXT2 = 32947;

// The section codes whose changes concern the chart.
bool IfxItemConcernsChart(IDispatch* item);
LONG IfxSectionCode(IDispatch* item);

class CViewIfx : public CWnd {
 public:
  static constexpr UINT kControlId = 1292;

  explicit CViewIfx(IIfxViewDocument* doc);
  ~CViewIfx() override;

  // Creates the editor's window; a failure leaves no control and the view
  // still opens.
  int OnCreate() override;
  // The first update: interface object and resource file once, the font
  // every time.
  void OnInitialUpdate();
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSetFocus(CWnd* oldWnd) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;
  // The view becomes the active one of the bar.
  void OnActivateView();

  CIfxCtrl* GetControl() const { return m_ctrl.get(); }
  // Insert: flips the application's insert mode; the editor takes the new
  // one. False without a document.
  bool ToggleInsertMode();
  // The editor takes the application's insert mode (its overwrite is the
  // mode turned round).
  void ApplyInsertMode();
  bool IsFocusPending() const { return m_focusPending; }
  void SetFocusPending(bool pending) { m_focusPending = pending; }
  bool ShowsMessageBar() const { return m_showMessageBar; }
  void SetShowMessageBar(bool show) { m_showMessageBar = show; }
  // Shows the block window's message bar at its interface tab (the frame's).
  void SetMessageBarShow(std::function<void()> show) { m_messageBarShow = std::move(show); }
  // Passes the focus to the block window's next activation client after
  // the view's own (true: the previous one); set by the block window.
  void SetFocusCycle(std::function<void(bool)> cycle) { m_focusCycle = std::move(cycle); }

  // The editor's state in the window layout ("IfxInternals"): written only
  // when the editor hands a byte array.
  std::optional<std::vector<BYTE>> ReadInternals();
  void WriteInternals(const std::vector<BYTE>& bytes);
  // Copies a byte array into `buffer`; S_FALSE (nothing copied) when it
  // does not fit, E_INVALIDARG for anything but a byte array.
  static HRESULT CopyByteArray(const VARIANT& value, BYTE* buffer, std::size_t size, std::size_t* copied);

  // The editor's events (the event sink calls them).
  void OnChanged(LONG step, const VARIANT& items);
  void OnItemChanged(LONG step, IDispatch* item);
  LONG OnConcerns(IDispatch* item);

 private:
  IIfxViewDocument* m_doc;
  bool m_focusPending = false;
  bool m_showMessageBar = true;
  tk::ui::WndPtr<CIfxCtrl> m_ctrl;
  tk::com::ComPtr<IDispatch> m_sink;
  std::function<void()> m_messageBarShow;
  std::function<void(bool)> m_focusCycle;
};
