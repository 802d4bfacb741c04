// The builder through which the condition text parser assembles a network:
// element creation by type, series and parallel, targets, boxes, and the
// scratch memory of the parser. A condition holds one factory per language
// and hands it to the parser; the language's factory decides how the
// parser's AND/OR structure becomes a network.
//
// Ownership: every element the factory makes is held by its created list
// until the parse ends. On success `ReleaseCreated` hands the elements over
// (the condition installs them as its network); on failure `Abandon` marks
// them deleted and drops them, so that nothing of a failed parse stays
// registered in the condition.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com_ptr.h"

namespace zem {

class CCondition;
class CElement;

// One box parameter as the parser read it ("NAME : IN BOOL := value").
struct ParameterRecord {
  std::string name;
  std::optional<std::string> direction;  // compared with "IN" and "OUT"; none when not written
  std::optional<std::string> type;       // none when not written
  CElement* element = nullptr;           // an operand, the line input's network, or none
};

// The parameters of one box in text order.
using ParameterList = std::vector<ParameterRecord>;

class CModelFactory {
 public:
  explicit CModelFactory(CCondition* condition);
  // Drops what was built and not handed over (as `Reset`).
  virtual ~CModelFactory();
  CModelFactory(const CModelFactory&) = delete;
  CModelFactory& operator=(const CModelFactory&) = delete;

  CCondition* Condition() const { return condition_; }

  // ---- builder operations; null means that nothing was built ----
  // Element arguments are the first elements of their chains.
  virtual CElement* FinishNetwork(CElement* content) = 0;
  virtual CElement* AttachTarget(CElement* target, CElement* network) = 0;
  virtual CElement* CreateTarget(std::string_view operatorName, LONG id, CElement* first, CElement* second,
                                 bool empty) = 0;
  virtual CElement* CreateAnd(CElement* a, CElement* b) = 0;
  virtual CElement* CreateXor(CElement* a, CElement* b) = 0;
  virtual CElement* CreateOr(CElement* a, CElement* b) = 0;
  virtual CElement* CreateNegContact(CElement* operand) = 0;
  virtual CElement* CreateContact(CElement* operand) = 0;
  virtual CElement* PassThrough(CElement* element) = 0;
  virtual CElement* CreateNot(CElement* chain) = 0;
  virtual CElement* GroupOperand(CElement* element) = 0;
  virtual CElement* CreateCompare(std::string_view operatorName, LONG id, CElement* first,
                                  CElement* second) = 0;
  virtual CElement* CreateBox(std::string_view boxName, LONG id, std::string_view instanceText,
                              LONG instanceId, ParameterList* parameters) = 0;
  virtual CElement* CreateEdge(std::string_view operatorName, LONG id, CElement* first, CElement* second) = 0;
  virtual CElement* CreateMidline(std::string_view operatorName, LONG id, CElement* operand) = 0;
  virtual CElement* CreateOperand(std::string_view text, LONG id) = 0;
  virtual void BeginScope() {}
  virtual void EndScope() {}
  // Drops what was built and not handed over, and the scratch memory.
  virtual void Reset();

  // ---- elements ----
  // A new element of the class that the base type names, attached to the
  // condition, with the base type as its concrete type and no id yet, held
  // by the created list. E_FAIL for a null out pointer and for a type
  // outside 1..21 or 18.
  HRESULT CreateElement(CElement** out, LONG baseType);
  // Holds an element built elsewhere in the created list (once).
  void AdoptElement(CElement* element);
  // The concrete type with that name (German or international) and base
  // type within the condition's object set; -1 when there is none.
  LONG ResolveElementId(std::string_view name, LONG baseType) const;
  // Marks the element invalid when the condition's object set says that
  // the type is not available.
  void ApplyTypeAvailability(CElement* element, LONG concreteType) const;
  // Gives the element `id`, or the condition's next negative id for 0, and
  // registers it under that id.
  void AssignId(CElement* element, LONG id) const;
  // Takes an element of this parse out of the condition's index and marks
  // it deleted (the created list keeps the object alive until the parse
  // ends).
  void Discard(CElement* element) const;
  // Whether the element was made (or adopted) by this factory since the
  // last reset.
  bool IsCreated(const CElement* element) const;
  size_t CreatedCount() const { return created_.size(); }

  // ---- scratch memory of the parser (owned here until freed) ----
  ParameterList* NewParameterList(std::string name, std::optional<std::string> direction,
                                  std::optional<std::string> type, CElement* element);
  // Moves the records of `second` to the end of `first` and frees
  // `second`; answers `first` (the other one when one of them is null,
  // null for a list this factory does not own).
  ParameterList* JoinParameterLists(ParameterList* first, ParameterList* second);
  void FreeParameterList(ParameterList* list);
  // A zeroed block of at least `size` bytes; null when there is no memory.
  void* AllocScratch(size_t size);
  void FreeScratch(void* block);
  size_t ParameterListCount() const { return parameterLists_.size(); }

  // Looking up a box parameter among the parser's records by its name (or
  // its name in the other mnemonic language); a record found whose
  // direction or type text does not fit fails the search. The texts that
  // fitted are cleared in the record.
  enum class RecordSearch { kFound, kNotFound, kMismatch };
  static RecordSearch FindParameterRecord(ParameterList& records, const std::string& wanted,
                                          const char* direction, const std::string& type,
                                          ZemMetaParamSpecifier specifier, LONG concreteType, size_t* index);
  size_t ScratchCount() const { return scratchBlocks_.size(); }

  // ---- end of a parse ----
  // Success: hands over every element built that is not deleted, in the
  // order of creation (the caller installs them as the condition's
  // network), empties the created list and frees the scratch memory.
  [[nodiscard]] std::vector<tk::com::ComPtr<IUnknown>> ReleaseCreated();
  // Failure: every element built is marked deleted and dropped, the
  // condition's element index is cleared, the scratch memory freed.
  void Abandon();

 protected:
  void FreeAllScratch();

 private:
  struct Created {
    tk::com::ComPtr<IUnknown> holder;
    CElement* element = nullptr;
  };
  // Takes every remaining element out of the index and marks it deleted.
  void DropCreated();

  CCondition* condition_;
  std::vector<Created> created_;
  std::unordered_set<const CElement*> createdSet_;  // membership only; order is created_'s
  std::vector<std::unique_ptr<ParameterList>> parameterLists_;
  std::vector<std::unique_ptr<std::byte[]>> scratchBlocks_;
};

namespace detail {
// The operand text that marks an open branch in a network's operand list.
inline constexpr char kOpenBranchMark[] = "#1#";
inline constexpr auto FindRecord = &CModelFactory::FindParameterRecord;
}  // namespace detail

}  // namespace zem
