/*
 * Builds a LAD network one element at a time. Add picks the class from the base type in the
 * catalogue entry and keeps a reference to the new object; LinkRight and LinkDown then set both
 * directions of a link. Install hands the references and the first start element to the condition.
 * Until then the builder holds what it made, and its destructor takes leftover elements out of the
 * condition's index.
 */
#include "condition/model/factories/kop_builder.h"

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"

namespace zem {

using tk::com::ComPtr;

CKopNetworkBuilder::~CKopNetworkBuilder() {
  // Install leaves the vector empty, so this loop meets only elements that were never handed over.
  for (const auto& unknown : elements_) {
    if (CElement* e = ElementOf(unknown.Get())) {
      condition_->UnregisterElement(e->Id(), e->Face());
      e->SetDeleted(true);
    }
  }
}

namespace {

// A new element of class T in `condition`, built from the type `elementId`.
template <class T>
ComPtr<T> Built(CCondition* condition, LONG elementId) {
  ComPtr<T> e;
  if (FAILED(tk::com::CreateComObject(&e))) return nullptr;
  e->SetCondition(condition);
  if (!e->InitFromType(elementId)) return nullptr;
  return e;
}

// Fails on a null pointer, so the result of Built can be passed straight in and a failed build
// ends Add.
template <class T>
bool Take(const ComPtr<T>& e, CElement*& element, ComPtr<IUnknown>& holder) {
  if (!e) return false;
  element = e.Get();
  holder = e->GetUnknown();
  return true;
}

}  // namespace

CElement* CKopNetworkBuilder::Add(LONG elementId) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  const ObjectDescEntry* desc = catalog.FindById(elementId);
  if (!desc) return nullptr;
  CElement* element = nullptr;
  ComPtr<IUnknown> holder;
  switch (desc->baseElemId) {
    case zemKOPStartElement:
    case zemKOPOpenElement:
    case zemKOPCloseElement:
    case zemKOPOpenBranchElement: {
      ComPtr<CKopElement> e;
      // Structural elements get just their id and condition; the cases below also run InitFromType
      // and give up when it fails.
      if (FAILED(tk::com::CreateComObject(&e, elementId))) return nullptr;
      e->SetCondition(condition_);
      element = e.Get();
      holder = e->GetUnknown();
      break;
    }
    case zemKOPContactElement:
    case zemKOPNegationElement:
    case zemKOPEdgeElementPos:
    case zemMidlineElement:
    case zemTargetElement: {
      ComPtr<CSimpleObject> e;
      if (FAILED(tk::com::CreateComObject(&e, elementId))) return nullptr;
      e->SetCondition(condition_);
      if (!e->InitFromType(elementId)) return nullptr;
      element = e.Get();
      holder = e->GetUnknown();
      break;
    }
    case zemKOPCompareElement:
      if (!Take(Built<CKopCompare>(condition_, elementId), element, holder)) return nullptr;
      break;
    case zemFunctionElement:
      if (!Take(Built<CKopBox>(condition_, elementId), element, holder)) return nullptr;
      break;
    default:
      return nullptr;  // FBD elements come with their own classes
  }
  if (!(elementId == zemTargetElementEMPTY)) element->SetID(condition_->NextNegativeID());
  // A second start element is stored like any other but does not replace the head.
  if (desc->baseElemId == zemKOPStartElement && !start_) start_ = element;
  elements_.push_back(std::move(holder));
  return element;
}

void CKopNetworkBuilder::LinkRight(CElement* left, CElement* right) {
  left->right = right;
  right->left = left;
}

void CKopNetworkBuilder::LinkDown(CElement* upper, CElement* lower) {
  upper->down = lower;
  lower->up = upper;
}

HRESULT CKopNetworkBuilder::Install() {
  if (!start_) return E_FAIL;
  condition_->SetNetwork(std::move(elements_), start_);
  // A moved-from vector has no guaranteed content. Without the clear, the destructor could mark
  // elements deleted that the condition now holds.
  elements_.clear();
  start_ = nullptr;
  return S_OK;
}

}  // namespace zem
