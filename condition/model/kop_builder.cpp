/*
 * Assembles a LAD network apart from the condition's current one and hands it over in one step.
 * Add creates each element from its catalog description and keeps a reference in elements_,
 * LinkRight and LinkDown join the elements, and Install moves the list and the start element to
 * the condition. Until then the builder holds the elements, and destroying it withdraws them. A
 * start element must have been added before Install can succeed.
 */
#include "condition/model/kop_builder.h"

#include "condition/model/condition.h"
#include "condition/model/kop_box.h"
#include "condition/model/kop_elements.h"
#include "condition/model/object_type_catalog.h"

namespace zem {

using tk::com::ComPtr;

// Rolls back a network that was never installed. After a successful Install the list is empty and
// the loop does nothing.
CKopNetworkBuilder::~CKopNetworkBuilder() {
  for (const auto& unknown : elements_) {
    if (CElement* e = ElementOf(unknown.Get())) {
      // Id and Face are read while elements_ still holds its reference; the references go only
      // after this body, when the members are destroyed.
      condition_->UnregisterElement(e->Id(), e->Face());
      e->SetDeleted(true);
    }
  }
}

CElement* CKopNetworkBuilder::Add(LONG elementId) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  const ObjectDescEntry* desc = catalog.FindById(elementId);
  // An unknown id ends here with null, before anything is created or added to the list.
  if (!desc) return nullptr;
  CElement* element = nullptr;
  ComPtr<IUnknown> holder;
  // The choice follows the base type, not the id, so different ids with one base type share a
  // class. Every early return below leaves elements_ unchanged, and the local ComPtr drops the
  // half-made object.
  switch (desc->baseElemId) {
    case zemKOPStartElement:
    case zemKOPOpenElement:
    case zemKOPCloseElement:
    case zemKOPOpenBranchElement: {
      ComPtr<CKopElement> e;
      if (FAILED(tk::com::CreateComObject(&e, elementId))) return nullptr;
      e->SetCondition(condition_);
      element = e.Get();
      // The holder's reference keeps the object alive once the local ComPtr goes out of scope;
      // without it, the raw pointer in element would dangle.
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
      // The condition is set before InitFromType, so the element already knows it while its type
      // is being set up.
      e->SetCondition(condition_);
      if (!e->InitFromType(elementId)) return nullptr;
      element = e.Get();
      holder = e->GetUnknown();
      break;
    }
    case zemKOPCompareElement: {
      ComPtr<CKopCompare> e;
      if (FAILED(tk::com::CreateComObject(&e))) return nullptr;
      e->SetCondition(condition_);
      if (!e->InitFromType(elementId)) return nullptr;
      element = e.Get();
      holder = e->GetUnknown();
      break;
    }
    case zemFunctionElement: {
      ComPtr<CKopBox> e;
      if (FAILED(tk::com::CreateComObject(&e))) return nullptr;
      e->SetCondition(condition_);
      if (!e->InitFromType(elementId)) return nullptr;
      element = e.Get();
      holder = e->GetUnknown();
      break;
    }
    default: return nullptr;  // FBD elements come with their own classes
  }
  // New elements take their IDs from the condition's negative series; the empty target is left
  // out.
  if (!(elementId == zemTargetElementEMPTY)) element->SetID(condition_->NextNegativeID());
  // Only the first start element becomes the network's start; later ones are merely kept in the
  // list.
  if (desc->baseElemId == zemKOPStartElement && !start_) start_ = element;
  // From here the list holds the reference, and the pointer returned to the caller is borrowed.
  elements_.push_back(std::move(holder));
  return element;
}

// Both elements must be non-null. A former neighbour on either side is not updated, so use this on
// ends that are still free.
void CKopNetworkBuilder::LinkRight(CElement* left, CElement* right) {
  left->right = right;
  right->left = left;
}

void CKopNetworkBuilder::LinkDown(CElement* upper, CElement* lower) {
  upper->down = lower;
  lower->up = upper;
}

HRESULT CKopNetworkBuilder::Install() {
  // On failure the elements stay with the builder, so a start element can still be added and
  // Install repeated.
  if (!start_) return E_FAIL;
  condition_->SetNetwork(std::move(elements_), start_);
  // A moved-from vector has no guaranteed content; clearing it makes sure the destructor does not
  // withdraw elements the condition now has.
  elements_.clear();
  start_ = nullptr;
  return S_OK;
}

}  // namespace zem
