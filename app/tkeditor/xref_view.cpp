#include "app/tkeditor/xref_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/doc/block_link.h"
#include "app/doc/search_repl_visitor.h"
#include "app/doc/symbols_visitor.h"
#include "app/doc/tq_doc.h"
#include "app/doc/xref_lookup.h"
#include "app/tkeditor/app_commands.h"
#include "app/tkeditor/editor_app.h"
#include "app/tkeditor/hmi_jump.h"
#include "front/tq_error.h"
#include "graphics/figures/gr_condition.h"
#include "model/act_list.h"
#include "model/edit_window.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/search_pos.h"
#include "model/text_search.h"
#include "online/nuvex_helper.h"
#include "platform/base/not_built.h"
#include "platform/ui/app.h"
#include "views/chart/tq_edit.h"
#include "views/chart/tq_view.h"
#include "views/frames/find_replace.h"
#include "views/frames/frame_view.h"
#include "views/frames/main_frame.h"
#include "views/frames/tq_mdi_child_wnd.h"

namespace {

constexpr UINT kCmdGotoXRef = 32854;
constexpr UINT kCmdAssignSymbols = 32956;
constexpr UINT kCmdJumpToHmi = 32957;
constexpr UINT kCmdCalledBlockXRef = 32952;
constexpr UINT kCmdOperandXRef = 32884;
constexpr UINT kCmdLocalXRef = 32962;
constexpr UINT kCmdLocalXRefSelect = 32963;
constexpr UINT kCmdFind = 57636;
// The selection's context menu, whose texts title the host's messages.
constexpr UINT kMenuSelection = 164;
// Operand accesses: read here, written here.
constexpr int kAccessRead = 1, kAccessWritten = 2;
constexpr LONG kMsgNoLocalReference = 7644;
// The views show a changed selection or marks.
constexpr LPARAM kHintSelectionChanged = 1;

// The chart view as the symbol lookup reads it: the operands selected in
// the control of a selected condition figure whose control is active.
class CChartSymbolsView : public ISymbolsView {
 public:
  explicit CChartSymbolsView(CTqView& view) : m_view(view) {}
  bool GetActiveConditionOperands(CKop* kop, std::vector<std::string>& texts) override {
    CGrCondition* figure = m_view.GetFocusConditionFigure();
    if (!figure || figure->GetCondition() != kop || !m_view.Core().Selection().Contains(figure)) return false;
    std::vector<tk::com::ComPtr<condserver::IOperand>> selected;
    figure->GetSelectedOperands(selected);
    for (const auto& operand : selected) {
      tk::com::Bstr text;
      operand->get_Text(&text);
      texts.push_back(text.ToUtf8());
    }
    return !texts.empty();
  }

 private:
  CTqView& m_view;
};

// The syntax string the in-place editor of a figure edits.
CSyntaxOpd* EditedString(CLObject* object, int part) {
  if (auto* item = dynamic_cast<CActItem*>(object)) {
    if (!item->IsCall()) return &item->GetOperand1();
    return part >= 2 ? item->GetParam(part - 2) : nullptr;
  }
  if (dynamic_cast<CFunctionCall*>(object) != nullptr)
    return part >= 1 ? object->GetParam(part - 1) : nullptr;
  return nullptr;
}

// The symbols of the focus object at the open editor, else of the selection.
void CollectSymbols(CTqView& view, CSymbolsVisitor& symbols) {
  CGrObj* focus = view.Core().GetFocusFigure();
  CLObject* object = focus ? focus->GetModelObject() : nullptr;
  const int type = object ? object->GetType() : -1;
  CTqEdit* edit = view.GetEditCtrl();
  const bool editing = edit && edit->GetSafeHwnd() != 0;
  if ((type == kTypeAction || type == kTypeCall || type == kTypeCondition) && editing) {
    CEditWindowOf window(*edit);
    symbols.AnalyseText(object, focus->GetActivePart(), EditedString(object, focus->GetActivePart()), window);
    return;
  }
  std::vector<CLObject*> objects;
  for (CGrObj* figure : view.Core().Selection().GetFigures())
    if (CLObject* model = figure->GetModelObject()) objects.push_back(model);
  symbols.VisitSelection(objects);
}

bool OnSymbolsCommand(CTqView& view, CTqDoc& doc, CCmdTarget::Query query, CCmdUI* ui) {
  CChartSymbolsView source(view);
  if (query == CCmdTarget::Query::execute) {
    CSymbolsVisitor symbols(&doc, false, &source);
    CollectSymbols(view, symbols);
    if (!symbols.HasSymbols()) return true;
    try {
      doc.ShowHostOperandDialog(symbols.GetResultList(), symbols.GetResultFlag());
    } catch (const CNotBuiltError& e) {
      std::fprintf(stderr, "tkeditor: %s\n", e.what());
    }
    doc.UpdateAllViewsAndObservers(nullptr, kHintSelectionChanged, nullptr);
  } else if (query == CCmdTarget::Query::update && ui != nullptr) {
    CSymbolsVisitor symbols(&doc, true, &source);
    CollectSymbols(view, symbols);
    ui->Enable(symbols.HasSymbols() ? TRUE : FALSE);
  }
  return true;
}

// A chart view of the document as the lookup reads it.
class CChartXRefView : public IXRefInfoView {
 public:
  CChartXRefView(CTqView& view, CTqDoc& doc) : m_view(view), m_doc(doc) {
    if (CTqEdit* edit = view.GetEditCtrl(); edit && edit->GetSafeHwnd() != 0)
      m_edit = std::make_unique<CEditWindowOf>(*edit);
  }
  CTqDoc* GetTqDoc() override { return &m_doc; }
  bool IsEditing() override { return m_edit != nullptr || m_view.GetFocusConditionFigure() != nullptr; }
  IEditWindow* GetEditWindow() override { return m_edit.get(); }
  bool ShowsSymbols() override {
    CGrDrawInfo* info = m_view.Core().GetDrawInfo();
    return info && info->GetShowSymbols();
  }
  CLObject* GetFocusObject() override {
    CGrObj* focus = m_view.Core().GetFocusFigure();
    return focus ? focus->GetModelObject() : nullptr;
  }
  int GetSelectionCount() override { return static_cast<int>(m_view.Core().Selection().GetCount()); }
  CLObject* GetFirstSelectedObject() override {
    CGrObj* first = m_view.Core().Selection().GetFirstInSet();
    return first ? first->GetModelObject() : nullptr;
  }
  int GetFirstSelectedEditPart() override {
    CGrObj* first = m_view.Core().Selection().GetFirstInSet();
    return first ? first->GetActivePart() : 0;
  }
  bool GetSelectedConditionOperands(CKop* kop, bool& focused,
                                    std::vector<CXRefConditionOperand>& operands) override {
    auto* figure = dynamic_cast<CGrCondition*>(m_view.Core().Selection().GetFirstInSet());
    if (!figure || figure->GetCondition() != kop) return false;
    focused = m_view.GetFocusConditionFigure() == figure;
    std::vector<tk::com::ComPtr<condserver::IOperand>> selected;
    figure->GetSelectedOperands(selected);
    for (const auto& operand : selected) {
      CXRefConditionOperand out;
      tk::com::Bstr text, symbolic, absolute;
      operand->get_Text(&text);
      operand->get_Symbolic(&symbolic);
      operand->get_Absolute(&absolute);
      out.text = text.ToUtf8();
      out.symbolic = symbolic.ToUtf8();
      out.absolute = absolute.ToUtf8();
      tk::com::ComPtr<condserver::IConditionElement> element;
      operand->get_Element(&element);
      if (element) {
        LONG type = 0, id = 0;
        element->get_Type(&type);
        element->get_ID(&id);
        out.ownerType = type;
        out.access = type == condserver::condTargetElement ? 2 : 1;
        if (operands.empty()) m_element = id;
      }
      operands.push_back(out);
    }
    return true;
  }
  std::string DescribePosition(CLObject* object) override {
    std::vector<CXRefConditionOperand> operands;
    bool focused = false;
    long element = 0;
    if (auto* kop = dynamic_cast<CKop*>(object);
        kop && GetSelectedConditionOperands(kop, focused, operands) && operands.size() == 1)
      element = m_element;
    return XRefLocationText(object, element);
  }

 private:
  CTqView& m_view;
  CTqDoc& m_doc;
  std::unique_ptr<CEditWindowOf> m_edit;
  long m_element = 0;
};

}  // namespace

namespace {

// The document as the jump to the operator screens reads it.
class CNuvexDocument : public INuvexDocument {
 public:
  explicit CNuvexDocument(CTqDoc& doc) : m_doc(doc) {}
  CCompiler* GetNuvexCompiler() override { return m_doc.GetCompiler(); }
  HAUTOBJ GetOnlineResource() override { return m_doc.GetLink() ? m_doc.GetLink()->GetCpuModule() : nullptr; }
  HAUTOBJ GetProgramContainer() override {
    return m_doc.GetLink() ? m_doc.GetLink()->GetOfflineContainer() : nullptr;
  }

 private:
  CTqDoc& m_doc;
};

// The operand of the focus object that the jump goes to; empty when there
// is none to jump to: the block opened by the host, the operator-screen
// installation found, one selected figure with an operand (of an action
// line with one operand, or at the caret of the open editor).
std::string HmiJumpOperand(IXRefInfoView& lookup, CTqDoc& doc) {
  if (!doc.GetLink() || !doc.GetLink()->GetOpenMode() || GetNuvexHelper().GetPath().empty()) return {};
  CLObject* focus = lookup.GetFocusObject();
  if (!focus || lookup.GetSelectionCount() != 1 || !doc.GetCompiler()) return {};
  CXRefInfoVisitor visitor(lookup);
  focus->Accept(&visitor);
  // The operand's address is the front's to find (the jump fails without).
  return visitor.GetOperandText();
}

bool OnHmiJumpCommand(CTqView& view, CTqDoc& doc, CCmdTarget::Query query, CCmdUI* ui) {
  CChartXRefView lookup(view, doc);
  const std::string operand = HmiJumpOperand(lookup, doc);
  if (query == CCmdTarget::Query::update) {
    if (ui != nullptr) ui->Enable(operand.empty() ? FALSE : TRUE);
    return true;
  }
  if (query != CCmdTarget::Query::execute || operand.empty()) return true;
  CNuvexHelper& helper = GetNuvexHelper();
  if (CTqEditorApp* app = TqEditorApp()) {
    const CEditorSettings& settings = app->Settings().m_editor;
    helper.SetTrace(settings.m_traceJumpToNuvex != 0, settings.m_traceJumpToNuvexPath);
  }
  CNuvexDocument target(doc);
  // The operator screens took over: the editor's window closes.
  if (helper.JumpToHmi(target, operand))
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_CLOSE);
  return true;
}

}  // namespace

namespace {

// The cross references of the block that the one selected call calls.
bool OnCalledBlockXRefCommand(CTqView& view, CTqDoc& doc, CCmdTarget::Query query, CCmdUI* ui) {
  const std::vector<CGrObj*>& figures = view.Core().Selection().GetFigures();
  CLObject* object = figures.size() == 1 && figures.front() ? figures.front()->GetModelObject() : nullptr;
  std::string name;
  if (object != nullptr && (object->GetType() == kTypeAction || object->GetType() == kTypeCall)) {
    CChartXRefView lookup(view, doc);
    CCallBlockVisitor called(lookup, false, 0);
    object->Accept(&called);
    if (called.IsFound()) name = called.GetBlockName();
  }
  if (query == CCmdTarget::Query::update) {
    if (ui == nullptr) return true;
    ui->Enable(name.empty() ? FALSE : TRUE);
    // The item names the block in upper case where its own text holds the
    // place for it; without a block the place goes.
    std::string text = ui->GetItemText();
    if (const std::size_t at = text.find("%s"); at != std::string::npos) {
      std::string upper = name;
      std::transform(upper.begin(), upper.end(), upper.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      text.replace(at, 2, upper);
      if (upper.empty() && at > 0 && at == text.size() && text[at - 1] == ' ') text.erase(at - 1);
      ui->SetText(text);
    }
    return true;
  }
  if (query != CCmdTarget::Query::execute || name.empty()) return true;
  try {
    doc.ShowCrossReferences({}, object, name, false, true);
  } catch (const CNotBuiltError& e) {
    std::fprintf(stderr, "tkeditor: %s\n", e.what());
  }
  return true;
}

// The cross references of the operand the user points at (at the caret of
// the open editor, selected in a condition's control): its writers for an
// operand read here, its readers for one written here.
bool OnOperandXRefCommand(CTqView& view, CTqDoc& doc, CCmdTarget::Query query, CCmdUI* ui) {
  CChartXRefView lookup(view, doc);
  CLObject* focus = lookup.GetFocusObject();
  std::string operand;
  char filter = 0;
  if (focus != nullptr && lookup.GetSelectionCount() == 1) {
    CXRefInfoVisitor visitor(lookup);
    focus->Accept(&visitor);
    // From the context menu only an operand written here.
    if (visitor.IsFound() &&
        (!view.Core().IsContextMenuOpen() || visitor.GetRecord().access == kAccessWritten)) {
      operand = visitor.GetOperandText();
      filter = visitor.GetRecord().access == kAccessRead ? 'w' : 'r';
    }
  }
  if (query == CCmdTarget::Query::update) {
    if (ui != nullptr) ui->Enable(operand.empty() ? FALSE : TRUE);
    return true;
  }
  if (query != CCmdTarget::Query::execute || operand.empty()) return true;
  try {
    doc.ShowCrossReferences(std::string(1, filter), focus, operand, false, true);
  } catch (const CNotBuiltError& e) {
    std::fprintf(stderr, "tkeditor: %s\n", e.what());
  }
  return true;
}

}  // namespace

namespace {

// The reference text of the focus object (the operand at the caret of the
// open editor, the one operand of an action, the operand selected in a
// condition's control); with `select` it is selected in the editor, so
// that a search goes on behind it.
std::string LocalReferenceText(CChartXRefView& lookup, bool select) {
  CLObject* focus = lookup.GetFocusObject();
  if (focus == nullptr) return {};
  CLocalXRefVisitor visitor(lookup, select);
  focus->Accept(&visitor);
  return visitor.GetPickedText();
}

// The next place of the block that uses the text, searched from the
// active object over all kinds of objects, the active object's own place
// last; null when there is none.
CLObject* FindLocalReference(CTqView& view, CTqDoc& doc, const std::string& text) {
  CTextSearch search(&doc);
  search.SetScope(kScopeAll);
  search.SetDirection(1);
  search.SetMatchCase(FALSE);
  search.SetWholeWord(TRUE);
  search.SetPattern(text);
  search.Attach(&view);
  search.BuildObjectList();
  CLObject* object = search.Start();
  for (int round = 0; round < 3; ++round) {
    const int code = search.FindNext(object);
    if (code == kSearchFound) return object;
    if (code != kSearchWrappedDown) break;
  }
  return nullptr;
}

// 32962 goes to the next use of the focus object's reference text with the
// text selected in the editor opened there; 32963 shows and selects the
// object that uses it, the text being the view's text selection for the
// next search.
bool OnLocalXRefCommand(CTqView& view, CTqDoc& doc, UINT id, CCmdTarget::Query query, CCmdUI* ui) {
  CChartXRefView lookup(view, doc);
  if (query == CCmdTarget::Query::update) {
    if (ui != nullptr) ui->Enable(LocalReferenceText(lookup, false).empty() ? FALSE : TRUE);
    return true;
  }
  if (query != CCmdTarget::Query::execute) return true;
  SetHostErrorTitleFromMenu(kMenuSelection, id);
  const std::string text = LocalReferenceText(lookup, true);
  if (text.empty()) return true;
  CLObject* found = FindLocalReference(view, doc, text);
  if (found == nullptr) {
    CTqError(kMsgNoLocalReference, 0, 3);
    return true;
  }
  CSearchPos pos;
  found->GetSearchPos(pos);
  pos.length = static_cast<int>(text.size());
  auto* window = dynamic_cast<CTqMDIChildWnd*>(view.GetParentFrame());
  CFrameView* shown = window != nullptr ? window->GoToPosition(pos.kind) : nullptr;
  CTqView* chart = shown != nullptr ? shown->GetChartView() : &view;
  if (chart == nullptr || !chart->Core().GoToObject(pos.object ? pos.object : found)) return true;
  if (id == kCmdLocalXRef) chart->Core().ActivateObject(found, pos.field, pos.character, pos.length);
  chart->SetSearchMatch(found, pos);
  return true;
}

// Find from the selection's context menu: the search text of the selected
// object opens the find dialog.
bool OnFindFromContextMenu(CTqView& view, CTqDoc& doc, CCmdTarget::Query query, CCmdUI* ui) {
  if (!view.Core().IsContextMenuOpen()) return false;
  CChartXRefView lookup(view, doc);
  std::string text;
  if (CLObject* object = lookup.GetSelectionCount() == 1 ? lookup.GetFirstSelectedObject() : nullptr) {
    CSearchReplVisitor visitor(lookup, false);
    object->Accept(&visitor);
    text = visitor.GetPickedText();
  }
  if (query == CCmdTarget::Query::update) {
    if (ui != nullptr) ui->Enable(!doc.IsStatusDisplayOn() && !text.empty() ? TRUE : FALSE);
    return true;
  }
  if (query != CCmdTarget::Query::execute || doc.IsStatusDisplayOn() || text.empty()) return true;
  auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (main == nullptr) return true;
  main->OnFindReplace();
  if (CFindReplace* find = main->GetFindDialog()) find->SetFindText(text);
  return true;
}

}  // namespace

bool OnChartXRefCommand(CTqView& view, CTqDoc& doc, UINT id, CCmdTarget::Query query, CCmdUI* ui) {
  if (id == kCmdLocalXRef || id == kCmdLocalXRefSelect) return OnLocalXRefCommand(view, doc, id, query, ui);
  if (id == kCmdFind) return OnFindFromContextMenu(view, doc, query, ui);
  if (id == kCmdAssignSymbols) return OnSymbolsCommand(view, doc, query, ui);
  if (id == kCmdCalledBlockXRef) return OnCalledBlockXRefCommand(view, doc, query, ui);
  if (id == kCmdOperandXRef) return OnOperandXRefCommand(view, doc, query, ui);
  if (id == kCmdJumpToHmi) return OnHmiJumpCommand(view, doc, query, ui);
  if (id != kCmdGotoXRef) return false;
  CChartXRefView lookup(view, doc);
  if (query == CCmdTarget::Query::execute) {
    JumpToReference(lookup, false);
  } else if (query == CCmdTarget::Query::update && ui != nullptr) {
    ui->Enable(CanJumpToReference(lookup) ? TRUE : FALSE);
  }
  return true;
}

bool OpenCalledBlock(CTqView& view, CTqDoc& doc, CLObject* object, int writeSymbols) {
  if (object == nullptr) return false;
  CChartXRefView lookup(view, doc);
  CCallBlockVisitor called(lookup, false, writeSymbols);
  object->Accept(&called);
  if (!called.IsFound()) return false;
  try {
    doc.ShowCrossReferences({}, object, called.GetBlockName(), false, false);
  } catch (const CNotBuiltError& e) {
    std::fprintf(stderr, "tkeditor: %s\n", e.what());
  }
  return true;
}

void JumpToReferenceOfFocus(CTqView& view, CTqDoc& doc) {
  CChartXRefView lookup(view, doc);
  if (CanJumpToReference(lookup)) JumpToReference(lookup, true);
}
