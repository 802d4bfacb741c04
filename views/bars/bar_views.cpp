/*
 * Turns notification codes, selected model objects and posted messages into the content of the
 * output bar's views. The two list views work in the same stages: OnBarNotify drops the old
 * subjects, Rebuild picks the new ones by main view kind and attaches to them, and FillItems
 * copies their entries into the list under ModelLock. Later model changes arrive through
 * OnSubjectUpdate, which just posts a message, so that rows are touched in WindowProc. The
 * interface view holds no rows: it borrows the editor's window by changing its parent and has to
 * return it before its own window is destroyed.
 */
#include "views/bars/bar_views.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "model/block.h"
#include "model/model_doc.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"
#include "platform/draw/dc.h"
#include "platform/draw/gdi.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/key_state.h"
#include "platform/ui/splitter.h"
#include "views/bars/list_rules.h"
#include "views/bars/placeholder_text.h"

namespace {

// The fallback serves when the id has no string at all. A string that is found but empty is
// returned as it is, which InsertColumns of the operand list relies on to leave out a column.
std::string Text(UINT id, const char* fallback) {
  return tk::resources::AppResources().LoadString(id).value_or(fallback);
}

// Main view kinds as the bar views tell them apart.
constexpr int kOverview = 1, kSingleChain = 2, kStepDetail = 4, kPermanent = 5;

}  // namespace

// ---- CBarView ---------------------------------------------------------------------------

CBarView::~CBarView() { m_selection.DetachManager(); }

// Codes 2 and 3 are treated like kBarShown. On closing, the selection set is left as it is and the
// view is just redrawn; idle and tab codes do nothing here.
void CBarView::OnBarNotify(int code) {
  switch (code) {
    case kBarShown:
    case 2:
    case 3:
    case kBarMainViewSwitched:
    case kBarStatusDisplay:
      RefreshSelection();
      Invalidate();
      break;
    case kBarDocumentClosing:
      Invalidate();
      break;
    default:
      break;
  }
}

// Walks up from the focused window through its parents, so focus in a child such as the list
// counts as focus on the view.
bool CBarView::HasFocus() const {
  for (CWnd* wnd = CWnd::GetFocus(); wnd != nullptr; wnd = wnd->GetParent())
    if (wnd == this) return true;
  return false;
}

// Detaching comes first and is unconditional: when the new block window has no selection manager,
// the set must not stay tied to the previous one.
void CBarView::RefreshSelection() {
  m_selection.DetachManager();
  if (CSelManager* manager = m_context.SelectionManager()) m_selection.SetManager(manager);
}

// ---- CBarListView ---------------------------------------------------------------------------

CBarListView::CBarListView(IBarContext& context) : CBarView(context) {
  MapCommand(kCmdGotoXRef, [this] { GoToCrossReference(); });
  MapUpdateCommandUI(kCmdGotoXRef,
                     [this](CCmdUI* ui) { ui->Enable(CanGoToCrossReference() ? TRUE : FALSE); });
  MapCommand(kCmdHelp, [this] { m_context.ShowHelp(HelpContext()); });
  MapUpdateCommandUI(kCmdHelp, [this](CCmdUI* ui) { ui->Enable(HelpContext() != 0 ? TRUE : FALSE); });
}

// The test for exactly one selected row makes the first hit of GetNextItem the whole selection.
// The operand text is read from column 0.
std::string CBarListView::SelectedOperand() const {
  if (!m_list.GetSafeHwnd() || m_list.GetSelectedCount() != 1) return {};
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  return row >= 0 ? m_list.GetItemText(row, 0) : std::string();
}

// Kinds 1 to 5 pass, including 3, which has no constant here; 0 (no view) and 6 to 8 fail. The
// menu state and the command itself both use this test, so they cannot disagree.
bool CBarListView::CanGoToCrossReference() {
  CModelDoc* doc = m_context.ActiveDocument();
  const int kind = m_context.MainViewKind();
  const std::string operand = SelectedOperand();
  if (doc == nullptr || kind < kOverview || kind > kPermanent || operand.empty()) return false;
  return doc->Services().CrossReferences().IsXRefOperand(operand);
}

void CBarListView::GoToCrossReference() {
  if (!CanGoToCrossReference()) return;
  // The document asks whether a changed block is saved first.
  const std::string operand = SelectedOperand();
  // The operand is held in a local copy, so the call does not depend on the row still being
  // selected. The window is tested afterwards, before the focus is taken back.
  m_context.ActiveDocument()->Services().CrossReferences().OpenXRefDialog(operand);
  if (GetSafeHwnd()) SetFocus();
}

void CBarListView::OnContextMenu(CWnd*, CPoint screenPoint) {
  if (!m_list.GetSafeHwnd() || m_list.GetSelectedCount() == 0) return;
  CMenu menu;
  // A language without the menu shows none.
  if (!menu.LoadPopupMenu(kContextMenu)) return;
  // Windows passes -1, -1 when the menu is opened by the keyboard. The menu then opens at the
  // middle of the view: a client area of 200 by 100 gives 100, 50, which is converted to screen
  // coordinates.
  if (screenPoint.x == -1 && screenPoint.y == -1) {
    CRect client;
    GetClientRect(&client);
    screenPoint = client.CenterPoint();
    ClientToScreen(&screenPoint);
  }
  // A set trackMenu replaces the real menu. The id it returns runs through OnCmdMsg like a chosen
  // item, and 0 runs nothing.
  if (trackMenu) {
    if (const UINT id = trackMenu(menu, screenPoint)) OnCmdMsg(id, Query::execute, nullptr);
    return;
  }
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, this);
}

LRESULT CBarListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELPHITTEST) return static_cast<LRESULT>(HelpContext());
  return CBarView::WindowProc(message, wParam, lParam);
}

// The list must exist before its style and columns are set. A list that cannot be created gives
// -1, which derived views pass on as a failed creation.
int CBarListView::OnCreate() {
  CRect client;
  GetClientRect(&client);
  if (!m_list.CreateList(WS_VISIBLE | LVS_SHOWSELALWAYS | LVS_REPORT, client, this, kListId,
                         GetColumnCount()))
    return -1;
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES);
  InsertColumns();
  return 0;
}

void CBarListView::OnSize(UINT, int cx, int cy) {
  if (m_list.GetSafeHwnd()) m_list.MoveWindow(0, 0, cx, cy);
}

void CBarListView::OnSetFocus(CWnd*) {
  if (m_list.GetSafeHwnd()) m_list.SetFocus();
}

// Notifications are taken from the list's id alone; others return FALSE and stay unhandled. A
// column click goes to the list's sorting, and a double click on a header divider counts with the
// left button, which is button 0.
BOOL CBarListView::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr == nullptr || hdr->idFrom != kListId) return FALSE;
  if (hdr->code == LVN_COLUMNCLICK) {
    m_list.OnColumnClick(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
    if (result) *result = 0;
    return TRUE;
  }
  if (hdr->code == HDN_DIVIDERDBLCLICK) {
    const auto* header = reinterpret_cast<const NMHEADER*>(lParam);
    if (header->iButton == 0) m_list.OnDividerDoubleClick(header->iItem);
    if (result) *result = 0;
    return TRUE;
  }
  return FALSE;
}

// Columns are fitted here just for a full refill. After an update the widths stay, so that a
// stream of changed values does not make the columns jump; callers that want a new fit ask for it
// themselves.
void CBarListView::Refresh(bool update) {
  if (!update) DeleteAllItems();
  FillItems(update);
  if (!update) m_list.AutoSizeColumns();
}

// ---- COperandView ---------------------------------------------------------------------------

COperandView::COperandView(IBarContext& context) : CBarListView(context) {
  MapCommand(kCmdSelectInInterface, [this] { SelectInInterface(); });
  MapUpdateCommandUI(kCmdSelectInInterface,
                     [this](CCmdUI* ui) { ui->Enable(CanSelectInInterface() ? TRUE : FALSE); });
}

// The tables hold a pointer to this view as their observer, so it must be detached before the view
// goes.
COperandView::~COperandView() { StopObserving(); }

std::vector<std::string> COperandView::SelectedOperands() const {
  std::vector<std::string> texts;
  if (!m_list.GetSafeHwnd()) return texts;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = m_list.GetNextItem(row, LVNI_SELECTED))
    texts.push_back(m_list.GetItemText(row, 0));
  return texts;
}

// One selected row that names an interface symbol is enough to enable the command, even if the
// other rows name none.
bool COperandView::CanSelectInInterface() {
  CModelDoc* doc = m_context.ActiveDocument();
  if (doc == nullptr) return false;
  for (const std::string& text : SelectedOperands())
    if (doc->Services().CrossReferences().NamesInterfaceSymbol(text)) return true;
  return false;
}

void COperandView::SelectInInterface() {
  CModelDoc* doc = m_context.ActiveDocument();
  const std::vector<std::string> texts = SelectedOperands();
  if (doc == nullptr || texts.empty()) return;
  // A CNotBuiltError is reported on stderr and ends the command. In that case, as when nothing was
  // selected, the focus stays where it is.
  try {
    if (!doc->Services().CrossReferences().SelectInInterface(texts)) return;
  } catch (const CNotBuiltError& e) {
    std::fprintf(stderr, "tkeditor: %s\n", e.what());
    return;
  }
  if (GetSafeHwnd()) SetFocus();
}

std::string COperandView::GetViewTitle() const { return Text(IDS_OPERAND_VIEW, "Operanden"); }

int COperandView::OnCreate() { return CBarListView::OnCreate(); }

void COperandView::InsertColumns() {
  static constexpr UINT kIds[] = {IDS_OPERAND_ADDRESS, IDS_OPERAND_SYMBOL, IDS_OPERAND_TYPE,
                                  IDS_OPERAND_COMMENT};
  static constexpr const char* kFallbacks[] = {"Operand", "Symbol", "Datentyp", "Kommentar"};
  int column = 0;
  for (size_t i = 0; i < std::size(kIds); ++i) {
    const std::string title = Text(kIds[i], kFallbacks[i]);
    if (title.empty()) continue;
    m_list.InsertColumn(column++, title, LVCFMT_LEFT, m_list.MeasureText(title + kColumnWidthPad));
  }
  // The columns have just been made without the value column, so the flag is reset first;
  // otherwise UpdateValueColumn could take the column for present and not insert it.
  m_valueColumn = false;
  UpdateValueColumn();
}

// m_valueColumn mirrors whether column 4 exists, and FillItems writes values by it. Without a list
// window the flag stays unchanged, so a later call still sees the difference and makes the column.
void COperandView::UpdateValueColumn() {
  const bool wanted = WantsValueColumn(m_context.StatusDisplayOn(), m_context.MainViewKind());
  if (wanted == m_valueColumn || !m_list.GetSafeHwnd()) return;
  if (wanted) {
    const std::string title = Text(IDS_OPERAND_VALUE, "Wert");
    // The column is kept out of automatic fitting, so changing values do not resize it. The extra
    // 50 gives them room beyond the width of the title.
    m_list.InsertColumn(kValueColumn, title, LVCFMT_LEFT, m_list.MeasureText(title + kColumnWidthPad) + 50);
    m_list.ExcludeFromAutoSize(kValueColumn, true);
  } else {
    m_list.DeleteColumn(kValueColumn);
    m_list.ExcludeFromAutoSize(kValueColumn, false);
  }
  m_valueColumn = wanted;
}

void COperandView::StopObserving() {
  for (COperandTable* table : m_tables) table->Detach(this);
  m_tables.clear();
}

void COperandView::OnBarNotify(int code) {
  switch (code) {
    case kBarShown:
    case 2:
    case 3:
      StopObserving();
      DeleteAllItems();
      RefreshSelection();
      UpdateValueColumn();
      PostRebuild();
      break;
    case kBarMainViewSwitched:
      UpdateValueColumn();
      // Emptying m_tables also matters for the rebuild to come: Rebuild returns early when the new
      // set equals the old one, and would then not fill the list again. The old rows stay visible
      // until the posted message runs.
      StopObserving();
      PostRebuild();
      break;
    case kBarDocumentClosing:
      // A rebuild message may still be in the queue. With the flag cleared, WindowProc ignores it
      // and does not read the closing document.
      m_rebuildPosted = false;
      StopObserving();
      DeleteAllItems();
      Refresh(false);
      break;
    case kBarStatusDisplay: {
      // A value column that comes or goes is filled at once.
      const bool had = m_valueColumn;
      UpdateValueColumn();
      // A rebuild that finds the same tables leaves the rows alone, so the new column would stay
      // blank without this refresh.
      if (had != m_valueColumn && !m_tables.empty()) Refresh(true);
      PostRebuild();
      break;
    }
    default:
      break;
  }
}

// The flag lets at most one rebuild wait in the queue. It is set after PostMessage has succeeded,
// so a failed post does not block the next attempt.
void COperandView::PostRebuild() {
  // The main view that was just made or switched takes its tables first.
  if (GetSafeHwnd() && !m_rebuildPosted && PostMessage(kMsgRebuild)) m_rebuildPosted = true;
}

// Collects the wanted tables into a set under the model lock, then compares it with the observed
// one. Without a document or block the kind counts as 0, the set stays empty and the list is
// cleared.
void COperandView::Rebuild(CLObject* object) {
  CModelDoc* doc = m_context.ActiveDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  std::set<COperandTable*> tables;
  try {
    std::lock_guard lock(ModelLock());
    switch (block ? m_context.MainViewKind() : 0) {
      case kStepDetail: {
        // An object of type 0 is a step and takes precedence over the shown one; another object or
        // null falls back to ShownStep.
        CStep* step = object && object->GetType() == 0 ? static_cast<CStep*>(object) : m_context.ShownStep();
        if (!step) break;
        // While the status display runs a table made now would stop the
        // controller's requests, which hold the rows of the tables: only the
        // tables the list took before the display started stay.
        if (m_context.StatusDisplayOn()) {
          // If the list shows step A when the display starts, a rebuild for A keeps its tables,
          // while one for step B finds none and empties the list.
          if (step == m_tableStep) tables = m_tables;
          break;
        }
        if (COperandTable* t = step->GetOperandTable(doc)) tables.insert(t);
        std::vector<CTransition*> next;
        // The transitions after the step contribute their tables too. The set drops duplicates, so
        // a table reached twice is attached and listed once.
        step->CollectNextTransitions(next);
        for (CTransition* transition : next)
          if (COperandTable* t = transition->GetOperandTable(doc)) tables.insert(t);
        break;
      }
      case kPermanent: {
        const int selector = m_context.PermanentSelector();
        if (COperandTable* t = selector == 1   ? block->GetPreOperandTable(doc)
                               : selector == 0 ? block->GetPostOperandTable(doc)
                                               : nullptr)
          tables.insert(t);
        break;
      }
      case kOverview:
      case kSingleChain:
        if (COperandTable* t = block->GetBlockOperandTable(doc)) tables.insert(t);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tkeditor: the operand list cannot be filled: %s\n", e.what());
    // Tables gathered before the exception are dropped as well, so the list is emptied and not
    // left half filled.
    tables.clear();
  }
  if (tables.empty()) {
    StopObserving();
    DeleteAllItems();
    m_tableStep = nullptr;
    return;
  }
  const int kind = m_context.MainViewKind();
  m_tableStep = kind == kStepDetail
                    ? (object && object->GetType() == 0 ? static_cast<CStep*>(object) : m_context.ShownStep())
                    : nullptr;
  // The same tables are already observed, so their changes arrive through OnSubjectUpdate and the
  // rows, selection and scroll position can stay.
  if (tables == m_tables) return;
  StopObserving();
  for (COperandTable* table : tables) table->Attach(this);
  m_tables = std::move(tables);
  UpdateValueColumn();
  Refresh(true);
  m_list.AutoSizeColumns();
}

// With update, existing rows start as stale, those matched again are kept, and the remainder is
// deleted at the end. Without update the list has been emptied before, so each operand gets a new
// row.
void COperandView::FillItems(bool update) {
  // A hidden view is not filled; OnShowWindow catches up when it is shown again.
  if (!m_context.ActiveDocument() || m_tables.empty() || !m_shown || !m_list.GetSafeHwnd()) return;
  int sortColumn = 0, ascending = 1;
  m_list.GetSortState(sortColumn, ascending);
  // The list may still be sorted by the value column after that column was removed; sorting then
  // falls back to column 0.
  if (sortColumn == kValueColumn && !m_valueColumn) sortColumn = 0;
  std::vector<bool> stale(static_cast<size_t>(m_list.GetItemCount()), update);
  std::optional<CInfoListCtrl::CRowIndex> rows;
  if (update) rows.emplace(m_list, 1);
  bool inserted = false;
  const auto write = [this, update](int row, int column, const std::string& text) {
    if (!update || m_list.GetItemText(row, column) != text) m_list.SetItemText(row, column, text);
  };
  {
    std::lock_guard lock(ModelLock());
    for (COperandTable* table : m_tables) {
      for (int i = 0; i < table->GetCount(); ++i) {
        COperand* operand = table->GetAt(i, table->GetSortColumn());
        if (!operand) continue;
        operand->LoadInterfaceComment();
        // Rows are matched by address and symbol together. An operand whose symbol changed gets a
        // new row and its old one goes stale, while a changed comment or value is written into the
        // existing row.
        int row = rows ? rows->Take(operand->GetAddress(), operand->GetSymbol()) : -1;
        if (row >= 0) {
          stale[static_cast<size_t>(row)] = false;
        } else {
          LVITEM item;
          item.mask = LVIF_TEXT | LVIF_PARAM;
          item.iItem = m_list.GetItemCount();
          item.text = operand->GetAddress();
          item.lParam = item.iItem;
          row = m_list.InsertItem(item);
          if (row < 0) continue;
          inserted = true;
        }
        write(row, 1, operand->GetSymbol());
        write(row, 2, operand->GetDataType());
        write(row, 3, operand->GetComment());
        if (m_valueColumn) write(row, kValueColumn, operand->GetValue());
      }
    }
  }
  // Deleting from the bottom keeps the remaining indices valid: with rows 1 and 3 stale, 3 goes
  // first and row 1 is still row 1. Inserted rows were appended beyond the size of stale and are
  // not touched.
  for (int row = static_cast<int>(stale.size()) - 1; row >= 0; --row)
    if (stale[static_cast<size_t>(row)]) m_list.DeleteItem(row);
  m_list.ResetItemData();
  // New rows stand at the end and need sorting in. Without an insertion the order is kept, so rows
  // do not move while online values change.
  if (inserted) m_list.SortByColumn(sortColumn, ascending);
}

// The atomic exchange lets one caller post even when notifications come from several threads. If
// the post fails the flag is taken back, or later changes would be swallowed.
void COperandView::OnSubjectUpdate(COperandTable* table) {
  // One refresh for every change until it runs (a status answer changes
  // many values at once).
  if (GetSafeHwnd() && !m_changePosted.exchange(true) &&
      !PostMessage(kMsgSubjectChanged, 0, reinterpret_cast<LPARAM>(table)))
    m_changePosted = false;
}

void COperandView::OnShowWindow(BOOL show, UINT) {
  // The flag must be set before Refresh, since FillItems does nothing while it is false.
  m_shown = show != FALSE;
  if (!m_shown) return;
  // Not while the status display runs: its requests hold the tables' rows.
  if (m_context.MainViewKind() == kStepDetail && !m_context.StatusDisplayOn())
    if (CStep* step = m_context.ShownStep()) step->UpdateOperandTables(m_context.ActiveDocument(), FALSE);
  Refresh(true);
  m_list.AutoSizeColumns();
}

LRESULT COperandView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgRebuild) {
    if (m_rebuildPosted) {
      m_rebuildPosted = false;
      Rebuild(nullptr);
    }
    return 0;
  }
  if (message == kMsgSubjectChanged) {
    // Cleared before the refresh, so a change that arrives while the rows are being written posts
    // another message and is not lost. FillItems takes ModelLock again on this thread, so the lock
    // has to allow re-entry.
    m_changePosted = false;
    std::lock_guard lock(ModelLock());
    if (!m_tables.empty()) Refresh(true);
    return 0;
  }
  return CBarListView::WindowProc(message, wParam, lParam);
}

// ---- CXRefView ---------------------------------------------------------------------------

CXRefView::~CXRefView() { StopObserving(); }

std::string CXRefView::GetViewTitle() const {
  return m_kind == 1 ? Text(IDS_XREF_VIEW_READERS, "Lesende Stellen")
                     : Text(IDS_XREF_VIEW_WRITERS, "Schreibende Stellen");
}

std::string CXRefView::ColumnTitle() const {
  return m_kind == 1 ? Text(IDS_XREF_READ_AT, "Gelesen in") : Text(IDS_XREF_WRITTEN_AT, "Geschrieben in");
}

int CXRefView::OnCreate() {
  const int created = CBarListView::OnCreate();
  const std::string path = tk::resources::AppResources().BitmapPath(IDI_XREF_OUTDATED);
  CIcon icon;
  // The images are kept when each step succeeds and the icon lands at index 0, the index
  // UpdateHeaderMarks uses. Otherwise m_headerImages stays null and the header is marked by text
  // alone. The view owns the images; the list gets a plain pointer.
  auto images = std::make_unique<CImageList>();
  if (created == 0 && !path.empty() && icon.LoadPngFile(path) && images->Create(15, 15) &&
      images->Add(icon) == 0) {
    m_headerImages = std::move(images);
    m_list.SetHeaderImageList(m_headerImages.get());
  }
  return created;
}

void CXRefView::InsertColumns() {
  const std::string first = Text(IDS_OPERAND_ADDRESS, "Operand"), second = ColumnTitle();
  m_list.InsertColumn(0, first, LVCFMT_LEFT, m_list.MeasureText(first + kColumnWidthPad));
  m_list.InsertColumn(1, second, LVCFMT_LEFT, m_list.MeasureText(second + kColumnWidthPad));
}

void CXRefView::StopObserving() {
  if (m_refs) m_refs->Detach(this);
  m_refs = nullptr;
}

void CXRefView::OnBarNotify(int code) {
  switch (code) {
    case kBarShown:
    case 2:
    case 3:
    case kBarTabSelected:
      StopObserving();
      RefreshSelection();
      Rebuild(nullptr);
      break;
    case kBarMainViewSwitched:
      StopObserving();
      Rebuild(nullptr);
      break;
    case kBarDocumentClosing:
      StopObserving();
      Refresh(false);
      break;
    // The document's change mask is polled at idle time; no other code updates the header.
    case kBarIdle:
      UpdateHeaderMarks();
      break;
    default:
      break;
  }
}

void CXRefView::Rebuild(CLObject* object) {
  CModelDoc* doc = m_context.ActiveDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  CLocalReferences* refs = nullptr;
  try {
    std::lock_guard lock(ModelLock());
    switch (block ? m_context.MainViewKind() : 0) {
      case kStepDetail: {
        CStep* step = object && object->GetType() == 0 ? static_cast<CStep*>(object) : m_context.ShownStep();
        if (step) refs = step->GetLocalReferences(doc);
        break;
      }
      case kPermanent: {
        const int selector = m_context.PermanentSelector();
        refs = selector == 1   ? block->GetPreLocalReferences(doc)
               : selector == 0 ? block->GetPostLocalReferences(doc)
                               : nullptr;
        break;
      }
      case kOverview:
      case kSingleChain:
        refs = block->GetLocalReferences(doc);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tkeditor: the cross-reference list cannot be filled: %s\n", e.what());
    refs = nullptr;
  }
  // Attaching happens on a change of subject, so a rebuild for the same references does not
  // register the view twice. The rows are read afresh in either case.
  if (refs != m_refs) {
    StopObserving();
    if (refs) refs->Attach(this);
    m_refs = refs;
  }
  Refresh(false);
}

void CXRefView::FillItems(bool update) {
  if (!m_context.ActiveDocument() || !m_refs || !m_list.GetSafeHwnd()) return;
  const bool forward = m_kind == 1;
  // The item data serves as a mark during an update: -1 means not seen yet. Rows found again get
  // their index instead, and those still at -1 after the loop are deleted.
  if (update)
    for (int row = 0; row < m_list.GetItemCount(); ++row) m_list.SetItemData(row, static_cast<DWORD_PTR>(-1));
  bool changed = false;
  {
    std::lock_guard lock(ModelLock());
    const int count = m_refs->GetCount(forward);
    for (int i = 0; i < count; ++i) {
      CReference* ref = m_refs->GetAt(forward, i, CLocalReferences::kByName);
      if (!ref) continue;
      const std::string label = ref->GetName();
      const std::string places = m_refs->GetLocationsAt(forward, i);
      int row = -1;
      if (update) {
        LVFINDINFO find;
        find.flags = LVFI_STRING;
        find.psz = label;
        row = m_list.FindItem(find);
      }
      if (row < 0) {
        row = m_list.InsertItem(m_list.GetItemCount(), label);
        if (row < 0) continue;
        changed = true;
      }
      m_list.SetItemData(row, static_cast<DWORD_PTR>(row));
      if (m_list.GetItemText(row, 1) != places) {
        m_list.SetItemText(row, 1, places);
        // A changed text counts as a change like an insertion or deletion, and any of them sorts
        // the list by name again.
        changed = true;
      }
    }
  }
  if (update)
    for (int row = m_list.GetItemCount() - 1; row >= 0; --row)
      if (m_list.GetItemData(row) == static_cast<DWORD_PTR>(-1)) {
        m_list.DeleteItem(row);
        changed = true;
      }
  m_list.ResetItemData();
  if (changed) m_list.SortByColumn(0, 1);
}

void CXRefView::OnSubjectUpdate(CLocalReferences* refs) {
  if (GetSafeHwnd()) PostMessage(kMsgSubjectChanged, 0, reinterpret_cast<LPARAM>(refs));
}

// The subject is going away itself, so the pointer is just forgotten, without a Detach.
void CXRefView::OnSubjectGone(CLocalReferences* refs) {
  if (refs == m_refs) m_refs = nullptr;
}

void CXRefView::UpdateHeaderMarks() {
  if (!m_list.GetSafeHwnd() || m_list.GetColumnCount() < 2) return;
  const bool outdated = CrossReferencesOutdated(m_context.ChangeMask());
  // Called at each idle time, so it returns unless the state has flipped. The marked title reads,
  // for example, "Gelesen in (nicht aktuell)" with image 0; -1 takes the image away again.
  if (outdated == m_outdated) return;
  m_outdated = outdated;
  const std::string title = ColumnTitle();
  m_list.SetColumnText(1, outdated ? title + " " + Text(IDS_XREF_OUTDATED, "(nicht aktuell)") : title);
  if (m_headerImages) m_list.SetColumnImage(1, outdated ? 0 : -1);
  m_list.SetHeaderFit(1, outdated);
  m_list.AutoSizeColumns(1);
}

LRESULT CXRefView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgSubjectChanged) {
    std::lock_guard lock(ModelLock());
    // The pointer from the message is compared and not dereferenced, because its object may be
    // gone by now. A message for references no longer observed is dropped.
    if (m_refs && reinterpret_cast<CLocalReferences*>(lParam) == m_refs) Refresh(true);
    return 0;
  }
  return CBarListView::WindowProc(message, wParam, lParam);
}

// ---- CIfxListView ---------------------------------------------------------------------------

std::string CIfxListView::GetViewTitle() const { return Text(IDS_IFX_LIST_VIEW, "Schnittstelle"); }

void CIfxListView::OnBarNotify(int code) {
  switch (code) {
    case kBarShown:
    case 2:
    case 3:
    case kBarMainViewSwitched:
      RefreshSelection();
      FollowTab();
      return;
    case kBarTabSelected:
      FollowTab();
      return;
    case kBarIdle:
      // A click on a tab tells the list nothing: it follows at the next
      // idle time.
      FollowTab();
      return;
    case kBarDocumentClosing:
      GiveBack();
      return;
    default:
      return;
  }
}

// The nearest tab window above decides, and its active tab must be this very view. Without a tab
// window around it, a visible view counts as shown.
bool CIfxListView::IsShownTab() const {
  if (!IsWindowVisible()) return false;
  for (CWnd* up = GetParent(); up != nullptr; up = up->GetParent())
    if (auto* tabs = dynamic_cast<CTabWnd*>(up)) return tabs->GetTabWnd(tabs->GetActiveTab()) == this;
  return true;
}

void CIfxListView::FollowTab() {
  if (IsShownTab())
    AttachEditor();
  else
    GiveBack();
}

// The editor's window belongs to others and can be destroyed while it is here. The stored handle
// is therefore looked up first, and a dead one reads as 0.
HWND CIfxListView::AttachedWindow() const {
  return m_attached != 0 && CWnd::FromHandle(m_attached) != nullptr ? m_attached : 0;
}

// Safe to call repeatedly, as idle time does: the editor already inside is left alone. Otherwise
// the previous one is returned first, also when the context now reports 0. The old parent is found
// before SetParent changes it, and the fields are set after the move has succeeded.
void CIfxListView::AttachEditor() {
  if (GetSafeHwnd() == 0) return;
  const HWND editor = m_context.InterfaceEditorWindow();
  if (editor != 0 && editor == AttachedWindow()) return;
  GiveBack();
  CWnd* wnd = editor != 0 ? CWnd::FromHandle(editor) : nullptr;
  CWnd* parent = wnd != nullptr ? wnd->GetParent() : nullptr;
  if (parent == nullptr || !::SetParent(editor, GetSafeHwnd())) return;
  m_attached = editor;
  m_oldParent = parent->GetSafeHwnd();
  CRect client;
  GetClientRect(&client);
  ::MoveWindow(editor, 0, 0, client.Width(), client.Height());
  ::ShowWindow(editor, SW_SHOW);
}

// The fields are cleared before the window is moved, so that messages sent during the move find no
// attached editor and a second call does nothing.
void CIfxListView::GiveBack() {
  const HWND editor = AttachedWindow();
  const HWND parent = m_oldParent;
  m_attached = m_oldParent = 0;
  if (editor == 0) return;
  CWnd* old = parent != 0 ? CWnd::FromHandle(parent) : nullptr;
  if (old == nullptr) {
    // The interface bar went first: the editor stays hidden until its
    // owner takes it down.
    ::ShowWindow(editor, SW_HIDE);
    return;
  }
  ::SetParent(editor, parent);
  // Back where it was, filling the interface bar's view.
  CRect client;
  old->GetClientRect(&client);
  ::MoveWindow(editor, 0, 0, client.Width(), client.Height());
  ::ShowWindow(editor, SW_SHOW);
}

void CIfxListView::OnSize(UINT, int cx, int cy) {
  if (const HWND editor = AttachedWindow()) ::MoveWindow(editor, 0, 0, cx, cy);
}

void CIfxListView::OnSetFocus(CWnd*) {
  if (const HWND editor = AttachedWindow())
    if (CWnd* wnd = CWnd::FromHandle(editor)) {
      // The insert mode may have changed while the editor was without focus, so it is handed over
      // before typing can begin.
      m_context.ApplyInterfaceInsertMode();
      wnd->SetFocus();
    }
}

// Insert alone is taken for the insert mode; with Ctrl or Shift it goes on to the accelerators
// like other keys. FALSE leaves the key to the editor.
BOOL CIfxListView::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_INSERT && !ctrl && !shift)
    return m_context.ToggleInterfaceInsertMode() ? TRUE : FALSE;
  // Ctrl+Page Up/Down are left to the windows around (the bar's tabs).
  if (ctrl && (msg->wParam == VK_PRIOR || msg->wParam == VK_NEXT)) return FALSE;
  return m_context.TranslateMainAccelerators(msg) ? TRUE : FALSE;
}

LRESULT CIfxListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELPHITTEST) {
    // The editor's own help first; it lies at the view's origin.
    const HWND editor = AttachedWindow();
    CWnd* wnd = editor != 0 ? CWnd::FromHandle(editor) : nullptr;
    // An editor that answers 0 has no help of its own, and the list's fixed context is used, as it
    // is without an editor.
    const LRESULT context = wnd != nullptr ? wnd->SendMessage(WM_HELPHITTEST, wParam, lParam) : 0;
    return context != 0 ? context : static_cast<LRESULT>(kIfxListHelpContext);
  }
  return CBarView::WindowProc(message, wParam, lParam);
}

void CIfxListView::OnShowWindow(BOOL show, UINT) {
  if (show != FALSE)
    FollowTab();
  else
    GiveBack();
}

void CIfxListView::OnDestroy() {
  // Destroying a window destroys its children too, so the editor must leave before the base class
  // goes on.
  GiveBack();
  CBarView::OnDestroy();
}

// Without an attached editor, or when the editor has not handled the command, the view's own
// handlers get it.
bool CIfxListView::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (AttachedWindow() != 0 && m_context.RouteInterfaceCommand(id, query, ui)) return true;
  return CBarView::OnCmdMsg(id, query, ui);
}
