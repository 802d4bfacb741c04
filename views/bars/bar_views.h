// The views of the output bar's tabs besides the compile messages: the
// interface list, the operand list and the two cross-reference lists. They
// follow the active block window: the bar passes them a notification code
// when a block window is activated, switches its main view, goes online or
// closes (OnBarNotify), and each view reads again what it shows from the
// window's main view (IBarContext). The operand and cross-reference lists
// observe the model's operand tables and local references and refresh
// themselves after a change, on the window's own thread (message
// kMsgSubjectChanged), never inside the model's notification.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "edit/selection/selection_set.h"
#include "model/local_references.h"
#include "model/operand_table.h"
#include "platform/draw/gdi_objects.h"
#include "platform/ui/frame.h"
#include "platform/ui/wnd.h"
#include "views/bars/bar_context.h"
#include "views/bars/info_list_ctrl.h"

class CLObject;
class CStep;

// Notification codes of the output bar.
enum BarNotifyCode : int {
  kBarShown = 0,  // also: block saved, layout restored, block window activated
  kBarMainViewSwitched = 1,
  kBarDocumentClosing = 4,
  kBarStatusDisplay = 5,
  kBarIdle = 6,
  kBarTabSelected = 7,  // to the selected tab's view alone
};

class CBarView : public CWnd, public IBarView {
 public:
  explicit CBarView(IBarContext& context) : m_context(context), m_selection(this) {}
  ~CBarView() override;

  // The reaction to a code of the bar.
  virtual void OnBarNotify(int code);
  // Reads the content again (the object: what a selection showed).
  virtual void Rebuild(CLObject* object) {}
  // The tab's text.
  virtual std::string GetViewTitle() const { return {}; }
  // The keyboard focus is on the view or a window inside it.
  bool HasFocus() const;
  // The view's selection set, taken from the active block window's
  // selection manager (none: the set stays alone).
  void RefreshSelection();
  CBarViewSelSet& Selection() { return m_selection; }

  // ---- IBarView
  void ShowObject(CLObject* object) override { Rebuild(object); }

 protected:
  IBarContext& m_context;
  CBarViewSelSet m_selection;
};

// A bar view with one report list over its whole client area.
class CBarListView : public CBarView {
 public:
  static constexpr UINT kListId = 1001;
  // The rows' context menu and its commands: the cross-reference jump for
  // the operand of the selected row, and the help of the list.
  static constexpr UINT kContextMenu = 244;
  static constexpr UINT kCmdGotoXRef = 32854;
  static constexpr UINT kCmdHelp = 57670;
  explicit CBarListView(IBarContext& context);

  // Without update every row goes first; with it rows are kept where
  // they still stand and only changed texts are written.
  void Refresh(bool update);
  virtual void DeleteAllItems() { m_list.DeleteAllItems(); }
  virtual void InsertColumns() {}
  virtual void FillItems(bool update) {}
  virtual int GetColumnCount() const { return 0; }
  CInfoListCtrl& List() { return m_list; }

  // The operand text of the one selected row; empty unless exactly one
  // row is selected.
  std::string SelectedOperand() const;
  // Command 32854: a chart view is shown and the row's operand is one the
  // block's reference data can describe; the host's cross-reference
  // dialog for it (after the question whether a changed block is saved).
  bool CanGoToCrossReference();
  void GoToCrossReference();
  // The list's help context (0: none).
  virtual DWORD HelpContext() const { return 0; }

  int OnCreate() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSetFocus(CWnd* oldWnd) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Menu 244 at the pointer while rows are selected.
  void OnContextMenu(CWnd* wnd, CPoint screenPoint) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Tests choose from the context menu (null: the user does).
  std::function<UINT(CMenu& menu, CPoint screenPoint)> trackMenu;

 protected:
  CInfoListCtrl m_list;
};

// The operands of what the active block window's main view shows: its
// step and the transitions after it, its permanent list, or the whole
// block; address, symbol, data type, comment and, while the status display
// runs on a step detail or permanent view, the online value.
class COperandView : public CBarListView, public Observer<COperandTable> {
 public:
  static constexpr UINT kMsgSubjectChanged = WM_USER + 200;
  // Posted to itself: the tables are taken once the main view has settled.
  static constexpr UINT kMsgRebuild = WM_USER + 201;
  static constexpr int kValueColumn = 4;
  // Selects the symbols of the selected rows in the block's interface.
  static constexpr UINT kCmdSelectInInterface = 32956;
  explicit COperandView(IBarContext& context);
  ~COperandView() override;

  // Command 32956: the operand texts of the selected rows, whether one of
  // them names a symbol, and the symbols selected in the interface (the
  // views updated, this view focused).
  std::vector<std::string> SelectedOperands() const;
  bool CanSelectInInterface();
  void SelectInInterface();

  void OnBarNotify(int code) override;
  void Rebuild(CLObject* object) override;
  std::string GetViewTitle() const override;
  void InsertColumns() override;
  void FillItems(bool update) override;
  int GetColumnCount() const override { return 5; }
  DWORD HelpContext() const override { return 0x50073; }
  // The value column shown or removed as the status display and the main
  // view want it.
  void UpdateValueColumn();
  bool HasValueColumn() const { return m_valueColumn; }
  const std::set<COperandTable*>& ObservedTables() const { return m_tables; }
  void StopObserving();

  // ---- Observer<COperandTable>
  void OnSubjectUpdate(COperandTable* table) override;
  void OnSubjectGone(COperandTable* table) override { m_tables.erase(table); }

  int OnCreate() override;
  void OnShowWindow(BOOL show, UINT status) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void PostRebuild();
  std::set<COperandTable*> m_tables;
  // The step whose tables the list shows in a step detail view.
  CStep* m_tableStep = nullptr;
  bool m_rebuildPosted = false;
  // A refresh after a change of the tables is on its way.
  std::atomic<bool> m_changePosted{false};
  bool m_valueColumn = false;
  bool m_shown = true;
};

// The local references of what the active block window's main view shows:
// kind 1 the places that read what it writes, kind 0 those that write what
// it reads. Column 1's header says when unsaved changes have made the list
// out of date.
class CXRefView : public CBarListView, public Observer<CLocalReferences> {
 public:
  static constexpr UINT kMsgSubjectChanged = WM_USER + 200;
  CXRefView(IBarContext& context, int kind) : CBarListView(context), m_kind(kind) {}
  ~CXRefView() override;

  void OnBarNotify(int code) override;
  void Rebuild(CLObject* object) override;
  std::string GetViewTitle() const override;
  void InsertColumns() override;
  void FillItems(bool update) override;
  int GetColumnCount() const override { return 2; }
  DWORD HelpContext() const override { return m_kind == 1 ? 0x500CA : 0x500CC; }
  // Column 1's header with or without its out-of-date mark, as the
  // document's changes want it.
  void UpdateHeaderMarks();
  bool IsMarkedOutdated() const { return m_outdated; }
  int GetKind() const { return m_kind; }
  CLocalReferences* Observed() const { return m_refs; }
  void StopObserving();

  // ---- Observer<CLocalReferences>
  void OnSubjectUpdate(CLocalReferences* refs) override;
  void OnSubjectGone(CLocalReferences* refs) override;

  int OnCreate() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::string ColumnTitle() const;
  int m_kind;
  // The header's images: icon 178, the out-of-date mark (none without the
  // language resources' picture).
  std::unique_ptr<CImageList> m_headerImages;
  CLocalReferences* m_refs = nullptr;
  bool m_outdated = false;
};

// The interface list: the active block window's interface editor shown
// inside the bar. While the list's tab is shown and the block window's
// interface bar does not show its interface tab, the editor's window moves
// into the view; it goes back to the interface bar when either changes (the
// list follows at idle time), another block window's editor comes, the
// document closes or the view goes.
class CIfxListView : public CBarView {
 public:
  using CBarView::CBarView;
  std::string GetViewTitle() const override;
  void OnBarNotify(int code) override;
  void OnDraw(CDC*) override {}
  void OnSize(UINT, int cx, int cy) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnShowWindow(BOOL show, UINT status) override;
  void OnDestroy() override;
  void OnLButtonDown(UINT, CPoint) override { SetFocus(); }
  // Insert flips the insert mode; the main window's accelerators come
  // before the editor's own keys.
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Commands go to the block window's interface editor view first.
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;
  // The editor's window inside the view (0: none).
  HWND AttachedWindow() const;

 private:
  // Moves the active block window's editor in (the one there already
  // stays), giving the previous one back.
  void AttachEditor();
  void GiveBack();
  // The view is its tab window's shown tab (or stands alone) and visible.
  bool IsShownTab() const;
  void FollowTab();
  HWND m_attached = 0;
  HWND m_oldParent = 0;
};

// Text ids of the bar views.
constexpr UINT IDS_OPERAND_ADDRESS = 50152, IDS_OPERAND_SYMBOL = 50164, IDS_OPERAND_TYPE = 50165,
               IDS_OPERAND_COMMENT = 50166, IDS_OPERAND_VALUE = 50423;
constexpr UINT IDS_OPERAND_VIEW = 50445, IDS_IFX_LIST_VIEW = 50270;
// The interface list's help without an editor that has a help of its own:
// the interface bar's command.
constexpr DWORD kIfxListHelpContext = 0x1807F;
constexpr UINT IDS_XREF_VIEW_READERS = 193, IDS_XREF_VIEW_WRITERS = 194;
constexpr UINT IDS_XREF_READ_AT = 248, IDS_XREF_WRITTEN_AT = 133, IDS_XREF_OUTDATED = 57671;
constexpr UINT IDI_XREF_OUTDATED = 178;
