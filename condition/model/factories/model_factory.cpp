/*
 * Keeps everything one parse makes: elements with their references in created_, parameter lists
 * and raw blocks as scratch. CreateElement chooses the class from the base type and, for targets,
 * midlines and boxes, from the condition's language. Discard only marks an element deleted and
 * takes it out of the index; the object stays referenced until the list is cleared. A parse ends
 * with ReleaseCreated, which hands over the live elements, or with Reset or Abandon, which drop
 * them.
 */
#include "condition/model/factories/model_factory.h"

#include <algorithm>
#include <memory>
#include <new>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/operand.h"
#include "platform/base/codepage.h"
#include "platform/base/not_built.h"

namespace zem {

using tk::com::ComPtr;

CModelFactory::CModelFactory(CCondition* condition) : condition_(condition) {
  created_.reserve(50);
  parameterLists_.reserve(50);
  scratchBlocks_.reserve(50);
}

CModelFactory::~CModelFactory() { DropCreated(); }

void CModelFactory::Reset() {
  DropCreated();
  FreeAllScratch();
}

// ---- elements ---------------------------------------------------------------------

namespace {

// A new object of class T, constructed with the arguments.
template <class T, class... Args>
HRESULT NewElement(ComPtr<IUnknown>* holder, CElement** element, Args... args) {
  // The holder carries the reference that keeps the object alive; the element pointer is plain and
  // valid only as long as that reference exists.
  ComPtr<T> object;
  const HRESULT hr = tk::com::CreateComObject(&object, args...);
  if (FAILED(hr)) return hr;
  if (!object) return E_OUTOFMEMORY;
  *holder = object->GetUnknown();
  *element = object.Get();
  return S_OK;
}

}  // namespace

HRESULT CModelFactory::CreateElement(CElement** out, LONG baseType) {
  if (!out) return E_FAIL;
  *out = nullptr;
  // Without a condition this is false, so targets, midlines and boxes get their FBD classes.
  const bool lad = condition_ && condition_->GetLanguage() == zemKOP;
  ComPtr<IUnknown> holder;
  CElement* element = nullptr;
  HRESULT hr = S_OK;
  switch (baseType) {
    case zemOperandElement:
      hr = NewElement<COperand>(std::addressof(holder), &element);
      break;
    case zemKOPContactElement:
    case zemKOPNegContactElement:
    case zemKOPNegationElement:
    case zemKOPEdgeElementPos:
      hr = NewElement<CSimpleObject>(std::addressof(holder), &element, baseType);
      break;
    case zemKOPStartElement:
    case zemKOPOpenElement:
    case zemKOPCloseElement:
    case zemKOPOpenBranchElement:
      hr = NewElement<CKopElement>(std::addressof(holder), &element, baseType);
      break;
    case zemTargetElement:
      hr = lad ? NewElement<CSimpleObject>(std::addressof(holder), &element, baseType)
               : NewElement<CFupAssign>(std::addressof(holder), &element);
      break;
    case zemMidlineElement:
      hr = lad ? NewElement<CSimpleObject>(std::addressof(holder), &element, baseType)
               : NewElement<CFupMidline>(std::addressof(holder), &element);
      break;
    case zemKOPCompareElement:
      hr = NewElement<CKopCompare>(std::addressof(holder), &element);
      break;
    case zemFunctionElement:
      hr = lad ? NewElement<CKopBox>(std::addressof(holder), &element)
               : NewElement<CFupBox>(std::addressof(holder), &element);
      break;
    case zemKOPConnectElement:
      hr = NewElement<CKopConnect>(std::addressof(holder), &element);
      break;
    case zemFUPOrElement:
    case zemFUPAndElement:
      hr = NewElement<CFupNode>(std::addressof(holder), &element);
      break;
    case zemFUPEdgeElementPos:
      hr = NewElement<CFupEdge>(std::addressof(holder), &element);
      break;
    case zemFUPCompareElement:
      hr = NewElement<CFupCompare>(std::addressof(holder), &element);
      break;
    case zemFUPConnectElement:
    case zemFUPNegConnectElement:
      hr = NewElement<CFupConnect>(std::addressof(holder), &element);
      break;
    default:
      return E_FAIL;  // 18 and everything outside 1..21
  }
  if (FAILED(hr)) return hr;
  if (!element) return E_OUTOFMEMORY;
  element->SetCondition(condition_);
  // Types that share a class are told apart by this id: CFupConnect serves both
  // zemFUPConnectElement and zemFUPNegConnectElement.
  element->SetElementId(baseType);
  created_.push_back({std::move(holder), element});
  // The set mirrors created_ for quick lookup by IsCreated, so the two must always change
  // together.
  createdSet_.insert(element);
  *out = element;
  return S_OK;
}

void CModelFactory::AdoptElement(CElement* element) {
  // A second entry for the same element would make ReleaseCreated put it into the network twice.
  if (!element || IsCreated(element)) return;
  created_.push_back({ComPtr<IUnknown>(element->Unknown()), element});
  createdSet_.insert(element);
}

bool CModelFactory::IsCreated(const CElement* element) const { return createdSet_.count(element) != 0; }

LONG CModelFactory::ResolveElementId(std::string_view name, LONG baseType) const {
  IZemSetDescription* set = condition_ ? condition_->SetDescription() : nullptr;
  const LONG id = CObjectTypeCatalog::Get().FindByMnemonic(name, baseType, set, -1, -1, 0);
  // The catalogue's 0 is turned into -1, the value callers test for an unknown name.
  return id == 0 ? -1 : id;
}

void CModelFactory::ApplyTypeAvailability(CElement* element, LONG concreteType) const {
  if (!element || !condition_) return;
  IZemSetDescription* set = condition_->SetDescription();
  if (!set) return;
  // Starts as true, so an element stays valid when the set description cannot answer.
  VARIANT_BOOL contained = VARIANT_TRUE;
  if (SUCCEEDED(set->IsElementContained(concreteType, &contained)) && contained == VARIANT_FALSE)
    element->SetValid(false);
}

void CModelFactory::AssignId(CElement* element, LONG id) const {
  if (!element || !condition_) return;
  // An id of 0 means the parser gave none, and the element gets a fresh negative one.
  element->SetID(id != 0 ? id : condition_->NextNegativeID());
}

void CModelFactory::Discard(CElement* element) const {
  if (!element) return;
  // Elements without an id have no entry to remove.
  if (condition_ && element->Id() != 0) condition_->UnregisterElement(element->Id(), element->Face());
  element->SetDeleted(true);
}

void CModelFactory::DropCreated() {
  // Later elements first: what was built on top of an element goes before it.
  for (auto it = created_.rbegin(); it != created_.rend(); ++it)
    if (!it->element->IsDeleted()) Discard(it->element);
  // Releases the references, so raw element pointers kept from this parse must not be used any
  // more.
  created_.clear();
  createdSet_.clear();
}

// ---- scratch memory -----------------------------------------------------------------

ParameterList* CModelFactory::NewParameterList(std::string name, std::optional<std::string> direction,
                                               std::optional<std::string> type, CElement* element) {
  auto list = std::make_unique<ParameterList>();
  list->push_back({std::move(name), std::move(direction), std::move(type), element});
  // The factory owns the list. The returned pointer is valid until the list is freed, joined into
  // another one or cleared with the rest of the scratch memory.
  parameterLists_.push_back(std::move(list));
  return parameterLists_.back().get();
}

ParameterList* CModelFactory::JoinParameterLists(ParameterList* first, ParameterList* second) {
  const auto owned = [this](const ParameterList* list) {
    return std::any_of(parameterLists_.begin(), parameterLists_.end(),
                       [list](const auto& p) { return p.get() == list; });
  };
  // Lists this factory does not own, including ones already freed, are refused; null stands for an
  // empty side.
  if ((first && !owned(first)) || (second && !owned(second))) return nullptr;
  if (!first) return second;
  if (!second || second == first) return first;
  // The second list's records go behind the first's, which keeps the order of the text. Binding a
  // LAD box relies on this, as the line input must be the first record.
  std::move(second->begin(), second->end(), std::back_inserter(*first));
  FreeParameterList(second);
  return first;
}

void CModelFactory::FreeParameterList(ParameterList* list) {
  const auto it = std::find_if(parameterLists_.begin(), parameterLists_.end(),
                               [list](const auto& p) { return p.get() == list; });
  if (it != parameterLists_.end()) parameterLists_.erase(it);
}

void* CModelFactory::AllocScratch(size_t size) {
  try {
    // A size of 0 still gets one byte, so null is returned only when memory runs out.
    scratchBlocks_.push_back(std::make_unique<std::byte[]>(std::max<size_t>(size, 1)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return scratchBlocks_.back().get();
}

void CModelFactory::FreeScratch(void* block) {
  const auto it = std::find_if(scratchBlocks_.begin(), scratchBlocks_.end(),
                               [block](const auto& p) { return p.get() == block; });
  if (it != scratchBlocks_.end()) scratchBlocks_.erase(it);
}

void CModelFactory::FreeAllScratch() {
  parameterLists_.clear();
  scratchBlocks_.clear();
}

// ---- end of a parse -------------------------------------------------------------------

std::vector<ComPtr<IUnknown>> CModelFactory::ReleaseCreated() {
  std::vector<ComPtr<IUnknown>> network;
  network.reserve(created_.size());
  for (Created& c : created_)
    if (!c.element->IsDeleted()) network.push_back(std::move(c.holder));
  // Deleted elements were not moved out above, so their references end here. The moved ones live
  // on in the returned vector.
  created_.clear();
  createdSet_.clear();
  FreeAllScratch();
  return network;
}

void CModelFactory::Abandon() {
  // Elements are unregistered one by one first; then the condition's whole map is emptied,
  // including entries for elements not created here. Reset leaves such entries alone.
  DropCreated();
  if (condition_) condition_->ClearElementMap();
  FreeAllScratch();
}

// ---- box parameters ------------------------------------------------------------------

CModelFactory::RecordSearch CModelFactory::FindParameterRecord(ParameterList& records,
                                                               const std::string& wanted,
                                                               const char* direction, const std::string& type,
                                                               ZemMetaParamSpecifier specifier,
                                                               LONG concreteType, size_t* index) {
  auto& catalog = CObjectTypeCatalog::Get();
  const std::string upperWanted = tk::AnsiUpper(wanted);
  for (size_t i = 0; i < records.size(); ++i) {
    ParameterRecord& r = records[i];
    std::string translated;
    // A record matches by its own name or by its translated name, both without regard to case.
    const bool named = tk::AnsiUpper(r.name) == upperWanted ||
                       (catalog.TranslateParamName(r.name, specifier, concreteType, &translated) &&
                        tk::AnsiUpper(translated) == upperWanted);
    if (!named) continue;
    // The first record with the right name decides: if its direction or type is wrong, the search
    // stops, even if a later record would fit. An absent direction or type fits anything. Only the
    // record's direction is converted to upper case, so callers must pass `direction` in capitals.
    if (r.direction && tk::AnsiUpper(*r.direction) != direction) return RecordSearch::kMismatch;
    if (r.type && tk::AnsiUpper(*r.type) != tk::AnsiUpper(type)) return RecordSearch::kMismatch;
    // Clearing both fields means a later search that meets this record checks its name only.
    // `index` is written just for a found record.
    r.direction.reset();
    r.type.reset();
    *index = i;
    return RecordSearch::kFound;
  }
  return RecordSearch::kNotFound;
}

}  // namespace zem
