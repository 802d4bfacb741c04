// Keeps the step and transition structures of the block interface in step
// with the chart: a structure per step (members X, T and U; X and T in the
// low-memory step structures) and per transition (member TT) in the static
// objects of the interface editor. The compiler front reports each defined
// and removed symbol; the document synchronises the whole chart and hands
// over the declarations a recompile found obsolete.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "front/compiler_front.h"
#include "host/ifxeditor/ifxeditor.h"

class CBlock;
class CCompiler;

class CIfcObjectUpdater final : public CIfcObjectUpdate {
 public:
  // What the updater reads of its document.
  struct Source {
    std::function<CBlock*()> block;
    std::function<CCompiler*()> compiler;
    // The status bar's progress indicator: a text and a range, one step
    // at a time, the end (each optional).
    std::function<void(UINT text, int range)> beginProgress;
    std::function<void()> stepProgress;
    std::function<void()> endProgress;
  };
  // setting: the editor setting "IfcObjectUpdate"; without it nothing is
  // mirrored.
  CIfcObjectUpdater(Source source, IIfxEditor* editor, bool setting);
  ~CIfcObjectUpdater() override;
  CIfcObjectUpdater(const CIfcObjectUpdater&) = delete;
  CIfcObjectUpdater& operator=(const CIfcObjectUpdater&) = delete;

  BOOL OnStepDefined(const std::string& name) override;
  BOOL OnStepRemoved(const std::string& name) override;
  BOOL OnTransitionDefined(const std::string& name) override;
  BOOL OnTransitionRemoved(const std::string& name) override;

  // Brings the structures in line with the chart: a missing structure is
  // added, a structure's members become those of the list.
  BOOL SyncSteps();
  BOOL SyncTransitions();
  // Appends a structure for every step and every transition, one progress
  // step each (text 57672).
  void Rebuild();
  bool IsRebuilt() const { return m_rebuilt; }
  // Removes the named declarations ("prefix.name" names the declaration
  // after the point) from the first of the five sections that holds one,
  // taking each name off the list, then every generated declaration without
  // attribute text.
  void ApplyPendingRemovals(std::vector<std::string>& names);

  // The interface editor changed the interface: the mark stays until the
  // update brings the structures in line with the chart again.
  void MarkChanged() { m_changed = true; }
  bool IsChanged() const { return m_changed; }
  // True while that update runs (the editor's own change reports are not
  // taken meanwhile).
  bool IsUpdating() const { return m_updating; }
  // With the mark: both structures follow the chart; the mark goes. TRUE
  // when an update ran.
  BOOL UpdateChanged();

 private:
  enum Kind { kSteps, kTransitions };
  using Member = std::pair<std::string, int32_t>;  // name, data type code

  bool Allowed() const;
  tk::com::ComPtr<IIfxItem> ArrayItem(Kind kind);
  const std::vector<Member>& Members(Kind kind, const std::string& firstName);
  bool AppendStructure(IIfxItem* array, Kind kind, const std::string& name);
  bool RemoveNamed(IIfxItem* array, const std::string& name);
  BOOL Defined(Kind kind, const std::string& name);
  BOOL Removed(Kind kind, const std::string& name);
  BOOL Sync(Kind kind);
  // Runs `change` with the compiler's interface sink off and the arrays in
  // their update mode.
  template <class F>
  void Update(std::initializer_list<IIfxItem*> arrays, F change);
  bool LowMemorySteps() const;
  std::vector<std::string> ChartNames(Kind kind) const;

  Source m_source;
  tk::com::ComPtr<IIfxEditor> m_editor;
  bool m_setting;
  tk::com::ComPtr<IIfxItem> m_arrays[2];
  // step members (low-memory, other), transition members (low-memory, other)
  std::vector<Member> m_members[2][2];
  bool m_membersMade[2][2] = {};
  bool m_rebuilt = false;
  bool m_changed = false;
  bool m_updating = false;
  std::recursive_mutex m_lock;
};
