/*
 * Answers every string comparison, plain or XML, with E_NOTIMPL and leaves the result argument
 * untouched; Create does the same but first nulls the caller's pointer if one was given.
 */
#include "condition/model/check_strings.h"

namespace zem {

HRESULT CZemCheckStrings::Create(REFIID, void** ppv) noexcept {
  if (ppv) *ppv = nullptr;
  return E_NOTIMPL;
}
HRESULT CZemCheckStrings::Compare(BSTR, BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CZemCheckStrings::CompareXML(StringOptionsConstants, BSTR, BSTR, VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CZemCheckStrings::CompareXMLInLanguage(ConditionConstants, StringOptionsConstants, BSTR, BSTR,
                                               VARIANT_BOOL*) {
  return E_NOTIMPL;
}

}  // namespace zem
