// Helpers that several sources of the condition model share.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/elements/operand.h"
#include "condition/model/text/string_options.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"

namespace zem::detail {

using tk::com::ComPtr;

// Drop effects (the copy of a drag and drop, the move) and where a removal
// comes from, as the clipboard calls pass them.
inline constexpr LONG kDropCopy = 1;
inline constexpr LONG kDropMove = 2;
inline constexpr LONG kEffectCopy = kDropCopy;
inline constexpr LONG kEffectMove = kDropMove;
inline constexpr LONG kOriginCut = 1;
inline constexpr LONG kOriginDrop = 2;

// The parameter's own description bits, written for boxes that carry their
// description (online display of the parameter: any of these bits).
inline constexpr LONG kOnlineStringBits = 0x70700;

// Error texts of the condition's calls.
inline constexpr char kNullPointer[] = "Null pointer assignment!";
inline constexpr char kOnlineReadOnly[] = "Condition is in online state and therefore read only!";
inline constexpr char kStructureLocked[] = "Structure of Condition is locked and therefore read only!";
inline constexpr char kNoAsciiString[] = "Language does not support the ASCII string representation!";

inline VARIANT_BOOL Vb(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

inline bool IsBase(const CElement* e, LONG base) { return e && e->GetBaseType() == base; }

inline bool StructureLocked(const CElement* e) {
  return e && e->Condition() && e->Condition()->IsStructureLocked();
}

// The catalog's description of an element type (the catalog loaded first).
inline const ObjectDescEntry* CatalogEntry(LONG elementId) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  return catalog.FindById(elementId);
}

inline LONG CountParamsOf(const ObjectDescEntry* desc, ZemMetaParamSpecifier s) {
  if (!desc) return 0;
  return static_cast<LONG>(std::count_if(desc->params.begin(), desc->params.end(),
                                         [s](const ParamDescEntry& p) { return p.specifier == s; }));
}

// The `ordinal`-th parameter (from 0) for which `match` holds.
template <class Match>
inline const ParamDescEntry* NthParam(const ObjectDescEntry* desc, LONG ordinal, Match match) {
  if (!desc || ordinal < 0) return nullptr;
  LONG n = 0;
  for (const ParamDescEntry& p : desc->params) {
    if (!match(p.specifier)) continue;
    if (n++ == ordinal) return &p;
  }
  return nullptr;
}

inline std::string FormalName(COperand* op) {
  tk::com::Bstr name;
  if (!op || FAILED(op->get_FormalName(&name))) return {};
  return tk::com::BstrToUtf8(name);
}

template <class T>
inline ComPtr<T> NewObject() {
  ComPtr<T> object;
  if (FAILED(tk::com::CreateComObject(&object))) return nullptr;
  return object;
}

// The string options of the element's condition (defaults without one).
inline const CStringOptions& OptionsOf(const CElement* e) {
  static const CStringOptions& fallback = *new CStringOptions;
  return e->Condition() ? e->Condition()->Options() : fallback;
}

inline std::string Op(const CElement* e, int index) {
  return std::string(OptionsOf(e).OperatorText(index).value_or(""));
}

inline std::string Upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

inline void WriteYesNo(xml::XmlWriter& w, xml::Word name, bool yes) {
  w.AttributeWord(name, yes ? xml::kYes : xml::kNo);
}

// The copy handed to a drag; the element and its condition know the drag
// is running.
inline HRESULT StartDrag(CElement* e, IDataObject** pp) {
  const HRESULT hr = e->CopyThis(pp);
  if (SUCCEEDED(hr) && *pp) {
    e->dragSource = true;
    if (CCondition* c = e->Condition()) c->SetDragInProgress(true);
  }
  return hr;
}

// The drag has ended: the element and its condition know it, and with
// `dragElementToo` the condition no longer holds the element as the one dragged.
inline void EndDrag(CElement* e, bool dragElementToo) {
  e->dragSource = false;
  if (CCondition* c = e->Condition()) {
    c->SetDragInProgress(false);
    if (dragElementToo) c->SetDragElement(nullptr);
  }
}

// The element's navigator interface (FBD or LAD), for an element that is
// still in its condition.
template <class Navigator>
HRESULT HandNavigator(bool deleted, CElement* e, Navigator** pVal) {
  if (deleted) return E_UNEXPECTED;
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  if (!e) return S_FALSE;
  return e->Unknown()->QueryInterface(Navigator::iid, reinterpret_cast<void**>(pVal));
}

}  // namespace zem::detail
