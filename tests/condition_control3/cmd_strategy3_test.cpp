// The version-3 control's commands, clipboard and drops as a container
// reaches them: controls of the registered module hosted windowless in a
// view whose sites offer a clipboard, given scripted drags.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "condition/common/cmd_strategy.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/control_host.h"
#include "platform/ui/scroll_view.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"

namespace cmd_strategy3_test {

using control3_support::ComPtr;
using control3_support::FirstOfType;
using control3_support::LadCondition;
using tk::com::Bstr;
using tk::com::Variant;
using namespace pelctl;

// The container's clipboard: it holds the data object put on it.
class Clipboard final : public tk::com::ComObject<pel::IControlClipboard> {
 public:
  ComPtr<IDataObject> data;
  HRESULT GetData(IDataObject** out) override {
    if (!data) return E_FAIL;
    return data.CopyTo(out);
  }
  HRESULT SetData(IDataObject* in) override {
    data = ComPtr<IDataObject>(in);
    return S_OK;
  }
};

// A drag's data as the window layer offers it: bytes by format.
class DragData final : public tk::com::ComObject<IDropData> {
 public:
  explicit DragData(std::string text, UINT format = CF_TEXT) { formats[format] = text; }
  std::map<UINT, std::string> formats;
  HRESULT QueryGetData(UINT format) override { return formats.count(format) ? S_OK : S_FALSE; }
  HRESULT GetData(UINT format, BYTE* buffer, ULONG size, ULONG* length) override {
    const auto it = formats.find(format);
    if (it == formats.end()) return DV_E_FORMATETC;
    const std::string bytes = it->second + '\0';
    *length = static_cast<ULONG>(bytes.size());
    if (buffer != nullptr) std::copy_n(bytes.data(), std::min<std::size_t>(size, bytes.size()), buffer);
    return size >= bytes.size() ? S_OK : S_FALSE;
  }
};

// The container's drag source: it hands the drag to `onDrag`, which
// answers the effect used.
class DragSource final : public tk::com::ComObject<pel::IControlDragSource> {
 public:
  std::vector<DWORD> allowed;
  std::function<DWORD(IDataObject*)> onDrag;
  HRESULT DoDragDrop(IDataObject* data, DWORD effects, DWORD* used) override {
    allowed.push_back(effects);
    *used = onDrag ? onDrag(data) : 0;
    return S_OK;
  }
};

class ClipboardView : public CScrollView {
 public:
  class Controls : public CControlContainer {
   public:
    using CControlContainer::CControlContainer;
    HRESULT QuerySiteService(UINT, REFIID riid, void** ppv) override {
      if (riid == pel::IControlDragSource::iid && drags) return drags->QueryInterface(riid, ppv);
      if (riid != pel::IControlClipboard::iid || !clipboard) return E_NOINTERFACE;
      return clipboard->QueryInterface(riid, ppv);
    }
    ComPtr<Clipboard> clipboard;
    ComPtr<DragSource> drags;
  };
  ClipboardView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  Controls controls;
};

std::string Text(ICondition3* condition) {
  BSTR text = nullptr;
  EXPECT_EQ(condition->GetBoolString(static_cast<StringOptionsConstants>(0), &text), S_OK);
  std::string utf8 = tk::com::BstrToUtf8(text);
  SysFreeString(text);
  return utf8;
}

std::string LastError() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string utf8 = tk::com::BstrToUtf8(text);
  SysFreeString(text);
  return utf8;
}

class CmdStrategy3 : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    view.controls.clipboard = tk::com::MakeComObject<Clipboard>();
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    const char* texts[] = {"A1 := E1 AND E2", "A2 := E3 OR E4"};
    for (UINT id : {1u, 2u}) {
      ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, Rect(id), id), S_OK);
      controls[id - 1] = view.controls.GetControlInterface<IZemOcx3>(id);
      ASSERT_TRUE(controls[id - 1]);
      conditions[id - 1] = LadCondition(texts[id - 1]);
      ASSERT_EQ(controls[id - 1]->putref_Condition(conditions[id - 1].Get()), S_OK);
    }
  }
  void TearDown() override {
    for (auto& c : controls) c.Reset();
    for (auto& c : conditions) c.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    WithFrame::TearDown();
  }
  static CRect Rect(UINT id) {
    const int top = 10 + static_cast<int>(id - 1) * 170;
    return CRect(10, top, 470, top + 160);
  }
  // Selects the first element of `type` (2: a contact) the control shows.
  ComPtr<IUnknown> SelectFirst(int which, LONG type) {
    ComPtr<IUnknown> element = FirstOfType(conditions[which].Get(), type);
    EXPECT_TRUE(element);
    if (element) {
      EXPECT_EQ(controls[which]->SelectElement(Variant(element.Get())), S_OK);
    }
    return element;
  }
  // A point of the view where control `which` shows `element`.
  CPoint PointOf(int which, IUnknown* element) {
    const CRect rect = Rect(static_cast<UINT>(which + 1));
    std::vector<CPoint> hits;
    for (int y = rect.top; y < rect.bottom; y += 2)
      for (int x = rect.left; x < rect.right; x += 2) {
        ComPtr<IUnknown> at, mine, theirs;
        if (controls[which]->get_ElementAt(x, y, &at) != S_OK || !at) continue;
        at->QueryInterface(IUnknown::iid, mine.PutVoid());
        element->QueryInterface(IUnknown::iid, theirs.PutVoid());
        if (mine.Get() == theirs.Get()) hits.emplace_back(x, y);
      }
    EXPECT_FALSE(hits.empty());
    return hits.empty() ? CPoint(-1, -1) : hits[hits.size() / 2];
  }
  ComPtr<IUnknown> Selected(int which) {
    Variant v;
    EXPECT_EQ(controls[which]->get_SelectedElements(&v), S_OK);
    if (v.vt != (VT_ARRAY | VT_UNKNOWN)) return {};
    LONG index = 0;
    IUnknown* first = nullptr;
    if (FAILED(SafeArrayGetElement(v.parray, &index, &first))) return {};
    ComPtr<IUnknown> held;
    held.Attach(first);
    return held;
  }
  LONG UndoSteps(int which) {
    ComPtr<IZemUndoManager> undo;
    EXPECT_EQ(conditions[which]->get_UndoManager(&undo), S_OK);
    LONG n = 0;
    for (BSTR text = nullptr; undo && undo->get_Description(n, &text) == S_OK; ++n) SysFreeString(text);
    return n;
  }

  ClipboardView view;
  ComPtr<IZemOcx3> controls[2];
  ComPtr<ICondition3> conditions[2];
};

TEST_F(CmdStrategy3, ACopyInOneControlPastesInAnotherAsOneUndoStep) {
  const std::string source = Text(conditions[0].Get());
  SelectFirst(0, zemKOPContactElement);
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(controls[0]->CanDoCommand(pel::kCmdCopyElements, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(controls[0]->DoCommand(pel::kCmdCopyElements), S_OK);
  ASSERT_TRUE(view.controls.clipboard->data);

  const std::string before = Text(conditions[1].Get());
  SelectFirst(1, zemKOPContactElement);
  const LONG steps = UndoSteps(1);
  ASSERT_EQ(controls[1]->CanDoCommand(pel::kCmdPasteElements, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(controls[1]->DoCommand(pel::kCmdPasteElements), S_OK);
  const std::string after = Text(conditions[1].Get());
  EXPECT_NE(after.find("E1"), std::string::npos) << after;
  EXPECT_EQ(UndoSteps(1), steps + 1);

  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(conditions[1]->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(steps), S_OK);
  EXPECT_EQ(Text(conditions[1].Get()), before);
  EXPECT_EQ(Text(conditions[0].Get()), source);  // the source stays
}

TEST_F(CmdStrategy3, ALockedControlRefusesCommandsAndDropsButStillCopies) {
  SelectFirst(0, zemKOPContactElement);
  ASSERT_EQ(controls[0]->DoCommand(pel::kCmdCopyElements), S_OK);
  SelectFirst(1, zemKOPContactElement);
  ASSERT_EQ(controls[1]->put_Locked(VARIANT_TRUE), S_OK);
  const std::string before = Text(conditions[1].Get());
  VARIANT_BOOL can = VARIANT_TRUE;
  const LONG refused[] = {pel::kCmdPasteElements, pel::kCmdCutElements, pel::kCmdRemoveElements, 1};
  for (LONG id : refused) {
    SCOPED_TRACE(id);
    EXPECT_EQ(controls[1]->CanDoCommand(id, &can), S_FALSE);
    EXPECT_EQ(can, VARIANT_FALSE);
    EXPECT_EQ(controls[1]->DoCommand(id), S_FALSE);
  }
  EXPECT_EQ(controls[1]->CanDoCommand(pel::kCmdCopyElements, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);

  // A drag over the locked control finds no target and its drop changes nothing.
  ComPtr<IDropTarget> target;
  ASSERT_EQ(controls[1].As(&target), S_OK);
  const auto drag = tk::com::MakeComObject<DragData>("M1.0");
  const CRect rect = Rect(2);
  DWORD effect = pel::kDropCopy | pel::kDropMove;
  ASSERT_EQ(target->DragEnter(drag.Get(), 0, rect.CenterPoint(), &effect), S_OK);
  for (int y = rect.top; y < rect.bottom; y += 4)
    for (int x = rect.left; x < rect.right; x += 4) {
      effect = pel::kDropCopy | pel::kDropMove;
      ASSERT_EQ(target->DragOver(0, POINT{x, y}, &effect), S_OK);
      ASSERT_EQ(effect, pel::kDropNone);
    }
  effect = pel::kDropCopy;
  EXPECT_EQ(target->Drop(drag.Get(), 0, rect.CenterPoint(), &effect), S_FALSE);
  EXPECT_EQ(effect, pel::kDropNone);
  EXPECT_EQ(Text(conditions[1].Get()), before);
}

// Text dragged over an operand is offered there (the operand is drawn as
// the target) and dropped on it; hovering alone changes nothing, and a
// drop of other data than the drag's is refused.
TEST_F(CmdStrategy3, ADragHighlightsItsTargetAndOnlyTheDropChangesTheCondition) {
  ASSERT_EQ(conditions[0]->SetBoolString(Bstr("A1 := E1 AND (E2 OR E3)")), S_OK);
  // The drag carries what a copy of the other control's contact gives.
  SelectFirst(1, zemKOPContactElement);
  ASSERT_EQ(controls[1]->DoCommand(pel::kCmdCopyElements), S_OK);
  std::string xml;
  ASSERT_EQ(pel::DataObjectReader(view.controls.clipboard->data.Get())(pel::ConditionXmlFormat(), xml), S_OK);
  const auto drag = tk::com::MakeComObject<DragData>(xml.c_str(), pel::ConditionXmlFormat());
  // A selected branch close stays while a drag hovers.
  SelectFirst(0, 7);
  const std::string before = Text(conditions[0].Get());
  ComPtr<IDropTarget> target;
  ASSERT_EQ(controls[0].As(&target), S_OK);
  const CRect rect = Rect(1);
  DWORD effect = pel::kDropCopy;
  ASSERT_EQ(target->DragEnter(drag.Get(), 0, rect.TopLeft(), &effect), S_OK);
  POINT found{-1, -1};
  for (int y = rect.top; y < rect.bottom && found.x < 0; y += 2)
    for (int x = rect.left; x < rect.right && found.x < 0; x += 2) {
      effect = pel::kDropCopy;
      ASSERT_EQ(target->DragOver(0, POINT{x, y}, &effect), S_OK);
      if (effect != pel::kDropNone) found = POINT{x, y};
    }
  ASSERT_GE(found.x, 0) << "no operand takes the text";
  EXPECT_EQ(effect, pel::kDropCopy);
  EXPECT_EQ(Text(conditions[0].Get()), before);

  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  {
    CPngDC png(folder + "/drop_highlight.png", rect.right + 10, rect.bottom + 10);
    ASSERT_EQ(view.controls.DrawControlTo(1, &png, rect), S_OK);
    ASSERT_TRUE(png.Close());
  }

  // Other data at the drop than the drag's: refused, nothing changes.
  const auto other = tk::com::MakeComObject<DragData>("M9.9", pel::ConditionXmlFormat());
  effect = pel::kDropCopy;
  EXPECT_EQ(target->Drop(other.Get(), 0, found, &effect), E_UNEXPECTED);
  EXPECT_EQ(LastError(), "Data object changed!");
  EXPECT_EQ(Text(conditions[0].Get()), before);
  effect = pel::kDropCopy;
  EXPECT_EQ(target->DragOver(0, found, &effect), E_UNEXPECTED);  // the drag is over
  EXPECT_EQ(LastError(), "Data object lost!");

  effect = pel::kDropCopy;
  ASSERT_EQ(target->DragEnter(drag.Get(), 0, found, &effect), S_OK);
  EXPECT_EQ(effect, pel::kDropCopy);
  effect = pel::kDropCopy;
  ASSERT_EQ(target->Drop(drag.Get(), 0, found, &effect), S_OK);
  EXPECT_EQ(effect, pel::kDropCopy);
  EXPECT_NE(Text(conditions[0].Get()).find("E3"), std::string::npos) << Text(conditions[0].Get());
}

// Pulling a selected contact out of one control drags it through the
// container's drag source; dropped on the other control's contact it goes
// into that condition, and the condition finishes the drag: a move takes
// the contact out of its own condition, a copy leaves it, and a locked
// control gives its contact away as a copy whatever the drop did.
TEST_F(CmdStrategy3, PullingASelectedContactDragsItOntoTheOtherControl) {
  view.controls.drags = tk::com::MakeComObject<DragSource>();
  struct Case {
    const char* name;
    DWORD keys;  // held at the drop: Control copies, Shift moves
    bool lockSource;
    bool sourceKeepsE1;
  };
  const Case cases[] = {{"copy", MK_CONTROL, false, true},
                        {"move", MK_SHIFT, false, false},
                        {"move out of a locked control", MK_SHIFT, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(conditions[0]->SetBoolString(Bstr("A1 := E1 AND E2")), S_OK);
    ASSERT_EQ(conditions[1]->SetBoolString(Bstr("A2 := E3 OR E4")), S_OK);
    ASSERT_EQ(controls[0]->put_Locked(c.lockSource ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    ASSERT_EQ(controls[0]->put_EnableMultiselection(VARIANT_TRUE), S_OK);
    for (UINT id : {1u, 2u}) {
      CRecordingDC dc;
      ASSERT_EQ(view.controls.DrawControlTo(id, &dc, Rect(id)), S_OK);
    }
    const ComPtr<IUnknown> contact = SelectFirst(0, zemKOPContactElement);
    const ComPtr<IUnknown> target = FirstOfType(conditions[1].Get(), zemKOPContactElement);
    const CPoint from = PointOf(0, contact.Get()), to = PointOf(1, target.Get());
    const LONG targetSteps = UndoSteps(1);
    view.controls.drags->allowed.clear();
    DWORD dropped = pel::kDropNone;
    HRESULT dropResult = E_FAIL;
    // The container's drag loop: the data go to the other control's drop target.
    view.controls.drags->onDrag = [&](IDataObject* data) -> DWORD {
      std::string xml;
      EXPECT_EQ(pel::DataObjectReader(data)(pel::ConditionXmlFormat(), xml), S_OK);
      const auto drag = tk::com::MakeComObject<DragData>(xml.c_str(), pel::ConditionXmlFormat());
      ComPtr<IDropTarget> other;
      EXPECT_EQ(controls[1].As(&other), S_OK);
      DWORD effect = pel::kDropCopy | pel::kDropMove;
      EXPECT_EQ(other->DragEnter(drag.Get(), c.keys, to, &effect), S_OK);
      effect = pel::kDropCopy | pel::kDropMove;
      dropResult = other->Drop(drag.Get(), c.keys, to, &effect);
      dropped = effect;
      return effect;
    };
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x, from.y + 30));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x, from.y + 30));

    ASSERT_EQ(view.controls.drags->allowed.size(), 1u) << "no drag ran";
    EXPECT_EQ(view.controls.drags->allowed.front() & (pel::kDropCopy | pel::kDropMove),
              pel::kDropCopy | pel::kDropMove);
    EXPECT_EQ(dropResult, S_OK);
    EXPECT_EQ(dropped, c.keys == MK_CONTROL ? pel::kDropCopy : pel::kDropMove);
    // The other condition took E1, as one step of its undo.
    const std::string other = Text(conditions[1].Get());
    EXPECT_NE(other.find("E1"), std::string::npos) << other;
    EXPECT_EQ(UndoSteps(1), targetSteps + 1);
    const std::string source = Text(conditions[0].Get());
    EXPECT_EQ(source.find("E1") != std::string::npos, c.sourceKeepsE1) << source;
    EXPECT_NE(source.find("E2"), std::string::npos) << source;
  }
  ASSERT_EQ(controls[0]->put_Locked(VARIANT_FALSE), S_OK);
}

// A command that does nothing leaves the selection; one that makes an
// element selects it.
TEST_F(CmdStrategy3, OnlyAnElementTheCommandGaveBackIsSelected) {
  const ComPtr<IUnknown> contact = SelectFirst(0, zemKOPContactElement);
  const HRESULT refused = controls[0]->DoCommand(pel::kCmdInsertKopClose);
  EXPECT_TRUE(refused == S_FALSE || FAILED(refused));
  EXPECT_EQ(Selected(0).Get(), contact.Get());

  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(controls[0]->CanDoCommand(1, &can), S_OK);  // insert a contact
  ASSERT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(controls[0]->DoCommand(1), S_OK);
  const ComPtr<IUnknown> now = Selected(0);
  ASSERT_TRUE(now);
  EXPECT_NE(now.Get(), contact.Get());

  // Selection commands are not offered at a point.
  can = VARIANT_TRUE;
  EXPECT_EQ(controls[0]->CanDoCommandAt(pel::kCmdRemoveElements, 50, 50, &can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(controls[0]->DoCommandAt(pel::kCmdPasteElements, 50, 50), E_INVALIDARG);
}

}  // namespace cmd_strategy3_test
