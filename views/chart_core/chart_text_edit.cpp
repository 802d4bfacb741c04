// The chart view's in-place editing: a figure opens the editor over one of
// its texts and the view makes the change command that takes the typed
// text; the edit ends by commit or cancel and may move on to the figure's
// next or previous text. A changed text that its command refuses keeps the
// editor open with the typing and says why.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_content.h"
#include "edit/commands/undo_manager.h"
#include "graphics/figures/gr_obj.h"
#include "model/act_list.h"
#include "model/comment.h"
#include "model/function_call.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"
#include "views/chart_core/chart_view_core.h"

namespace {

// The keys the in-place editor leaves to the view.
constexpr unsigned kEditVkTab = 0x09;
constexpr unsigned kEditVkReturn = 0x0D;
constexpr unsigned kEditVkEscape = 0x1B;
constexpr unsigned kEditVkLeft = 0x25;
constexpr unsigned kEditVkUp = 0x26;
constexpr unsigned kEditVkRight = 0x27;
constexpr unsigned kEditVkDown = 0x28;

// The edit kinds figures ask for: the number, the name (a jump's target).
constexpr int kTextEditNumber = 1;
// Characters of an operand line when the drawing settings give none.
constexpr int kDefaultOperandChars = 24;

// Characters of a UTF-8 text.
int CharacterCount(const std::string& text) {
  int count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

bool CChartViewCore::BeginTextEdit(const CRect& rect, const std::string& text, const LOGFONT& font,
                                   DWORD style, int maxChars, bool hasBackground, COLORREF background) {
  if (m_doc == nullptr) return false;
  CloseTextEditor();
  IChartWindow::CTextEditor editor;
  editor.rect = m_coords.LogicalToDevice(rect);
  editor.rect.NormalizeRect();
  editor.text = text;
  editor.font = font;
  const int height = std::abs(static_cast<int>(font.lfHeight));
  const CRect heightRect = m_coords.LogicalToDevice(CRect(0, 0, 0, height));
  editor.font.lfHeight = -std::max(1, std::abs(static_cast<int>(heightRect.Height())));
  editor.style = style;
  editor.maxChars = IsReadOnly() ? 0 : maxChars;
  if (hasBackground) editor.background = background;
  m_autoSize = AutoSizes(style) && !IsReadOnly();
  editor.autoSize = m_autoSize;
  if (m_autoSize) {
    // The requested rectangle holds the text's lines as it opens.
    const int chars = CharacterCount(text);
    const int perLine = OperandCharsPerLine();
    const int lines = std::max(1, (chars + perLine - 1) / perLine);
    m_autoSizeLine = std::max(1, static_cast<int>(editor.rect.Height()) / lines);
    m_autoSizeRect = editor.rect;
  }
  if (!m_window.OpenTextEditor(editor)) {
    m_window.Beep(kBeepQuestion);
    return false;
  }
  m_editOpen = true;
  m_editOriginal = text;
  m_editLast = text;
  m_editUndone.reset();
  m_editRefusal = 0;
  return true;
}

std::unique_ptr<ITqCommand> CChartViewCore::CreateTextEditCommand(CLObject* target, int editKind) {
  if (m_doc == nullptr || target == nullptr) return nullptr;
  m_editRefusesInvalid = true;
  switch (target->GetType()) {
    case kTypeStep: {
      auto command = std::make_unique<CCmdChangeStep>(
          m_doc, editKind == kTextEditNumber ? CCmdChangeStep::kNumber : CCmdChangeStep::kName);
      command->SetTarget(target);
      return command;
    }
    case kTypeTransition: {
      auto command = std::make_unique<CCmdChangeTransition>(m_doc, editKind == kTextEditNumber ? 1 : 2);
      command->SetTarget(target);
      return command;
    }
    case kTypeJump: {
      auto command = std::make_unique<CCmdChangeJump>(m_doc, 1);
      command->SetJump(static_cast<CJump*>(target));
      return command;
    }
    default:
      return nullptr;
  }
}

std::unique_ptr<ITqCommand> CChartViewCore::CreatePartEditCommand(CLObject* target, int fields, int param) {
  if (m_doc == nullptr || target == nullptr) return nullptr;
  // These commands find a text invalid only when it changes nothing.
  m_editRefusesInvalid = false;
  switch (target->GetType()) {
    case kTypeAction: {
      auto command = std::make_unique<CCmdChangeActItem>(m_doc, fields, param);
      command->SetItem(static_cast<CActItem*>(target));
      return command;
    }
    case kTypeStep: {
      auto command = std::make_unique<CCmdChangeStep>(m_doc, fields);
      command->SetTarget(target);
      return command;
    }
    case kTypeComment: {
      auto command = std::make_unique<CCmdChangeBlockComment>(m_doc);
      command->SetTarget(target);
      return command;
    }
    case kTypeCall: {
      auto command = std::make_unique<CCmdChangeCall>(m_doc, fields, param);
      command->SetTarget(target);
      return command;
    }
    default:
      return nullptr;
  }
}

std::unique_ptr<ITqCommand> CChartViewCore::EditObjectPart(CLObject* object, int part) {
  if (m_doc == nullptr || object == nullptr || m_drawing.info == nullptr) return nullptr;
  if (object->GetType() == kTypeActList) {
    // A new line appended to the table; its qualifier opens.
    if (IsReadOnly() || IsOnline()) return nullptr;
    ICmdDocument* cmdDoc = CmdDocumentOf(m_doc);
    CExtUndoManager* undo = cmdDoc != nullptr ? cmdDoc->GetCmdUndoManager() : nullptr;
    auto* list = static_cast<CActList*>(object);
    const int builds = m_builds;
    const int lines = list->GetCount();
    // Without an undo history the command goes once it has run.
    RunCommandOwned(std::make_unique<CCmdInsertAItem>(m_doc, list),
                    undo != nullptr ? undo->GetCommandList() : nullptr);
    if (list->GetCount() == lines) return nullptr;
    UpdateAfterChange(builds);
    object = list->GetCount() > 0 ? list->GetItem(list->GetCount() - 1) : nullptr;
    part = 0;
    if (object == nullptr) return nullptr;
  }
  if (m_layoutDirty) RecalcLayout();
  CGrObj* figure = GetGrObjOf(object);
  if (figure == nullptr) return nullptr;
  ScrollToObject(figure, 0, true);
  SelectFigure(figure, kSelectEdit);
  figure = GetGrObjOf(object);
  if (figure == nullptr) return nullptr;
  if (m_editDC != nullptr) return figure->BeginDefaultEdit(this, m_editDC, m_drawing.info, part);
  std::unique_ptr<ITqCommand> command;
  m_window.WithMeasureDC([&](CDC& dc) {
    CDCStateGuard keep(dc);
    m_coords.PrepareDC(dc, false);
    CGrPushDC pushed(*m_drawing.info, &dc);
    command = figure->BeginDefaultEdit(this, &dc, m_drawing.info, part);
  });
  return command;
}

bool CChartViewCore::ReplacePartText(CLObject* target, int fields, int param, const std::string& text) {
  if (m_doc == nullptr || IsReadOnly()) return false;
  std::unique_ptr<ITqCommand> made = CreatePartEditCommand(target, fields, param);
  auto* command = dynamic_cast<CTqCommand*>(made.get());
  if (command == nullptr) return false;
  made.release();
  std::unique_ptr<CTqCommand> owned(command);
  command->SetText(text);
  if (command->IsValid() == 0) return false;
  ICmdDocument* cmdDoc = CmdDocumentOf(m_doc);
  CExtUndoManager* undo = cmdDoc != nullptr ? cmdDoc->GetCmdUndoManager() : nullptr;
  // The drop updates the views once it is done: the figures stay until then.
  RunCommandOwned(std::move(owned), undo != nullptr ? undo->GetCommandList() : nullptr);
  return true;
}

bool CChartViewCore::OpenEdit(CGrObj* figure, int mode, CPoint units) {
  if (figure == nullptr) return false;
  return OpenEditWith(
      [&](CDC& dc) { return figure->BeginInPlaceEdit(mode, this, &dc, m_drawing.info, units.x, units.y); },
      mode == 0 && units.x == -1);
}

bool CChartViewCore::OpenEditWith(const std::function<std::unique_ptr<ITqCommand>(CDC&)>& begin,
                                  bool beepOnRefusal) {
  if (!m_editEnabled || m_drawing.info == nullptr || m_doc == nullptr || m_editOpen) return false;
  std::unique_ptr<ITqCommand> command;
  m_window.WithMeasureDC([&](CDC& dc) {
    CDCStateGuard keep(dc);
    m_coords.PrepareDC(dc, false);
    CGrPushDC pushed(*m_drawing.info, &dc);
    m_editDC = &dc;
    try {
      command = begin(dc);
    } catch (const CNotBuiltError& error) {
      // Figures whose editing is not built yet refuse with a beep.
      std::fprintf(stderr, "%s\n", error.what());
      command.reset();
    } catch (...) {
      m_editDC = nullptr;
      throw;
    }
    m_editDC = nullptr;
  });
  auto* change = dynamic_cast<CTqCommand*>(command.get());
  if (change == nullptr) {
    CloseTextEditor();
    if (beepOnRefusal) m_window.Beep(kBeepQuestion);
    return false;
  }
  command.release();
  // The typing is recorded for undo through the edit command around it.
  m_pending = std::make_unique<CCmdChangeEditCtrl>(m_doc, std::unique_ptr<CTqCommand>(change));
  if (!m_editOpen) {
    // A command without an editor has nothing to take.
    m_pending.reset();
    return false;
  }
  if (CGrObj* focus = GetFocusFigure()) ScrollToObject(focus, 0, true);
  return true;
}

bool CChartViewCore::BeginEditByTyping(unsigned typed) {
  if (m_pending != nullptr || m_editOpen) return false;
  CGrObj* focus = GetFocusFigure();
  if (focus == nullptr) return false;
  const CLObject* clicked = m_clickedObject;
  m_clickedObject = nullptr;
  SelectFigure(focus, kSelectPlain);
  focus = GetFocusFigure();
  if (focus == nullptr) return false;
  const CLObject* object = focus->GetModelObject();
  // The text under the click, when the click was on the focus figure and
  // on one of its texts.
  if (object != nullptr && object == clicked &&
      OpenEditWith(
          [&](CDC& dc) {
            return focus->BeginInPlaceEdit(0, this, &dc, m_drawing.info, m_clickedPoint.x, m_clickedPoint.y);
          },
          false)) {
    // What is typed takes the place of the whole text, as at the first text.
    if (m_editOpen) m_window.SetEditorSelection(0, -1);
    return m_editOpen;
  }
  // A node's first text is its number, which takes digits only.
  const bool node = object != nullptr && (object->GetType() == kTypeStep || object->GetType() == kTypeTransition);
  const bool digit = typed >= '0' && typed <= '9';
  return OpenEdit(focus, 0, CPoint(-1, node && typed != 0 && !digit ? 1 : 0)) && m_editOpen;
}

CEditCmdHelper* CChartViewCore::EditHelper() const {
  ICmdDocument* cmdDoc = CmdDocumentOf(m_doc);
  return cmdDoc != nullptr ? cmdDoc->GetCmdEditHelper() : nullptr;
}

CCmdChangeEditCtrl* CChartViewCore::GetRecordedEdit() const {
  CEditCmdHelper* helper = EditHelper();
  if (helper == nullptr || helper->GetEditorView() != &m_editLink) return nullptr;
  return helper->GetOpenCommand();
}

void CChartViewCore::OnEditorTextChanged() {
  if (!m_editOpen) return;
  const std::string text = m_window.GetEditorText();
  if (text == m_editLast) return;
  if (CEditCmdHelper* helper = EditHelper(); helper != nullptr && !IsReadOnly()) {
    if (GetRecordedEdit() != nullptr)
      helper->SetNewText(text);
    else if (!helper->HasCommand() && dynamic_cast<CCmdChangeEditCtrl*>(m_pending.get()) != nullptr)
      helper->OpenForEditor(&m_editLink, m_editOriginal, text, &m_editLink);
  }
  m_editLast = text;
}

void CChartViewCore::TakeBackRecordedEdit() {
  if (GetRecordedEdit() == nullptr) return;
  std::unique_ptr<CTqCommand> change = EditHelper()->TakeBackOpen();
  if (change != nullptr) m_pending = std::make_unique<CCmdChangeEditCtrl>(m_doc, std::move(change));
  // Typing from here on is recorded afresh.
  m_editLast = m_editOriginal;
}

void CChartViewCore::CEditLink::SetWindowText(const std::string& text) {
  // What the editor is given is no typing.
  m_core.m_editLast = text;
  m_core.m_window.SetEditorText(text);
}

void CChartViewCore::UndoRedoTyping(bool redo) {
  if (!m_editOpen || !CanUndoRedoTyping(redo)) {
    m_window.Beep(kBeepRefused);
    return;
  }
  if (redo) {
    m_window.SetEditorText(*m_editUndone);
    m_editUndone.reset();
  } else {
    m_editUndone = m_window.GetEditorText();
    m_window.SetEditorText(m_editOriginal);
  }
  m_window.FocusTextEditor();
}

bool CChartViewCore::CanUndoRedoTyping(bool redo) const {
  if (!m_editOpen) return false;
  const std::string text = m_window.GetEditorText();
  if (redo) return m_editUndone.has_value() && text == m_editOriginal;
  return text != m_editOriginal;
}

bool CChartViewCore::AutoSizes(DWORD style) {
  return (style & kEditMultiLine) != 0 && (style & kEditAutoVScroll) != 0 && (style & kEditWantReturn) == 0;
}

int CChartViewCore::AutoSizeHeight(int characters, int charsPerLine, int lineHeight, int reached) {
  const int perLine = std::max(1, charsPerLine);
  const int lines = std::max(1, (characters + perLine - 1) / perLine);
  return std::max(reached, lines * std::max(1, lineHeight));
}

int CChartViewCore::OperandCharsPerLine() const {
  const LONG chars = m_drawing.info != nullptr ? m_drawing.info->GetOperandChars() : 0;
  return chars > 0 ? static_cast<int>(chars) : kDefaultOperandChars;
}

void CChartViewCore::OnEditorChanged() {
  if (!m_editOpen || !m_autoSize) return;
  const int height = AutoSizeHeight(CharacterCount(m_window.GetEditorText()), OperandCharsPerLine(),
                                    m_autoSizeLine, static_cast<int>(m_autoSizeRect.Height()));
  if (height <= m_autoSizeRect.Height()) return;
  // Upwards: the bottom edge stays.
  m_autoSizeRect.top = m_autoSizeRect.bottom - height;
  m_window.MoveTextEditor(m_autoSizeRect);
}

void CChartViewCore::OnEditorFull() {
  if (!m_editOpen) return;
  m_window.Beep(kBeepQuestion);
  m_window.SetIdleText(IDS_EDIT_TEXT_FULL);
}

void CChartViewCore::CloseTextEditor() {
  if (!m_editOpen) return;
  // A recorded edit not taken back by its end goes with the editor.
  if (GetRecordedEdit() != nullptr) EditHelper()->TakeBackOpen();
  m_editOpen = false;
  m_window.CloseTextEditor();
  if (CGrObj* focus = GetFocusFigure()) RedrawFigures({focus}, true);
}

bool CChartViewCore::EndTextEdit(bool commit, int move) {
  if (!m_editOpen) return true;
  // The document fills its interface meanwhile: the edit waits.
  if (ICmdDocument* cmdDoc = CmdDocumentOf(m_doc); cmdDoc != nullptr && cmdDoc->IsBusyFillingInterface())
    return false;
  // The typing's record leaves the history: the change command below makes
  // the one step of the edit, or none.
  OnEditorTextChanged();
  TakeBackRecordedEdit();
  if (m_pending == nullptr) {
    CloseTextEditor();
    return true;
  }
  const std::string text = m_window.GetEditorText();
  m_pending->SetText(text);
  m_editRefusal = 0;
  const int builds = m_builds;
  // The part being edited, for the figure built again after the change.
  CGrObj* edited = GetFocusFigure();
  const int part = edited != nullptr ? edited->GetActivePart() : -1;
  if (!commit || m_pending->IsValid() == 0) {
    if (commit && text != m_editOriginal && m_editRefusesInvalid) {
      // The user's typing stays: the editor keeps it until it is mended
      // or the edit is cancelled.
      m_editRefusal = IDS_EDIT_TEXT_REFUSED;
      m_window.Beep(kBeepQuestion);
      m_window.SetIdleText(IDS_EDIT_TEXT_REFUSED);
      m_window.FocusTextEditor();
      return false;
    }
    m_pending.reset();
    CloseTextEditor();
  } else {
    ICmdDocument* cmdDoc = CmdDocumentOf(m_doc);
    CExtUndoManager* undo = cmdDoc != nullptr ? cmdDoc->GetCmdUndoManager() : nullptr;
    CCmdList* list = undo != nullptr ? undo->GetCommandList() : nullptr;
    // The list takes the command when it registers itself.
    CTqCommand* raw = m_pending.release();
    std::unique_ptr<CTqCommand> own;
    try {
      raw->Do(list);
    } catch (...) {
      if (!raw->IsHeld()) own.reset(raw);
      throw;
    }
    if (!raw->IsHeld()) own.reset(raw);
    if (raw->HasRun() == 0) {
      if (own != nullptr && !own->ConfirmDiscard()) {
        m_pending = std::move(own);
        m_window.FocusTextEditor();
        return false;
      }
      CloseTextEditor();
      return true;
    }
    CloseTextEditor();
    UpdateAfterChange(builds);
  }
  CGrObj* focus = GetFocusFigure();
  if (focus != nullptr) focus->SetActivePart(part);
  // An action line tells what is wrong with it, else the bar's idle text.
  if (focus != nullptr && focus->GetFigureKind() == kFigActions) focus->ShowStatusText();
  if (move == kEditMoveEnter) move = kEditMoveNext;
  if (move == kEditMoveNext || move == kEditMovePrevious)
    OpenEdit(focus, move == kEditMoveNext ? 1 : 2, CPoint(-1, -1));
  return true;
}

void CChartViewCore::OnEditKey(unsigned key) {
  switch (key) {
    case kEditVkTab:
      EndTextEdit(true, kEditMoveNext);
      return;
    case kEditVkReturn:
      EndTextEdit(true, kEditMoveEnter);
      return;
    case kEditVkEscape:
      EndTextEdit(false, kEditMoveStay);
      return;
    case kEditVkLeft:
    case kEditVkUp:
      EndTextEdit(true, kEditMovePrevious);
      return;
    case kEditVkRight:
    case kEditVkDown:
      EndTextEdit(true, kEditMoveNext);
      return;
    default:
      EndTextEdit(true, kEditMoveStay);
      return;
  }
}
