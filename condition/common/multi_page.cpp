/*
 * Shows and edits one set of named properties for several COM objects at once. Each table row ties
 * a control id to a property, a control kind and a modified mark. Attaching a dialog, or setting
 * objects while one is initialised, runs LoadValues and clears the marks; OnControlChange sets
 * them, and Apply runs Validate and ApplyValues before clearing them again. The base versions of
 * these hooks do nothing, so a page class has to override them and can use LoadControl and
 * ApplyControl for the single rows.
 */
#include "condition/common/multi_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/com/bstr.h"

namespace pel {

using tk::com::ComPtr;
using tk::com::Variant;

namespace {
// Counts bytes of the UTF-8 text, before its conversion to a BSTR.
constexpr std::size_t kMaxEditText = 99;
}

bool SamePropertyValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_I2:
    case VT_BOOL:
      // The boolean shares these 16 bits of the VARIANT union, so iVal serves both types.
      return a.iVal == b.iVal;
    case VT_I4:
    case VT_ERROR:
      return a.lVal == b.lVal;
    case VT_UNKNOWN:
      return a.punkVal == b.punkVal;
    case VT_DISPATCH:
      return a.pdispVal == b.pdispVal;
    case VT_R4:
      return a.fltVal == b.fltVal;
    case VT_R8:
      return a.dblVal == b.dblVal;
    case VT_BSTR: {
      // A null BSTR has length 0, so it equals an empty one and never reaches memcmp. Byte lengths
      // also take in embedded null characters.
      const UINT la = SysStringByteLen(a.bstrVal), lb = SysStringByteLen(b.bstrVal);
      return la == lb && (la == 0 || std::memcmp(a.bstrVal, b.bstrVal, la) == 0);
    }
    case VT_UI1:
      return a.bVal == b.bVal;
    default:
      // Types not listed count as different even from themselves, so CommonValue finds no common
      // value for two objects that hold one.
      return false;
  }
}

CComMultiPPG::CComMultiPPG(UINT titleId, UINT helpFileId, UINT docStringId, int dialogId,
                           std::vector<PageControlRow> table)
    : titleId_(titleId), helpFileId_(helpFileId), docStringId_(docStringId), dialogId_(dialogId),
      table_(std::move(table)) {}

// The first row with the id wins. The pointer leads into table_ and would dangle if the table were
// resized.
PageControlRow* CComMultiPPG::Row(int id) {
  for (PageControlRow& r : table_)
    if (r.id == id) return &r;
  return nullptr;
}

void CComMultiPPG::ClearModified() {
  for (PageControlRow& r : table_) r.modified = false;
}

void CComMultiPPG::AttachDialog(IPageDialog* dialog) {
  dialog_ = dialog;
  // Stays false while the controls are filled, so that change reports caused by loading are
  // ignored by OnControlChange.
  initialised_ = false;
  disabled_.clear();
  if (!dialog_) return;
  LoadValues();
  ClearModified();
  initialised_ = true;
}

HRESULT CComMultiPPG::SetObjects(ULONG count, IUnknown** objects) {
  // A null array is accepted with count 0, which just empties the list.
  if (!objects && count > 0) return E_POINTER;
  objects_.clear();
  for (ULONG i = 0; i < count; ++i) objects_.emplace_back(objects[i]);
  // Without an initialised dialog the objects are only held; AttachDialog loads them later.
  if (initialised_ && dialog_) {
    LoadValues();
    ClearModified();
  }
  return S_OK;
}

HRESULT CComMultiPPG::Show(int cmd) {
  if (!dialog_) return E_UNEXPECTED;
  dialog_->ShowWindow(cmd);
  return S_OK;
}

void CComMultiPPG::OnControlChange(int id) {
  if (!initialised_) return;
  if (!dirty_) {
    dirty_ = true;
    if (site_) site_->OnStatusChange(kPageStatusDirty | kPageStatusValidate);
  }
  if (site_) site_->OnStatusChange(kPageStatusDirty | kPageStatusValidate);
  // An id of 0 or less makes the page dirty without marking a row.
  if (id > 0)
    if (PageControlRow* r = Row(id)) r->modified = true;
}

HRESULT CComMultiPPG::Apply() {
  if (FAILED(Validate())) return E_UNEXPECTED;
  const HRESULT hr = ApplyValues();
  // After a failure the marks and the dirty state stay, so the next Apply tries the same rows
  // again.
  if (FAILED(hr)) return hr;
  ClearModified();
  dirty_ = false;
  return hr;
}

HRESULT CComMultiPPG::CommonValue(const std::string& property, VARIANT* out) const {
  // Overwrites out without freeing it, so the caller must not pass a VARIANT that still owns a
  // string or an object.
  VariantInit(out);
  bool haveReference = false;
  HRESULT result = S_OK;
  for (const auto& object : objects_) {
    Variant v;
    if (FAILED(GetPropertyByName(object.Get(), property, &v))) {
      result = S_FALSE;
      // The remaining objects are still compared, so differing values give E_FAIL even after an
      // unreadable one.
      continue;
    }
    if (!haveReference) {
      VariantCopy(out, &v);
      haveReference = true;
      continue;
    }
    Variant same;
    // The first readable object sets the type: a VT_I2 5 matches a reference of VT_I4 5 after
    // conversion. A value that cannot be converted counts as different.
    if (FAILED(VariantChangeType(&same, &v, 0, out->vt)) || !SamePropertyValue(*out, same)) {
      VariantClear(out);
      return E_FAIL;
    }
  }
  return result;
}

HRESULT CComMultiPPG::LoadControl(int id) {
  PageControlRow* row = Row(id);
  if (!row || !dialog_) return E_UNEXPECTED;
  Variant value;
  const HRESULT hr = CommonValue(row->property, &value);
  if (hr == S_FALSE) {
    // some object cannot give the property: disabled for the dialog's life
    if (std::find(disabled_.begin(), disabled_.end(), id) == disabled_.end()) disabled_.push_back(id);
  }
  // Checked on every load, so a control disabled once stays so after SetObjects, until
  // AttachDialog clears the list.
  if (std::find(disabled_.begin(), disabled_.end(), id) != disabled_.end()) dialog_->Enable(id, false);
  if (hr == S_FALSE) return hr;
  if (FAILED(hr)) {
    if (row->kind == PageControlKind::edit) dialog_->SetText(id, "");
    if (row->kind == PageControlKind::checkBox) dialog_->SetCheck(id, 1);
    return hr;
  }
  Variant i4;
  // With no objects the value is VT_EMPTY, which converts to 0 and to an empty text: a check box
  // is cleared and a list gets index 0.
  const bool isNumber = SUCCEEDED(VariantChangeType(&i4, &value, 0, VT_I4));
  switch (row->kind) {
    case PageControlKind::checkBox:
      if (isNumber) dialog_->SetCheck(id, i4.lVal != 0 ? 1 : 0);
      break;
    case PageControlKind::edit: {
      Variant text;
      if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        dialog_->SetText(id, tk::com::BstrToUtf8(text.bstrVal));
      else if (isNumber)
        dialog_->SetText(id, std::to_string(i4.lVal));
      break;
    }
    case PageControlKind::listBox:
    case PageControlKind::comboBox:
      if (isNumber) dialog_->SetSelection(id, i4.lVal);
      break;
  }
  return S_OK;
}

HRESULT CComMultiPPG::ApplyControl(int id) {
  PageControlRow* row = Row(id);
  if (!row || !dialog_) return E_UNEXPECTED;
  if (!row->modified) return S_FALSE;
  Variant value;
  switch (row->kind) {
    case PageControlKind::checkBox: {
      const int state = dialog_->GetCheck(id);
      // An indeterminate box holds no single value to write, so the objects keep theirs.
      if (state == 2) return S_FALSE;
      value.vt = VT_I4;
      value.lVal = state;
      break;
    }
    case PageControlKind::edit: {
      std::string text = dialog_->GetText(id);
      if (text.size() > kMaxEditText) text.resize(kMaxEditText);
      value.vt = VT_BSTR;
      value.bstrVal = tk::com::Utf8ToBstr(text);
      break;
    }
    case PageControlKind::listBox:
    case PageControlKind::comboBox:
      value.vt = VT_I4;
      value.lVal = dialog_->GetSelection(id);
      break;
  }
  // One refusal does not stop the loop; later objects are still written and the result stays
  // E_FAIL.
  HRESULT result = S_OK;
  for (const auto& object : objects_) {
    // A check box writes a boolean property as a boolean (true is -1 there).
    Variant boolean;
    // The type is read from each object in turn, as they may differ. If the read fails or gives
    // another type, the VT_I4 value is written below.
    if (row->kind == PageControlKind::checkBox &&
        SUCCEEDED(GetPropertyByName(object.Get(), row->property, &boolean)) && boolean.vt == VT_BOOL) {
      boolean.boolVal = value.lVal != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      if (FAILED(PutPropertyByName(object.Get(), row->property, boolean))) result = E_FAIL;
      continue;
    }
    if (FAILED(PutPropertyByName(object.Get(), row->property, value))) result = E_FAIL;
  }
  return result;
}

}  // namespace pel
