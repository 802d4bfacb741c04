/*
 * Turns the mouse, keyboard and editor messages of a condition control into selections, in-place
 * edits, moves and drags. OnMessage takes the control's messages, and the sink brings those of the
 * editor window to OnEditorMessage; both lead to SelectEx in multi-selection or SelectAndEdit in
 * single selection, which may open the editor through BeginEdit. EndOperandEdit writes the text
 * back, and that can rebuild the drawing, so elements are held by reference and figures are looked
 * up anew. BeforeRebuild and AfterRebuild carry selection and focus across a rebuild. busy_ keeps
 * edits from starting or ending inside one another.
 */
#include "condition/common/interactor.h"

#include <algorithm>

#include "condition/common/gr_operand.h"
#include "platform/base/codepage.h"
#include "platform/base/not_built.h"
#include "platform/com/object.h"
#include "platform/com/safearray.h"

namespace pel {

using tk::com::ComPtr;

namespace {

constexpr LONG kInteractorOperand = 1;
// A bit of LockOptionsOf: SelectEx does not select an element that has it set.
constexpr LONG kInteractorLockNoSelect = 2;
// The LAD open branch among the element kinds.
constexpr LONG kOpenBranchType = 9;
// Edit styles of the in-place editor.
constexpr DWORD kEditCentre = 0x0001;
constexpr DWORD kEditRight = 0x0002;
constexpr DWORD kEditMultiLine = 0x0004;
constexpr DWORD kEditAutoVScroll = 0x0040;
constexpr DWORD kEditReadOnly = 0x0800;
// Names both the left and the right margin; BeginEdit sends it with 0 to remove both.
constexpr WPARAM kEditBothMargins = 0x0003;
constexpr UINT kCharBackspace = 8;
constexpr UINT kCharTab = 9;
constexpr UINT kCharReturn = 13;
constexpr UINT kCharEscape = 27;
// A list's scroll bar and the box's edges beside its texts.
constexpr int kScrollBarWidth = 16;
constexpr int kEdgeWidth = 2;

// ASCII only, so control characters and accented letters do not open an editor through OnChar.
bool Printable(UINT ch) { return ch >= 32 && ch <= 126; }

}  // namespace

// The editor window's messages, passed to the interactor while it is there.
class CInteractor::CEditSink final : public tk::com::ComObject<IEditWindowEvents> {
 public:
  explicit CEditSink(CInteractor* owner) : owner_(owner) {}
  // The window may hold the sink longer than the interactor lives. After this call its messages
  // are answered with S_FALSE and the owner is no longer touched.
  void Detach() { owner_ = nullptr; }
  HRESULT OnEditMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (!owner_) return S_FALSE;
    LRESULT r = 0;
    // The message may end the edit and detach this sink, so owner_ is not used after the call.
    const bool handled = owner_->OnEditorMessage(msg, wParam, lParam, r);
    if (result) *result = r;
    return handled ? S_OK : S_FALSE;
  }

 private:
  CInteractor* owner_;
};

// One axis beyond kDragDistance is enough. The time the button was held, the last argument, plays
// no part here, and MayDrag is asked only once the distance is passed.
bool IInteractorSite::DragStarts(CPoint press, CPoint now, DWORD) {
  if (std::abs(now.x - press.x) <= kDragDistance && std::abs(now.y - press.y) <= kDragDistance) return false;
  return MayDrag();
}

CInteractor::CInteractor(IInteractorSite& site, const IElementAccess& access, SelectionRules rules)
    : site_(site), access_(access), selection_(access, rules), order_(access), navigator_(&order_) {
  saved_.reserve(10);
}

// An edit still open is dropped without writing its text. Closing also detaches the sink, which
// holds a plain pointer to this object.
CInteractor::~CInteractor() {
  CloseEditorWindow();
  ReleaseCursor();
}

template <class F>
bool CInteractor::Reached(F&& step) {
  // Only CNotBuiltError is caught and reported to the site; other exceptions pass through. On
  // false, a target that the step was to assign is still empty.
  try {
    step();
    return true;
  } catch (const CNotBuiltError& e) {
    site_.ReportNotBuilt(e.what());
    return false;
  }
}

// ---- lookups -----------------------------------------------------------------------------

CGraphicObj* CInteractor::FigureOf(IUnknown* element) const {
  // Asked anew on each call, since a rebuild replaces the drawing; a figure pointer must not be
  // kept across one.
  CGraphic* graphic = Graphic();
  return graphic && element ? graphic->FindFigure(element) : nullptr;
}

bool CInteractor::IsOperand(IUnknown* element) const {
  return element && Access().TypeOf(element) == kInteractorOperand;
}

bool CInteractor::IsSelected(IUnknown* element) const {
  const CGraphicObj* figure = FigureOf(element);
  return figure && selection_.Contains(figure);
}

// The result is a plain pointer that a change of focus or selection may release, so callers that
// go on to select wrap it in a ComPtr first.
IUnknown* CInteractor::Current() const { return multi_ ? focus_.Get() : selection_.GetFirstElement(); }

void CInteractor::SetFocus(IUnknown* element) {
  // The old mark has to go while focus_ still names the old element. Either element may be without
  // a figure, and a null element just clears the focus.
  if (CGraphicObj* old = FigureOf(focus_.Get())) old->SetFocused(false);
  focus_ = ComPtr<IUnknown>(element);
  if (CGraphicObj* now = FigureOf(element)) now->SetFocused(true);
}

// ---- selecting ---------------------------------------------------------------------------

void CInteractor::SelectAndEdit(IUnknown* element, bool notify, bool edit, bool clear) {
  if (!element || !Graphic()) return;
  // The caller's pointer may come from the selection itself, whose Clear could release the last
  // reference.
  const ComPtr<IUnknown> keep(element);
  if (clear) selection_.Clear();
  selection_.AddElement(element, *Graphic());
  // The event is fired whatever notify says; notify only controls the redraw.
  site_.FireSelectionChanged();
  if (notify) site_.RequestRedraw();
  if (edit && IsOperand(element)) BeginEdit(element);
}

void CInteractor::SelectEx(IUnknown* element, bool range, bool toggle, bool edit, bool toggleAllowed,
                           bool redraw, bool clear) {
  if (!element || !Graphic()) return;
  const ComPtr<IUnknown> keep(element);
  // A locked element takes the focus away but leaves the selection as it is, and no event is
  // fired.
  if (Access().LockOptionsOf(element) & kInteractorLockNoSelect) {
    SetFocus(nullptr);
    return;
  }
  // A request to edit wins over a range: the element is then selected by itself.
  const bool rangeStep = range && !edit;
  if (rangeStep) {
    SetFocus(element);
    CRect band;
    bool first = true;
    // The band covers the figures of the anchor and of the element. An anchor at (10, 10, 50, 30)
    // and an element at (100, 60, 140, 80) give (10, 10, 140, 80). anchor_ is not moved here, so
    // the next range step starts from the same place.
    for (IUnknown* end : {anchor_.Get(), element})
      if (const CGraphicObj* figure = FigureOf(end)) {
        CRect r = figure->GetRect();
        r.NormalizeRect();
        TakeIntoUnion(band, r, first);
      }
    selection_.SelectInRect(*Graphic(), band.left, band.top, band.right, band.bottom, true);
  } else {
    SetFocus(element);
    anchor_ = keep;
    if (toggle) {
      // Without toggleAllowed only focus and anchor have moved, which is how Ctrl with a
      // navigation key passes over elements without selecting them.
      if (toggleAllowed) selection_.Toggle(element, *Graphic());
    } else {
      if (clear) selection_.Clear();
      selection_.AddElement(element, *Graphic());
    }
  }
  site_.FireSelectionChanged();
  if (redraw) site_.RequestRedraw();
  // The event's sinks may have changed the drawing: ask it again.
  if (IsOperand(element) && edit && !toggle && !rangeStep && selection_.GetCount() == 1 &&
      IsSelected(element))
    BeginEdit(element);
}

HRESULT CInteractor::Select(IUnknown* element, bool redraw, bool selectDefault, bool clear) {
  if (clear) selection_.Clear();
  if (multi_) {
    // This toggles. After a clear the element is added; without one, an element that is already
    // selected is taken out.
    SelectEx(element, false, true, false, true, false, false);
    if (CGraphic* graphic = Graphic();
        graphic && element && site_.TracksBranchFeedback() && Access().TypeOf(element) == kOpenBranchType)
      graphic->SetFeedbackElement(element);
  } else {
    SelectAndEdit(element, false, false, false);
  }
  // Still empty when the element is null or locked, or was toggled off. SelectDefault calls back
  // into Select with selectDefault false, so this cannot go round in circles.
  if (selectDefault && selection_.IsEmpty()) SelectDefault(false);
  if (redraw) site_.RequestRedraw();
  return selection_.IsEmpty() ? S_FALSE : S_OK;
}

// Selects the whole list with a single event at the end. Null entries are skipped, and in
// multi-selection the last element becomes focus and anchor. An empty list clears the selection
// without an event, unless the default element is selected after it.
HRESULT CInteractor::SelectAll(const std::vector<ComPtr<IUnknown>>& elements, bool selectDefault) {
  CGraphic* graphic = Graphic();
  if (!graphic) return E_INVALIDARG;
  selection_.Clear();
  IUnknown* last = nullptr;
  for (const ComPtr<IUnknown>& element : elements) {
    if (!element) continue;
    selection_.AddElement(element.Get(), *graphic);
    last = element.Get();
  }
  if (multi_ && last) {
    SetFocus(last);
    anchor_ = ComPtr<IUnknown>(last);
  }
  if (last) site_.FireSelectionChanged();
  if (selectDefault && selection_.IsEmpty()) SelectDefault(false);
  site_.RequestRedraw();
  return selection_.IsEmpty() ? S_FALSE : S_OK;
}

// Takes one object or an array of objects. Any other variant gives an empty list, with which
// SelectAll still clears the selection.
HRESULT CInteractor::SelectVariant(const VARIANT& selection, bool selectDefault) {
  std::vector<ComPtr<IUnknown>> elements;
  const VARTYPE vt = selection.vt;
  if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && selection.punkVal != nullptr) {
    elements.emplace_back(selection.punkVal);
  } else if ((vt == (VT_ARRAY | VT_UNKNOWN) || vt == (VT_ARRAY | VT_DISPATCH)) &&
             selection.parray != nullptr) {
    // These starting values make the loop run zero times if the bounds cannot be read.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(selection.parray, 1, &lower);
    SafeArrayGetUBound(selection.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
      IUnknown* element = nullptr;
      // SafeArrayGetElement hands out a reference of its own, which Attach takes over without
      // adding another. Entries that cannot be read are left out.
      if (FAILED(SafeArrayGetElement(selection.parray, &i, &element))) continue;
      ComPtr<IUnknown> held;
      held.Attach(element);  // the array's reference
      elements.push_back(std::move(held));
    }
  }
  return SelectAll(elements, selectDefault);
}

void CInteractor::SelectDefault(bool notify) {
  const ComPtr<IUnknown> element = site_.DefaultElement();
  Select(element.Get(), notify, false, true);
}

HRESULT CInteractor::SelectElementsInRect(const CRect& rect, LONG combine, LONG step) {
  CGraphic* graphic = Graphic();
  if (!graphic) {
    // Without a drawing, a band that was begun earlier is given up, so a later step does not carry
    // it on.
    band_.Drop();
    return E_FAIL;
  }
  const HRESULT hr = band_.Step(selection_, *graphic, rect, combine, step);
  site_.RequestRedraw();
  return hr;
}

HRESULT CInteractor::SetMultiSelection(bool multi) {
  if (multi == multi_) return S_FALSE;
  // The open edit is finished first, while the old mode still holds. Focus, anchor and pending
  // element then go, and multi_ changes before SelectDefault, because Select branches on it.
  EndOperandEdit(true);
  SetFocus(nullptr);
  anchor_.Reset();
  pending_.Reset();
  multi_ = multi;
  SelectDefault(true);
  return S_OK;
}

bool CInteractor::EditSelection() {
  EndOperandEdit(true);
  if (selection_.GetCount() != 1) return IsEditing();
  const ComPtr<IUnknown> first(selection_.GetFirstElement());
  ComPtr<IUnknown> operand;
  // The selected element need not be an operand: the navigator names the one to edit for it. If
  // there is none, the calls below return at once on null and the result is false.
  if (!Reached([&] { operand = navigator_->EditableOperand(first.Get()); })) return false;
  if (multi_)
    SelectEx(operand.Get(), false, false, true, false, true, true);
  else
    SelectAndEdit(operand.Get(), true, true, true);
  return IsEditing();
}

// ---- around a rebuild --------------------------------------------------------------------

void CInteractor::BeforeRebuild() {
  // The elements are saved rather than the figures, which go away with the old drawing. The
  // selection is emptied here, before that happens, so it holds no figure of the old drawing.
  saved_.clear();
  for (const CGraphicObj* figure : selection_)
    if (figure->Element()) saved_.emplace_back(figure->Element());
  savedFocus_ = focus_;
  selection_.Clear();
  band_.Drop();
}

void CInteractor::AfterRebuild(bool selectDefault) {
  // An element that has no figure in the new drawing silently drops out of the selection.
  if (CGraphic* graphic = Graphic())
    for (const ComPtr<IUnknown>& element : saved_)
      if (graphic->FindFigure(element.Get())) selection_.AddElement(element.Get(), *graphic);
  saved_.clear();
  SetFocus(savedFocus_.Get());
  savedFocus_.Reset();
  if (selectDefault && selection_.IsEmpty()) SelectDefault(false);
}

void CInteractor::RememberEditedOperand() {
  // Writing the text makes the rebuild that ends the edit: nothing to keep.
  if (busy_ || !editor_) return;
  // Both are kept outside the editor's own state, which closing the window clears. The text is
  // stored in code page 1252, like startText_, so that ReopenEditedOperand can compare the two.
  resumeOperand_ = edited_;
  resumeText_ = tk::Utf8ToCp1252(EditorText());
  resume_ = true;
}

void CInteractor::ReopenEditedOperand() {
  if (!resume_) return;
  // Cleared before BeginEdit, so a failed attempt is not repeated; the typed text is then given
  // up.
  resume_ = false;
  const ComPtr<IUnknown> operand = std::move(resumeOperand_);
  const std::string typed = std::move(resumeText_);
  if (!Graphic() || !BeginEdit(operand.Get())) return;
  // The edit goes on with what was typed; the operand's text stays the
  // text to compare with.
  if (typed == startText_) return;
  const std::string shown = tk::Cp1252ToUtf8(typed);
  SendToEditor(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  // Puts the caret behind the last character. The size is taken from the code page 1252 text,
  // where a character is one byte; in UTF-8 an accented letter takes two, and the count would be
  // too large.
  const auto end = static_cast<LPARAM>(typed.size());
  SendToEditor(EM_SETSEL, static_cast<WPARAM>(end), end);
}

// An empty selection gives the bounds of the whole drawing, as does a focus without a figure in
// multi-selection. Single selection gives the bounds of the selection.
CRect CInteractor::GetFocusRect() const {
  CGraphic* graphic = Graphic();
  if (!graphic) return CRect();
  if (selection_.IsEmpty()) return graphic->GetBounds();
  if (!multi_) return selection_.GetBounds();
  const CGraphicObj* focus = FigureOf(focus_.Get());
  return focus ? focus->GetRect() : graphic->GetBounds();
}

// ---- messages of the control -------------------------------------------------------------

bool CInteractor::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      return OnButtonDown(wParam, lParam);
    case WM_MOUSEMOVE:
      // WM_SETCURSOR carries no point, so UpdateCursor works with the last one noted here.
      lastMouse_ = CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return OnMouseMove(wParam, lParam);
    case WM_SETCURSOR:
      return UpdateCursor();
    case WM_LBUTTONUP:
      return OnButtonUp(wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      if (down && wParam == VK_ESCAPE) pressed_ = false;  // no drag after Escape
      if (wParam == VK_SHIFT) keys_.shift = down;
      if (wParam == VK_CONTROL) keys_.ctrl = down;
      if (wParam == VK_MENU) keys_.alt = down;
      // Key-up and system key messages only update the modifier state and are passed on as not
      // handled.
      return message == WM_KEYDOWN && OnKeyDown(static_cast<UINT>(wParam));
    }
    case WM_CHAR:
      return OnChar(static_cast<UINT>(wParam));
    default:
      return false;
  }
}

bool CInteractor::OnButtonDown(WPARAM wParam, LPARAM lParam) {
  // Brings the noted modifiers up to date, in case a key changed while another window had the
  // keyboard. The mouse flags do not report Alt, so keys_.alt stays.
  keys_.shift = (wParam & MK_SHIFT) != 0;
  keys_.ctrl = (wParam & MK_CONTROL) != 0;
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  if (!site_.ActivateForInput()) return false;
  // Writing the text may rebuild the drawing, so the graphic is fetched only after this.
  EndOperandEdit(true);
  pressed_ = false;
  dragging_ = false;
  CGraphic* graphic = Graphic();
  if (!graphic) return true;
  const CGraphicObj* figure = graphic->HitTest(site_.ToLogical(point));
  const ComPtr<IUnknown> element(figure ? figure->Element() : nullptr);
  // Single selection selects on the press and leaves pressed_ false, so no drag or band starts in
  // this mode.
  if (!multi_) {
    if (element) Select(element.Get(), true, false, true);
    return true;
  }
  pressPoint_ = point;
  pressTime_ = std::chrono::steady_clock::now();
  pressed_ = true;
  pressOnEmpty_ = !element;
  if (element && site_.TracksBranchFeedback()) graphic->SetFeedbackElement(element.Get());
  if (element) {
    // A press on a selected element, or one with Ctrl alone, is put off until the button goes up
    // or a drag begins. With three elements selected, a plain press on one of them can therefore
    // drag all three, while a simple click reduces the selection to that one.
    if (keys_.shift || (!IsSelected(element.Get()) && !keys_.ctrl)) {
      pending_.Reset();
      SelectEx(element.Get(), keys_.shift, keys_.ctrl, false, true, true, true);
    } else {
      pending_ = element;
      pendingCtrl_ = keys_.ctrl;
    }
  } else if (!keys_.shift && !keys_.ctrl) {
    selection_.Clear();
    site_.RequestRedraw();
  }
  return true;
}

bool CInteractor::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  // A move without a button down means the release was not seen here: the press no longer counts.
  if (!pressed_ || (wParam & (MK_LBUTTON | MK_RBUTTON)) == 0) {
    pressed_ = false;
    return false;
  }
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  const auto held =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressTime_);
  if (!site_.DragStarts(pressPoint_, point, static_cast<DWORD>(held.count()))) return false;
  // Cleared before the band or drag runs, so a further move cannot start a second one.
  pressed_ = false;
  if (pressOnEmpty_) {
    // The container runs the band and calls SelectElementsInRect.
    site_.FireRequestTracker(pressPoint_.x, pressPoint_.y);
    return true;
  }
  if (selection_.IsEmpty()) return false;
  // Tells OnButtonUp that this press became a drag, so the release must not select or edit.
  dragging_ = true;
  // A Ctrl press was put off, so it is settled now: a selected element only gets the focus,
  // another one is added before the selection is dragged. A pending press without Ctrl is on a
  // selected element and changes nothing.
  if (pending_ && pendingCtrl_) {
    const ComPtr<IUnknown> pending = std::move(pending_);
    if (IsSelected(pending.Get())) {
      SetFocus(pending.Get());
      site_.RequestRedraw();
    } else {
      SelectEx(pending.Get(), false, true, false, true, true, true);
    }
  }
  tk::com::Variant selection;
  if (FAILED(selection_.GetSelectionVariant(&selection))) return true;
  Reached([&] { site_.DragSelection(selection); });
  return true;
}

bool CInteractor::OnButtonUp(WPARAM wParam, LPARAM lParam) {
  pressed_ = false;
  if (dragging_) {
    dragging_ = false;
    pending_.Reset();
    return true;
  }
  const bool shift = (wParam & MK_SHIFT) != 0;
  CGraphic* graphic = Graphic();
  if (!graphic) return false;
  const CPoint logical = site_.ToLogical(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
  // Both members are emptied before SelectEx fires its event, so nothing stale is left for a later
  // release.
  const ComPtr<IUnknown> pending = std::move(pending_);
  const bool pendingCtrl = std::exchange(pendingCtrl_, false);
  // Carries out the press that OnButtonDown put off: with Ctrl it toggles, otherwise it clears the
  // selection and selects the element.
  if (multi_ && pending) SelectEx(pending.Get(), shift, pendingCtrl, false, true, true, true);
  // The selecting above may have rebuilt the drawing.
  graphic = Graphic();
  const CGraphicObj* figure = graphic ? graphic->HitTest(logical) : nullptr;
  // Only a release inside the rectangle of an operand text goes on to edit. The cast of a null
  // figure is null too, so empty space also ends here.
  if (!dynamic_cast<const CGrOperand*>(figure) || !figure->GetRect().PtInRect(logical)) return multi_;
  const ComPtr<IUnknown> operand(figure->Element());
  EndOperandEdit(true);
  // Toggling is not allowed this time, because a Ctrl click has already toggled the element above.
  // With Ctrl the editor stays closed as well, since SelectEx does not edit while toggling.
  if (multi_)
    SelectEx(operand.Get(), shift, pendingCtrl, true, false, true, true);
  else
    SelectAndEdit(operand.Get(), true, true, true);
  return true;
}

// Multi-selection follows the given keys: Shift selects a range if edit is off, Ctrl moves only
// focus and anchor. Single selection ignores both keys and edit, and opens the editor when the
// target is an operand.
bool CInteractor::MoveTo(const ComPtr<IUnknown>& target, Keys keys, bool edit) {
  if (!target) return false;
  if (multi_)
    SelectEx(target.Get(), keys.shift, keys.ctrl, edit, false, true, true);
  else
    SelectAndEdit(target.Get(), true, true, true);
  return true;
}

bool CInteractor::OnKeyDown(UINT vk) {
  const std::optional<NavKey> key = NavKeyOfVirtualKey(vk);
  const ComPtr<IUnknown> current(Current());
  if (!key || !current) return false;
  IUnknown* c = current.Get();
  NavKeyContext context;
  context.multi = multi_;
  context.version3 = !site_.EarlierKeyTable();
  context.onOperand = IsOperand(c);
  context.targetWithoutEdit = site_.IsImplicitTarget(c);
  // The table may give other modifiers than those held down, so the move goes on with move->keys.
  // A key without an entry is left for the control to pass on.
  const std::optional<NavKeyMove> move = NavKeyMoveFor(*key, keys_, context);
  if (!move) return false;
  ComPtr<IUnknown> target;
  if (!Reached([&] { target = navigator_->Go(move->move, c); })) return false;
  return MoveTo(target, multi_ ? move->keys : Keys{}, move->edit);
}

// Opens the editor on the operand that belongs to the current element. BeginEdit leaves the whole
// text selected, so the character put in at the end replaces it. Both callers let only printable
// ASCII through, which needs no conversion to UTF-8. If no editor opens, the character is dropped.
void CInteractor::TypeInto(UINT ch, bool range) {
  const ComPtr<IUnknown> current(Current());
  ComPtr<IUnknown> operand;
  if (!Reached([&] { operand = navigator_->EditableOperand(current.Get()); }) || !operand) return;
  if (multi_)
    SelectEx(operand.Get(), range, false, true, false, true, true);
  else
    SelectAndEdit(operand.Get(), true, true, true);
  if (!IsEditing()) return;
  // The typed character starts the new text (the editor's text is all selected).
  const std::string text(1, static_cast<char>(ch));
  SendToEditor(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

bool CInteractor::OnChar(UINT ch) {
  const ComPtr<IUnknown> current(Current());
  if (!current) return multi_;
  if (!multi_) {
    if (IsOperand(current.Get()) || !Printable(ch)) return false;
    TypeInto(ch, false);
    return true;
  }
  // With Ctrl held, only the space bar acts: it toggles the current element, or selects a range
  // with Shift. Other characters count as handled so that they do not start an edit.
  if (keys_.ctrl) {
    if (ch == ' ') SelectEx(current.Get(), keys_.shift, true, false, true, true, true);
    return true;
  }
  // Whether typing is allowed depends on the box, so for an operand its owner is tested.
  ComPtr<IUnknown> owner = IsOperand(current.Get()) ? Access().OwnerOf(current.Get()) : current;
  if (site_.IsImplicitTarget(owner.Get()) || !Printable(ch)) return true;
  TypeInto(ch, keys_.shift);
  return true;
}

// ---- the in-place editor -----------------------------------------------------------------

LRESULT CInteractor::SendToEditor(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Without an open window the result stays 0, which callers read as an empty text or no items.
  LRESULT result = 0;
  if (editSite_ && editor_) editSite_->SendWindowMessage(editor_, message, wParam, lParam, &result);
  return result;
}

std::string CInteractor::EditorText() const {
  if (!editor_) return {};
  const auto length = static_cast<std::size_t>(SendToEditor(WM_GETTEXTLENGTH));
  // Leaves room for four bytes, the longest UTF-8 sequence, for each unit of length and one for
  // the zero: a length of 10 gives 41 bytes. The text is then cut to what was really copied.
  std::string text(length * 4 + 1, '\0');
  const auto got = static_cast<std::size_t>(
      SendToEditor(WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data())));
  text.resize(std::min(got, text.size()));
  if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

// Closes the window and resets the state of the edit without writing the text; EndOperandEdit does
// the writing. It does nothing harmful when no editor is open.
void CInteractor::CloseEditorWindow() {
  // Detached before the window is destroyed, so messages sent while it closes do not come back
  // into the interactor.
  if (sink_) sink_->Detach();
  sink_.Reset();
  // The kind of window decides which site destroys it, so choice_ is read before it is reset
  // below.
  if (choice_) {
    if (choiceSite_ && editor_) choiceSite_->DestroyChoiceWindow(editor_);
  } else if (editSite_ && editor_) {
    editSite_->DestroyEditWindow(editor_);
  }
  choice_ = false;
  typedChoice_ = false;
  writeUnchanged_ = false;
  choiceSite_.Reset();
  // The site is held only while its window is open.
  editSite_.Reset();
  editor_ = 0;
  editorRect_ = CRect();
  edited_.Reset();
  startText_.clear();
}

bool CInteractor::BeginEdit(IUnknown* element) {
  if (busy_ || !element) return false;
  const ComPtr<IUnknown> operand(element);
  const bool readOnly = site_.ReadOnly();
  if (site_.OperandsLocked()) return false;
  // Activation can call back into the control. While busy_ is set, such calls can neither begin
  // nor end an edit.
  busy_ = true;
  const bool active = site_.ActivateForInput();
  busy_ = false;
  if (!active) return false;
  // Activating may have rebuilt the drawing.
  const auto* figure = dynamic_cast<const CGrOperand*>(FigureOf(operand.Get()));
  if (!figure || !figure->IsEditable()) return false;
  // Drops an earlier edit unwritten; a caller that wants its text kept calls EndOperandEdit(true)
  // before.
  CloseEditorWindow();
  // An operator or box type is chosen from its owner's alternatives.
  if (!Access().OperandFlagOf(operand.Get(), OperandFlag::real)) {
    // With no alternatives to offer, the operand falls through to the plain text editor below. The
    // box is laid over the owner's figure, or over the operand itself when the owner has none.
    const IInteractorSite::Choices choices = site_.ChoicesOf(operand.Get());
    if (!choices.texts.empty()) {
      if (readOnly) return false;
      const CGraphicObj* owner = FigureOf(Access().OwnerOf(operand.Get()).Get());
      return BeginChoice(operand.Get(), site_.ToClient(owner ? owner->GetRect() : figure->GetRect()),
                         choices);
    }
  }
  editSite_ = site_.EditSite();
  if (!editSite_) return false;
  // The two low bits give the alignment, 1 centred and 2 right, and the bit of value 4 several
  // lines: 6 is right-aligned with several lines.
  const int style = figure->GetEditStyle();
  DWORD windowStyle = WS_CHILD | WS_VISIBLE | kEditAutoVScroll;
  if ((style & 3) == 1) windowStyle |= kEditCentre;
  if ((style & 3) == 2) windowStyle |= kEditRight;
  if (style & 4) windowStyle |= kEditMultiLine;
  if (readOnly) windowStyle |= kEditReadOnly;
  const CRect rect = site_.ToClient(figure->GetRect());
  std::string text =
      Access().OperandText(operand.Get(), site_.ShowSymbols() || Access().IsOwnersOperator(operand.Get()));
  auto sink = tk::com::MakeComObject<CEditSink>(this);
  HWND hwnd = 0;
  // The members that describe the edit are set only after this succeeds, so a failed creation
  // leaves no half-open edit behind.
  if (FAILED(editSite_->CreateEditWindow(sink.Get(), &rect, windowStyle, TRUE, &hwnd)) || !hwnd) {
    sink->Detach();
    editSite_.Reset();
    return false;
  }
  sink_ = sink;
  editor_ = hwnd;
  editorRect_ = rect;
  edited_ = operand;
  const LONG bound = site_.MaxOperandLength();
  if (bound > 0) {
    SendToEditor(EM_LIMITTEXT, static_cast<WPARAM>(bound));
    // Cut before startText_ is taken. With a bound of 24 and a text of 30 characters, both the
    // editor and startText_ hold 24, so leaving the editor untouched compares as equal and does
    // not overwrite the longer text.
    if (text.size() > static_cast<std::size_t>(bound)) text.resize(static_cast<std::size_t>(bound));
  }
  startText_ = text;
  const std::string shown = tk::Cp1252ToUtf8(text);
  // The message carries a pointer to this local LOGFONT, so the receiver has to use it before the
  // call returns.
  if (LOGFONT font; site_.EditorFont(font)) SendToEditor(WM_SETFONT, reinterpret_cast<WPARAM>(&font), FALSE);
  SendToEditor(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  // Selects the whole text, which TypeInto relies on to replace it. The size is that of the code
  // page 1252 text, one byte for each character.
  SendToEditor(EM_SETSEL, 0, static_cast<LPARAM>(text.size()));
  SendToEditor(EM_SETMARGINS, kEditBothMargins, 0);
  editSite_->SetWindowFocus(hwnd);
  if (site_.AnnouncesEdit(operand.Get())) site_.FireBeginEdit(static_cast<LONG>(hwnd));
  return true;
}

bool CInteractor::BeginChoice(IUnknown* operand, const CRect& rect, const IInteractorSite::Choices& choices) {
  // A single alternative of a valid owner leaves nothing to choose.
  if (choices.texts.size() < 2 && choices.ownerValid) return false;
  CRect box(rect);
  box.NormalizeRect();
  if (box.IsRectEmpty()) return false;
  choiceSite_ = site_.ChoiceSite();
  editSite_ = site_.EditSite();
  // Both sites are needed: choiceSite_ creates, moves and destroys the box, while editSite_
  // carries its messages and gives it the keyboard.
  if (!choiceSite_ || !editSite_) {
    choiceSite_.Reset();
    editSite_.Reset();
    return false;
  }
  // CBS_SORT puts the entries in an order of its own, which is why FillChoice stores each text's
  // index with its entry. Only a function box can be typed into; the other kind just offers its
  // list.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_SORT | CBS_AUTOHSCROLL |
                      (choices.functionBox ? CBS_DROPDOWN : CBS_DROPDOWNLIST);
  auto sink = tk::com::MakeComObject<CEditSink>(this);
  HWND hwnd = 0;
  if (FAILED(choiceSite_->CreateChoiceWindow(sink.Get(), &box, style, &hwnd)) || !hwnd) {
    sink->Detach();
    choiceSite_.Reset();
    editSite_.Reset();
    return false;
  }
  sink_ = sink;
  editor_ = hwnd;
  edited_ = ComPtr<IUnknown>(operand);
  choice_ = true;
  typedChoice_ = choices.functionBox;
  // In these cases EndOperandEdit writes the text even if it equals the one at the start.
  writeUnchanged_ = choices.functionBox || !choices.ownerValid;
  if (LOGFONT font; site_.EditorFont(font)) SendToEditor(WM_SETFONT, reinterpret_cast<WPARAM>(&font), FALSE);
  // Needs editor_ to be set, as it asks the box for its field height. FillChoice needs the
  // resulting height to decide on a scroll bar.
  const int dropped = PlaceChoice(box);
  FillChoice(choices.texts, dropped);
  std::string text = Access().OperandText(operand, true);
  const LONG bound = site_.MaxOperandLength();
  if (bound > 0) {
    if (choices.functionBox) SendToEditor(CB_LIMITTEXT, static_cast<WPARAM>(bound));
    if (text.size() > static_cast<std::size_t>(bound)) text.resize(static_cast<std::size_t>(bound));
  }
  startText_ = text;
  const std::string shown = tk::Cp1252ToUtf8(text);
  // The -1 makes the search cover the whole list. It finds an entry that begins with the text;
  // without one, the choice in the list stays as it is.
  SendToEditor(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(shown.c_str()));
  // The field of a function box shows the operand's text even when the list has no such entry,
  // with all of it selected.
  if (choices.functionBox) {
    SendToEditor(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    SendToEditor(CB_SETEDITSEL, 0, MAKELPARAM(0, static_cast<int>(text.size())));
  }
  editSite_->SetWindowFocus(hwnd);
  return true;
}

int CInteractor::PlaceChoice(const CRect& owner) {
  // The field stands centred on the owner; the list may take half the
  // screen's work area.
  const auto field = static_cast<int>(SendToEditor(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)));
  RECT area{};
  if (field <= 0 || FAILED(choiceSite_->GetWorkArea(&area)) || area.bottom <= area.top) return owner.Height();
  // The height covers the field and its open list. A field of 20 in a work area of 1000 gives 510;
  // on an owner with top 100 and height 60 the box starts at 120 and reaches to 630. If a measure
  // is missing, the box is not moved and the owner's height is returned.
  const int dropped = (area.bottom - area.top + field) / 2;
  const int top = owner.top + (owner.Height() - field) / 2;
  const CRect placed(owner.left, top, owner.right, top + dropped);
  choiceSite_->MoveChoiceWindow(editor_, &placed);
  return dropped;
}

void CInteractor::FillChoice(const std::vector<std::string>& texts, int dropped) {
  int widest = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string shown = tk::Cp1252ToUtf8(texts[i]);
    const LRESULT index = SendToEditor(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    // The box sorts its entries, so the place in texts is stored with each one. A negative index
    // means that the entry was not added.
    if (index >= 0) SendToEditor(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(i));
    widest = std::max(widest, site_.ChoiceTextWidth(texts[i]));
  }
  // A list longer than the room it gets shows a scroll bar beside its texts.
  const auto field = static_cast<int>(SendToEditor(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)));
  const auto item = static_cast<int>(SendToEditor(CB_GETITEMHEIGHT, 0));
  // With a field of 20, items of 16 and 40 texts the list needs 660. If it gets 510, the widest
  // text is given 16 + 2 * 2 = 20 more.
  if (dropped < field + static_cast<int>(texts.size()) * item) widest += kScrollBarWidth + 2 * kEdgeWidth;
  SendToEditor(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest));
}

// Ends the edit, writing the text if keep is set and dropping it otherwise. Without an open
// editor, or inside another step of an edit, it returns at once, so callers need not test first.
void CInteractor::EndOperandEdit(bool keep) {
  if (busy_ || !editor_) return;
  // Writing can rebuild the drawing. While this is set, RememberEditedOperand does not store the
  // edit that is just ending, and BeginEdit refuses to open a new one.
  busy_ = true;
  if (keep && edited_) {
    std::string text = tk::Utf8ToCp1252(EditorText());
    const LONG bound = site_.MaxOperandLength();
    if (bound > 0 && text.size() > static_cast<std::size_t>(bound))
      text.resize(static_cast<std::size_t>(bound));
    // An unchanged text is not written, so merely passing through an operand does not run a
    // command on the condition.
    if (text != startText_ || writeUnchanged_) {
      startText_.clear();
      // The condition runs the change as a command; it may rebuild the drawing.
      const ComPtr<IUnknown> operand = edited_;
      Access().SetOperandText(operand.Get(), text);
    }
  }
  // Read before CloseEditorWindow resets it.
  const bool typed = typedChoice_;
  CloseEditorWindow();
  // A box with a typed text had the keyboard: the control takes it back.
  if (typed) site_.ActivateForInput();
  busy_ = false;
  UpdateCursor();
}

// True means that the control has dealt with the cursor, even if no text cursor is wanted. With an
// editor open its rectangle decides, in client coordinates; otherwise it is the editable operand
// under the mouse, in logical ones.
bool CInteractor::UpdateCursor() {
  CGraphic* graphic = Graphic();
  if (!site_.HandlesOperandCursor() || !graphic) return false;
  bool wanted = false;
  if (editor_) {
    wanted = editorRect_.PtInRect(lastMouse_) != FALSE;
  } else {
    const auto* figure = dynamic_cast<const CGrOperand*>(graphic->HitTest(site_.ToLogical(lastMouse_)));
    wanted = figure && figure->IsEditable();
  }
  // cursorSite_ is set only while the text cursor is on, so the site is called on a change and not
  // on each mouse message. If SetTextCursor fails, it stays empty and the next message tries
  // again.
  if (wanted && !cursorSite_) {
    if (const ComPtr<IControlCursorSite> cursor = site_.CursorSite();
        cursor && SUCCEEDED(cursor->SetTextCursor(TRUE)))
      cursorSite_ = cursor;
  } else if (!wanted) {
    ReleaseCursor();
  }
  return true;
}

// Moving the site out empties cursorSite_, so a second call does nothing.
void CInteractor::ReleaseCursor() {
  // The site that showed the text cursor takes it back.
  if (const ComPtr<IControlCursorSite> cursor = std::move(cursorSite_)) cursor->SetTextCursor(FALSE);
}

bool CInteractor::OnEditorMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_RBUTTONUP: {
      // The control hears of it at its own point under the editor's.
      const CPoint at(editorRect_.left + GET_X_LPARAM(lParam), editorRect_.top + GET_Y_LPARAM(lParam));
      // Adds the editor's corner to the point: with the editor at (200, 100), a click at (5, 8)
      // reaches the control as (205, 108).
      site_.ForwardToControl(message, wParam, MAKELPARAM(at.x, at.y));
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      // The editor has the keyboard during an edit, so the modifiers have to be followed here as
      // well as in OnMessage.
      if (wParam == VK_SHIFT) keys_.shift = message == WM_KEYDOWN;
      if (wParam == VK_CONTROL) keys_.ctrl = message == WM_KEYDOWN;
      return message == WM_KEYDOWN && OnEditorKeyDown(static_cast<UINT>(wParam));
    case WM_CHAR:
      return OnEditorChar(static_cast<UINT>(wParam));
    default:
      return false;
  }
}

// Shift and Ctrl are not passed on: Shift with Tab means going back, not selecting a range.
// Without a target the selection stays as it is and no editor opens.
void CInteractor::EditorMove(const ComPtr<IUnknown>& target) {
  if (!target) return;
  if (multi_)
    SelectEx(target.Get(), false, false, true, false, true, true);
  else
    SelectAndEdit(target.Get(), true, true, true);
}

bool CInteractor::OnEditorKeyDown(UINT key) {
  // Shift with an arrow key extends the selection in the text, so the editor keeps it.
  if (keys_.shift) return false;
  const bool back = key == VK_LEFT || key == VK_UP;
  const bool forth = key == VK_RIGHT || key == VK_DOWN;
  if (!back && !forth) return false;
  if (choice_ && key != VK_LEFT && key != VK_RIGHT) return false;  // Up and Down move in the list
  if (choice_ && !typedChoice_) {
    // A list: Left at its first entry, Right at its last leave it.
    const LRESULT current = SendToEditor(CB_GETCURSEL);
    const LRESULT last = SendToEditor(CB_GETCOUNT) - 1;
    // In a list of five entries, Left leaves only from index 0 and Right only from index 4;
    // elsewhere the key moves in the list.
    if (key == VK_LEFT ? current != 0 : current != last) return false;
  } else {
    // A text, also the one typed into a box: at its ends with nothing selected.
    DWORD start = 0, end = 0;
    SendToEditor(choice_ ? CB_GETEDITSEL : EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    // Counted in code page 1252, one byte for each character, to match the caret positions. A
    // UTF-8 length would be too large after an accented letter, and the end would not be
    // recognised.
    const auto length = static_cast<DWORD>(tk::Utf8ToCp1252(EditorText()).size());
    if (start != end || (back && start != 0) || (forth && end != length)) return false;
  }
  // Kept because ending the edit clears edited_. The edit ends before the next operand is looked
  // up, so the navigator works on the condition with the new text in it.
  const ComPtr<IUnknown> operand = edited_;
  EndOperandEdit(true);
  ComPtr<IUnknown> target;
  if (!Reached([&] {
        target = back ? navigator_->PreviousOperand(operand.Get()) : navigator_->NextOperand(operand.Get());
      }))
    return true;
  EditorMove(target);
  return true;
}

// Tab, Return and Escape end the edit and move on from the operand held here. True keeps the
// character from the editor, also when no target was found.
bool CInteractor::OnEditorChar(UINT ch) {
  const ComPtr<IUnknown> operand = edited_;
  ComPtr<IUnknown> target;
  switch (ch) {
    case kCharTab:
      EndOperandEdit(true);
      if (Reached([&] {
            target = keys_.shift ? navigator_->PreviousOperand(operand.Get())
                                 : navigator_->NextOperand(operand.Get());
          }))
        EditorMove(target);
      return true;
    case kCharReturn:
      EndOperandEdit(true);
      if (Reached([&] {
            // Return leads from one incorrect operand to the next; once none is left, the
            // operand's owner is selected.
            target = navigator_->NextIncorrectOperand(operand.Get());
            if (!target) target = navigator_->Owner(operand.Get());
          }))
        EditorMove(target);
      return true;
    case kCharEscape:
      // Escape is the one key here that drops the typed text.
      EndOperandEdit(false);
      if (Reached([&] { target = navigator_->Owner(operand.Get()); })) EditorMove(target);
      return true;
    default:
      break;
  }
  if (choice_ || !site_.ReplaceMode() || site_.ReadOnly() || ch == kCharBackspace || ch == '.' || ch < 32)
    return false;
  DWORD start = 0, end = 0;
  SendToEditor(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // With characters selected, the editor's own typing already replaces them.
  if (start != end) return false;
  // Replace mode: the character takes the place of the one after the caret.
  SendToEditor(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + 1));
  // Unlike in TypeInto, the character may lie outside ASCII and then takes more than one byte in
  // UTF-8.
  const std::string typed = tk::Cp1252ToUtf8(std::string(1, static_cast<char>(ch)));
  // With the caret after the first character of 1234, typing 9 gives 1934. Returning true
  // afterwards keeps the editor from inserting the character a second time.
  SendToEditor(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(typed.c_str()));
  return true;
}

}  // namespace pel
