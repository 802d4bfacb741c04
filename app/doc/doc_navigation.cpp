// Going to objects of the block (the host's locations and object numbers),
// the host's way into the status display, and the numbering of the
// document's block windows.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/tq_doc.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "model/act_list.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/print_description.h"

namespace {

constexpr int kViewOverview = 1;
constexpr int kViewSingleChain = 2;
constexpr int kViewStepDetail = 4;
constexpr int kViewPermanent = 5;

// The view kind that shows an object, and what the view is opened for
// (kind 0: the first chain view as it is).
struct CShowChoice {
  int kind = 0;
  CLObject* openFor = nullptr;
};

// The order of the tests decides. A given step wins over the object's own type, so an interlock
// reached through its step opens that step's detail view. Without a step, a supervision or
// interlock condition still opens step detail, for the node that owns it; a condition with another
// role, such as a transition's, opens the single chain view.
CShowChoice ChooseView(CLObject* object, CLObject* step, int firstKind) {
  if (step) return {kViewStepDetail, step};
  if (dynamic_cast<CFunctionCall*>(object) || dynamic_cast<CPermanentKop*>(object))
    return {kViewPermanent, object};
  if (auto* kop = dynamic_cast<CKop*>(object)) {
    const int role = kop->GetRole();
    if (role == kKopSupervision || role == kKopInterlock) return {kViewStepDetail, kop->GetOwnerNode()};
    return {kViewSingleChain, object};
  }
  // For other objects a first view that already shows a single chain is left as it is (kind 0,
  // nothing to open for); a first view of another kind has to open the single chain view for the
  // object.
  if (firstKind == kViewSingleChain) return {};
  return {kViewSingleChain, object};
}

}  // namespace

// Works through the first chain view in the document's list, whether or not it is the active one,
// and hands it the choice of ChooseView. Null comes back when the document has no chain view or no
// object was given.
ITqDocView* CTqDoc::ShowObject(CLObject* object, CLObject* step) {
  ITqDocView* first = nullptr;
  for (ITqDocView* view : GetViews())
    if (view->IsChainView()) {
      first = view;
      break;
    }
  if (!first || !object) return nullptr;
  const CShowChoice choice = ChooseView(object, step, first->GetViewKind());
  return first->ShowObjectAs(choice.kind, choice.openFor, object);
}

// Unlike ShowObject this needs an active chain view: the first one found shows the target. With
// prepare set the jump is made even when no such view exists.
void CTqDoc::ShowModelObject(const CSelectionState& target, bool prepare) {
  if (prepare) JumpToModelObject(target);
  for (ITqDocView* view : GetViews())
    if (view->IsChainView() && view->IsActiveView()) {
      view->ShowObjects(target);
      return;
    }
}

void CTqDoc::GotoLocation(const std::string& text) {
  // Five numbers are required, though the last two are only counted. The area selects the meaning:
  // 10 to 19 belong to a step, 20 to 29 to a transition, 30 and above to the permanent operations.
  // "12 5 0 0 0" shows the supervision of step 5, "10 5 2 0 0" its second action. Areas below 10
  // are ignored without a message.
  unsigned area = 0, number = 0, element = 0, further = 0, last = 0;
  if (std::sscanf(text.c_str(), "%u %u %u %u %u", &area, &number, &element, &further, &last) < 5) {
    CTqError(kMsgBadEditOption, 0, 3);
    return;
  }
  if (area < 10 || !m_block) return;
  CLObject* object = nullptr;
  CLObject* step = nullptr;
  if (area < 20) {
    auto* found = dynamic_cast<CStep*>(m_block->FindNode(0, static_cast<int>(number)));
    if (!found) {
      CTqError(kMsgLocationMissing, 0, 3);
      return;
    }
    if (area == 10) {
      CActList* actions = found->GetActList();
      // Elements count from 1 while the list counts from 0. An element of 0 or past the end leaves
      // the object null, and the request then ends without a message.
      if (actions && element >= 1 && static_cast<unsigned>(actions->GetCount()) >= element)
        object = actions->GetItem(static_cast<int>(element) - 1);
    } else if (area == 11 || area == 12) {
      object = area == 11 ? found->GetInterlock() : found->GetSupervision();
      step = found;
    }
  } else if (area < 30) {
    auto* found = dynamic_cast<CTransition*>(m_block->FindNode(1, static_cast<int>(number)));
    if (!found) {
      CTqError(kMsgLocationMissing, 0, 3);
      return;
    }
    object = found->GetCondition();
  } else if (number >= 1) {
    // The number counts from 1 here too. Areas 30 to 39 look in one of the two permanent lists
    // (TRUE), 40 and above in the other.
    object = m_block->GetPermanentOp(static_cast<int>(number) - 1, area < 40 ? TRUE : FALSE);
  }
  if (!object) return;
  ITqDocView* view = ShowObject(object, step);
  if (view && dynamic_cast<CKop*>(object)) view->RefreshConditionControl(object, static_cast<int>(element));
}

void CTqDoc::GotoObjectNumber(const std::string& text) {
  unsigned long number = 0;
  // The limit has to be tested before the cast: 65537 would otherwise become object number 1 and
  // show the wrong object.
  if (std::sscanf(text.c_str(), "%lu", &number) < 1 || !m_block || number > 0xFFFF) return;
  if (CLObject* object = m_block->GetObjectForId(static_cast<WORD>(number))) ShowObject(object, nullptr);
}

void CTqDoc::StartMonitorFromHost(bool show, CTqDoc* except) {
  if (!m_link || m_link->GetHostOpenMode() == 0) return;
  if (auto& complete = DocApp().completeHostMenu) complete();
  SetFollowJump(show);
  if (!m_status.displayOn) {
    // Errors of the start are shown, whatever request runs.
    auto& quiet = DocApp().switchQuietMode;
    // The call returns the mode that was set before, so it can be put back after the start.
    // Without the hook nothing is switched.
    const bool wasQuiet = quiet ? quiet(false) : false;
    BeginStatusDisplay();
    if (quiet) quiet(wasQuiet);
  }
  if (auto& documents = DocApp().openDocuments)
    for (CTqDoc* doc : documents()) {
      // A running status display works with its front's addresses: that
      // front stays, as it does for one that connects.
      if (doc == except || doc->IsClosed() || doc->IsStatusDisplayOn() || doc->IsConnectingToController()) continue;
      doc->RecreateCompiler();
      doc->UpdateTitle();
    }
}

void CTqDoc::UpdateFrameCounts() {
  std::vector<ITqDocView*> views;
  for (ITqDocView* view : GetViews())
    if (view->IsChainView()) views.push_back(view);
  // Taking away the old numbers first lets the test for -1 below tell which views still need one
  // in this pass.
  for (ITqDocView* view : views) view->SetFrameNumber(-1);
  std::map<int, int> perKind;
  std::map<int, int> perStep;
  std::map<int, int> perChain;
  for (ITqDocView* view : views) {
    const int kind = view->GetViewKind();
    // The kind's counter also runs for views that then take a number per step or per chain.
    // Overview and single chain views share the chain's counter: one of each on chain 3 become 1
    // and 2.
    int candidate = ++perKind[kind];
    if (kind == kViewStepDetail) {
      candidate = ++perStep[view->GetShownStepNumber()];
    } else if ((kind == kViewOverview || kind == kViewSingleChain) && view->GetShownChainIndex() > 0) {
      candidate = ++perChain[view->GetShownChainIndex()];
    }
    if (view->GetFrameNumber() == -1) view->SetFrameNumber(candidate);
  }
  // A second pass is needed because only now are the totals known. A view that is alone in its
  // group gets 0 instead of 1: step detail views on steps 4, 4 and 7 were given 1, 2 and 1, and
  // end as 1, 2 and 0.
  for (ITqDocView* view : views) {
    const int kind = view->GetViewKind();
    const int chain = view->GetShownChainIndex();
    if ((kind == kViewOverview || kind == kViewSingleChain) && chain > 0) {
      if (perChain[chain] == 1) view->SetFrameNumber(0);
    } else if (perKind[kind] == 1 || (kind == kViewStepDetail && perStep[view->GetShownStepNumber()] == 1)) {
      view->SetFrameNumber(0);
    }
  }
  std::vector<const void*> refreshed;
  for (ITqDocView* view : views) {
    const void* frame = view->GetFrameId();
    // Several views can have the same frame, whose title is refreshed once, after all numbers are
    // final.
    if (std::find(refreshed.begin(), refreshed.end(), frame) != refreshed.end()) continue;
    refreshed.push_back(frame);
    view->RefreshFrameTitle();
  }
}

// ---- host printing ------------------------------------------------------------------

namespace {

// The text views' kinds: block properties (6), compile options (7) and
// the interface (8).
constexpr int kFirstTextViewKind = 6;
// The default print options of a chain view.
constexpr std::array<LONG, 10> kDefaultPrintOptions{0, 0, 0, 0, 0, 0, 0, 100, 100, 100};

// The view kind of a view letter; 0 for none.
int PrintViewKind(char letter) {
  // Kinds count from 1 in the order of the letters, so the first letter gives kind 1 and 0 stays
  // free for "not found".
  const std::size_t at = tk::kPrintViewLetters.find(letter);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

}  // namespace

ITqDocView* CTqDoc::ApplyPrintDescription(ITqDocView* view, const std::string& description, int index) {
  // Without a description there is just one view to print: index 0 is the given chain view with
  // the default options, and the null for index 1 tells the caller that nothing follows.
  if (description.empty()) {
    if (!view || !view->IsChainView() || index != 0) return nullptr;
    view->ApplyPrintOptions(kDefaultPrintOptions);
    return view;
  }
  tk::PrintDescription read;
  if (index < 0 || !tk::ReadPrintDescription(description, read).Ok() ||
      static_cast<std::size_t>(index) >= read.letters.size())
    return nullptr;
  const int kind = PrintViewKind(read.letters[static_cast<std::size_t>(index)]);
  if (kind == 0) return nullptr;  // a letter that names no view opens none
  auto& newWindow = DocApp().newBlockWindow;
  // Text views return here, before the options are read, so a description without them still opens
  // one.
  if (kind >= kFirstTextViewKind) return newWindow ? newWindow(*this, kind, false) : nullptr;
  // The ten options (of either version) and the scale; a description that
  // ends before them is none.
  std::array<LONG, 10> options{};
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (!read.fields[i]) return nullptr;
    options[i] = *read.fields[i];
  }
  if (!read.fields[tk::kPrintStepSelection]) return nullptr;
  ITqDocView* target = view;
  // Index 0 reuses the caller's view; each later index opens a window of its own.
  if (index != 0) {
    target = newWindow ? newWindow(*this, kind, true) : nullptr;
    if (!target) return nullptr;
    UpdateAllViewsAndObservers(nullptr, kHintReload, nullptr);
  }
  if (!target) return nullptr;
  m_printScale = *read.fields[tk::kPrintStepSelection];
  if (target->GetViewKind() != kind) target = target->OpenViewOfKind(kind);
  if (!target) return nullptr;
  target->ApplyPrintOptions(options);
  return target;
}
