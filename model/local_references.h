// Local references: for the operands of one step, of one permanent list or
// of the whole block, the places elsewhere in the program that read what
// is written here (forward) and that write what is read here (backward).
// The places come from the block's cross references, matched by the
// compiler front's description of each operand; the cross-reference bar
// observes the object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/model_doc_services.h"
#include "model/subject.h"
#include "model/visitor.h"

class CBlock;
class CCompiler;
class CLObjectIterator;
class CModelDoc;
class CStep;

// One referenced operand with its places of use.
class CReference {
 public:
  explicit CReference(std::string name) : m_name(std::move(name)) {}

  // Adds the entry's place "<block>:<location without blanks>(<name>)"
  // unless the entry has no location, the place is empty or already there
  // (compared without case); the first entry with a location gives the
  // description. True when the place was added.
  bool AddLocation(const CXRefPlace& entry);
  const std::string& GetLocationAt(int index) const { return m_locations.at(static_cast<size_t>(index)); }
  // The non-empty places joined with `separator` ("," when empty).
  std::string JoinLocations(const std::string& separator) const;
  // The same, stopped with "..." where the next place would make the text
  // reach `maximum` characters.
  std::string JoinLocationsLimited(size_t maximum, const std::string& separator) const;

  const std::string& GetName() const { return m_name; }
  const std::string& GetDescription() const { return m_description; }
  int GetCount() const { return static_cast<int>(m_locations.size()); }

 private:
  std::vector<std::string> m_locations;
  std::string m_name;
  std::string m_description;
};

class CLocalReferences : public Subject<CLocalReferences> {
 public:
  // Sort modes of GetAt: by name, by description (both without case); any
  // other value keeps the map's order. kNotBuilt marks an array not built.
  static constexpr int kByName = 0, kByDescription = 1, kNotBuilt = 2;
  // The locations text of GetLocationsAt is cut to this length.
  static constexpr size_t kLocationsLimit = 70;

  CLocalReferences() = default;
  ~CLocalReferences() { NotifyGone(); }

  // Collect the operands of the block, a permanent list or a step (with
  // the structure below it up to its next transitions) and find their
  // references through the compiler front.
  void ForBlock(CBlock* block, CModelDoc* doc);
  void ForPrePermanent(CBlock* block, CModelDoc* doc);
  void ForPostPermanent(CBlock* block, CModelDoc* doc);
  void ForStep(CStep* step, CModelDoc* doc);
  // The same, the references copied from the block's object.
  void ForPrePermanentFrom(CBlock* block, CModelDoc* doc, const CLocalReferences& whole);
  void ForPostPermanentFrom(CBlock* block, CModelDoc* doc, const CLocalReferences& whole);
  void ForStepFrom(CStep* step, CModelDoc* doc, const CLocalReferences& whole);

  int GetCount(bool forward) const;
  // The reference at `index` of the direction's array in `sortMode`
  // (rebuilt when the mode or the count changed); null outside it.
  CReference* GetAt(bool forward, int index, int sortMode);
  std::string GetNameAt(bool forward, int index);
  std::string GetLocationsAt(bool forward, int index);
  void Clear();

  // Operands collected: written ones (their readers are wanted) and read
  // ones (their writers are wanted).
  void AddName(bool forward, const std::string& text);
  const std::set<std::string>& GetNames(bool forward) const {
    return forward ? m_forwardNames : m_backwardNames;
  }

 private:
  using Map = std::map<std::string, std::unique_ptr<CReference>>;
  void Collect(CLObjectIterator& objects, CModelDoc* doc, const CLocalReferences* whole);
  void Resolve(CModelDoc* doc, CCompiler* compiler, bool forward);
  void CopyFrom(const CLocalReferences& whole, bool forward);

  std::set<std::string> m_forwardNames;
  std::set<std::string> m_backwardNames;
  Map m_forward;
  Map m_backward;
  std::vector<CReference*> m_forwardSorted;
  std::vector<CReference*> m_backwardSorted;
  int m_backwardSortMode = kNotBuilt;
  int m_forwardSortMode = kNotBuilt;
};

// Fills the name sets of local references from actions, calls and
// conditions (permanent ones included): only operands of the areas 3, 4, 8
// and 9; a read operand is a backward name, a written one a forward name.
class CLocRefVisitor : public CEmptyModelVisitor {
 public:
  CLocRefVisitor(CLocalReferences& refs, CCompiler* compiler) : m_refs(refs), m_compiler(compiler) {}
  void VisitActItem(CActItem* item) override;
  void VisitFunctionCall(CFunctionCall* call) override;
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;

 private:
  void Record(const std::string& text, int access, int area);
  void VisitOperands(CLObject* object);
  CLocalReferences& m_refs;
  CCompiler* m_compiler;
};
