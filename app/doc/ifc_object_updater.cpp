/*
 * Mirrors the chart's steps and transitions as structures in two arrays of the interface editor.
 * Single changes come in through the OnStep and OnTransition callbacks, whole-chart passes through
 * Sync and Rebuild. These paths ask Allowed first, fetch their array with ArrayItem and edit
 * inside Update, which holds the lock, turns the compiler's interface sink off and frees the
 * arrays for the time of the change. ApplyPendingRemovals works on the declaration sections
 * instead and takes only the lock.
 */
#include "app/doc/ifc_object_updater.h"

#include <algorithm>
#include <cctype>

#include "app/doc/ifx_items.h"
#include "front/compiler_settings.h"
#include "model/block.h"
#include "model/block_source.h"
#include "model/net_iterator.h"
#include "model/node.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;
using namespace ifx_items;

namespace {

// Kinds of the interface editor's static objects: the section of the
// sequencer statics, a step or transition structure in it.
constexpr LONG kStructureKind = 15003;
// A declaration the interface editor generated.
constexpr LONG kGeneratedKind = 255;
constexpr UINT kProgressRebuild = 57672;
// The order is the search order of ApplyPendingRemovals: when two sections hold the same name, the
// earlier one loses its declaration.
constexpr LONG kDeclarationSections[] = {IFX_KIND_INPUT, IFX_KIND_OUTPUT, IFX_KIND_INOUT, IFX_KIND_STATIC,
                                         IFX_KIND_TEMP};

// A failed read counts as not empty, so a declaration whose attribute cannot be read is kept. A
// null BSTR is an empty string by COM convention.
bool AttributeTextEmpty(IIfxItem* item) {
  Variant value;
  if (FAILED(item->get_Attribute(&value))) return false;
  if (value.vt == VT_EMPTY) return true;
  return value.vt == VT_BSTR && (!value.bstrVal || SysStringLen(value.bstrVal) == 0);
}

}  // namespace

CIfcObjectUpdater::CIfcObjectUpdater(Source source, IIfxEditor* editor, bool setting)
    : m_source(std::move(source)), m_editor(editor), m_setting(setting) {}

CIfcObjectUpdater::~CIfcObjectUpdater() = default;

// The callers answer TRUE when this is false, so a mirror that is switched off or suppressed for
// the calling thread looks like success to the compiler front.
bool CIfcObjectUpdater::Allowed() const {
  return IsEnabled() && m_setting && m_editor && !IsThreadSuppressed(std::this_thread::get_id());
}

// Looks the array up in two stages, the section and then the array in it, and keeps it. A look-up
// that finds nothing leaves the slot null, so the next call tries again.
ComPtr<IIfxItem> CIfcObjectUpdater::ArrayItem(Kind kind) {
  if (!m_arrays[kind] && m_editor) {
    ComPtr<IIfxItem> objects;
    m_editor->get_ObjectsItem(&objects);
    ComPtr<IIfxItem> section = FirstOfKind(objects.Get(), IFX_KIND_FIXED1);
    m_arrays[kind] = FirstOfKind(section.Get(), kind == kSteps ? IFX_KIND_FIXED2 : IFX_KIND_FIXED4);
  }
  return m_arrays[kind];
}

// Without a block the answer is false, which selects the member list with U.
bool CIfcObjectUpdater::LowMemorySteps() const {
  CBlock* block = m_source.block ? m_source.block() : nullptr;
  if (!block) return false;
  const int32_t level = block->GetSettings().ssbLevel;
  return level == source_settings::kLowMem || level == source_settings::kLowMemNoLoad;
}

// The types come from a real symbol: for a first name "S1" the compiler is asked for "S1.X",
// "S1.T" and so on. The list is then reused for later names of the kind, whose structures have the
// same members. Each variant has its own slot, so a changed ssbLevel does not pick up the other
// list.
const std::vector<CIfcObjectUpdater::Member>& CIfcObjectUpdater::Members(Kind kind,
                                                                         const std::string& firstName) {
  const int variant = LowMemorySteps() ? 0 : 1;
  std::vector<Member>& list = m_members[kind][variant];
  if (!m_membersMade[kind][variant]) {
    m_membersMade[kind][variant] = true;
    std::vector<const char*> names;
    if (kind == kTransitions)
      names = {"TT"};
    else if (variant == 0)
      names = {"X", "T"};
    else
      names = {"X", "T", "U"};
    CCompiler* compiler = m_source.compiler ? m_source.compiler() : nullptr;
    for (const char* member : names) {
      COperandDesc desc;
      if (compiler && compiler->GetActOperandDesc(firstName + "." + member, desc) == 0)
        list.emplace_back(member, desc.word);
    }
  }
  return list;
}

// The sink goes off before the arrays are freed and on after they are locked, so the state changes
// fall into the silent span too. `change` must not start another Update: the recursive lock would
// let it in, and its end would lock the arrays and turn the sink on while the outer change still
// edits.
template <class F>
void CIfcObjectUpdater::Update(std::initializer_list<IIfxItem*> arrays, F change) {
  std::lock_guard guard(m_lock);
  CCompiler* compiler = m_source.compiler ? m_source.compiler() : nullptr;
  if (compiler) compiler->SetInterfaceSink(false);
  for (IIfxItem* a : arrays) a->put_EditState(IFX_STATE_FREE);
  change();
  for (IIfxItem* a : arrays) a->put_EditState(IFX_STATE_LOCKED);
  if (compiler) compiler->SetInterfaceSink(true);
}

// The result speaks for the structure alone; a member whose type code has no text is left out. No
// existing structure is looked for here, which Sync does before it calls.
bool CIfcObjectUpdater::AppendStructure(IIfxItem* array, Kind kind, const std::string& name) {
  ComPtr<IIfxItem> structure = AppendChild(array, name, Variant(static_cast<int>(kStructureKind)));
  if (!structure) return false;
  for (const auto& [member, code] : Members(kind, name)) {
    if (const char* type = TypeTextOfCode(code)) AppendChild(structure.Get(), member, Variant(type));
  }
  return true;
}

// A name that is not there counts as removed.
bool CIfcObjectUpdater::RemoveNamed(IIfxItem* array, const std::string& name) {
  ComPtr<IIfxItem> found = FirstNamed(array, name);
  return !found || DeleteChild(array, found.Get());
}

// FALSE means that the editor gave no new structure; having nothing to mirror into is TRUE.
BOOL CIfcObjectUpdater::Defined(Kind kind, const std::string& name) {
  if (!Allowed()) return TRUE;
  ComPtr<IIfxItem> array = ArrayItem(kind);
  if (!array) return TRUE;
  bool made = false;
  Update({array.Get()}, [&] { made = AppendStructure(array.Get(), kind, name); });
  return made;
}

BOOL CIfcObjectUpdater::Removed(Kind kind, const std::string& name) {
  if (!Allowed()) return TRUE;
  ComPtr<IIfxItem> array = ArrayItem(kind);
  if (!array) return TRUE;
  bool removed = true;
  Update({array.Get()}, [&] { removed = RemoveNamed(array.Get(), name); });
  return removed;
}

BOOL CIfcObjectUpdater::OnStepDefined(const std::string& name) { return Defined(kSteps, name); }
BOOL CIfcObjectUpdater::OnStepRemoved(const std::string& name) { return Removed(kSteps, name); }
BOOL CIfcObjectUpdater::OnTransitionDefined(const std::string& name) { return Defined(kTransitions, name); }
BOOL CIfcObjectUpdater::OnTransitionRemoved(const std::string& name) { return Removed(kTransitions, name); }

std::vector<std::string> CIfcObjectUpdater::ChartNames(Kind kind) const {
  std::vector<std::string> names;
  CBlock* block = m_source.block ? m_source.block() : nullptr;
  if (!block) return names;
  CNetIterator walk(block, kind == kSteps ? kFilterSteps : kFilterTransitions, kModeColumnFirst, nullptr);
  for (CNode* node = walk.First(); node; node = walk.Next()) names.push_back(node->GetName());
  return names;
}

// Walks the names of the chart, not the array, so a structure whose step or transition is gone
// stays here; OnStepRemoved and OnTransitionRemoved take those out.
BOOL CIfcObjectUpdater::Sync(Kind kind) {
  if (!Allowed()) return TRUE;
  ComPtr<IIfxItem> array = ArrayItem(kind);
  if (!array) return TRUE;
  Update({array.Get()}, [&] {
    for (const std::string& name : ChartNames(kind)) {
      ComPtr<IIfxItem> structure = FirstNamed(array.Get(), name);
      if (!structure) {
        AppendStructure(array.Get(), kind, name);
        continue;
      }
      const std::vector<Member>& members = Members(kind, name);
      // A copy taken before the edits: members appended below are not tested for deletion, and
      // deleting does not shift the walk. With X, T and U present and the list X, T, U is deleted;
      // with X and T present and the list X, T, U, U is appended.
      const std::vector<ComPtr<IIfxItem>> present = ChildrenOf(structure.Get());
      for (const Member& member : members) {
        const bool has = std::any_of(present.begin(), present.end(), [&](const ComPtr<IIfxItem>& p) {
          return SameName(NameOf(p.Get()), member.first);
        });
        const char* type = TypeTextOfCode(member.second);
        if (!has && type) AppendChild(structure.Get(), member.first, Variant(type));
      }
      for (const ComPtr<IIfxItem>& p : present) {
        const std::string memberName = NameOf(p.Get());
        const bool listed = std::any_of(members.begin(), members.end(),
                                        [&](const Member& m) { return SameName(m.first, memberName); });
        if (!listed) DeleteChild(structure.Get(), p.Get());
      }
    }
  });
  return TRUE;
}

// The mark goes before the passes, so a MarkChanged during them is kept for the next call.
// m_updating turns away a nested call.
BOOL CIfcObjectUpdater::UpdateChanged() {
  if (!m_changed || m_updating) return FALSE;
  m_changed = false;
  m_updating = true;
  SyncSteps();
  SyncTransitions();
  m_updating = false;
  return TRUE;
}

BOOL CIfcObjectUpdater::SyncSteps() { return Sync(kSteps); }
BOOL CIfcObjectUpdater::SyncTransitions() { return Sync(kTransitions); }

void CIfcObjectUpdater::Rebuild() {
  if (!Allowed()) return;
  ComPtr<IIfxItem> steps = ArrayItem(kSteps);
  ComPtr<IIfxItem> transitions = ArrayItem(kTransitions);
  if (!steps || !transitions) return;
  // Both name lists are made first because the progress range is their total: 12 steps and 8
  // transitions give 20.
  const std::vector<std::string> stepNames = ChartNames(kSteps);
  const std::vector<std::string> transitionNames = ChartNames(kTransitions);
  if (m_source.beginProgress)
    m_source.beginProgress(kProgressRebuild, static_cast<int>(stepNames.size() + transitionNames.size()));
  const auto step = [this] {
    if (m_source.stepProgress) m_source.stepProgress();
  };
  // Ends the progress display on leaving the function, also by an exception. As it is made before
  // Update runs, the end comes after the arrays are locked again.
  struct CEnd {
    const std::function<void()>& end;
    ~CEnd() {
      if (end) end();
    }
  } end{m_source.endProgress};
  Update({steps.Get(), transitions.Get()}, [&] {
    for (const std::string& name : stepNames) {
      AppendStructure(steps.Get(), kSteps, name);
      step();
    }
    for (const std::string& name : transitionNames) {
      AppendStructure(transitions.Get(), kTransitions, name);
      step();
    }
  });
  m_rebuilt = true;
}

// Each name leaves the list before it is looked for, so the list ends empty even when some names
// are not found.
void CIfcObjectUpdater::ApplyPendingRemovals(std::vector<std::string>& names) {
  if (!m_editor) return;
  std::lock_guard guard(m_lock);
  ComPtr<IIfxItem> root;
  m_editor->get_RootItem(&root);
  std::vector<ComPtr<IIfxItem>> sections;
  // A section that is not found stays in the list as null; both loops below cope with that.
  for (LONG key : kDeclarationSections) sections.push_back(FirstOfKind(root.Get(), key));

  // The declaration itself, or for a generated one the first of name_1 ..
  // name_10 that is not generated.
  const auto removeFrom = [](IIfxItem* section, const std::string& name) {
    ComPtr<IIfxItem> found = FirstNamed(section, name);
    if (!found) return false;
    if (KindOf(found.Get()) != kGeneratedKind) return DeleteChild(section, found.Get());
    // "Motor_3" gives the stem "Motor" and tries "Motor_1" to "Motor_10". Without an underscore
    // rfind gives npos, and the minimum keeps the whole name as stem.
    const std::string stem = name.substr(0, std::min(name.rfind('_'), name.size()));
    for (int n = 1; n <= 10; ++n) {
      ComPtr<IIfxItem> numbered = FirstNamed(section, stem + "_" + std::to_string(n));
      if (numbered && KindOf(numbered.Get()) != kGeneratedKind) return DeleteChild(section, numbered.Get());
    }
    return false;
  };
  while (!names.empty()) {
    std::string name = names.front();
    names.erase(names.begin());
    // "  Data.Speed" becomes "Speed". Only the part up to the first point goes, so "A.B.C" becomes
    // "B.C".
    name.erase(0,
               name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
    if (const std::size_t point = name.find('.'); point != std::string::npos) name.erase(0, point + 1);
    for (const ComPtr<IIfxItem>& section : sections) {
      if (section && removeFrom(section.Get(), name)) break;
    }
  }
  // Runs even when no names were handed over. The removal by name spares generated declarations;
  // here they go if their attribute text is empty.
  for (const ComPtr<IIfxItem>& section : sections) {
    for (const ComPtr<IIfxItem>& child : ChildrenOf(section.Get())) {
      if (KindOf(child.Get()) == kGeneratedKind && AttributeTextEmpty(child.Get()))
        DeleteChild(section.Get(), child.Get());
    }
  }
}
