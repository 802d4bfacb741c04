// The interface editor's event sink: refuses edits that would break the
// sequencer's part of the interface and turns the insertion of a standard
// parameter by name into its proper creation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/interface/calls.h"

namespace tk::comp::ifx {

class Link;

class Sink final : public com::ComObject<IDispatch> {
 public:
  explicit Sink(Link& link) : link_(link) {}

  // Advises the sink on the editor object; false when that fails.
  bool Advise(IIfxEditor* editor);
  void Unadvise();

  HRESULT GetTypeInfoCount(UINT* n) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override;

  // The answers, as the editor gets them (the message variant is updated).
  int32_t CanInsert(const VARIANT& items, IIfxItem* parent, VARIANT* message);
  int32_t CanDelete(const VARIANT& items, VARIANT* message);
  int32_t CanMove(const VARIANT& items, IIfxItem* target, VARIANT* message);
  int32_t CanChangeEx(const VARIANT& items, int32_t kind, const VARIANT& value, VARIANT* message);
  int32_t Changed(const VARIANT& items);  // Insert, Delete, Move, Change kind 0
  int32_t ChangeKind(const VARIANT& items, int32_t kind);

 protected:
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override;

 private:
  struct Check {
    int32_t refusal = 0;  // resource id, 0 allowed
    std::string name;
  };
  Check NameCheck(IIfxItem* item, IIfxItem* parent, int32_t position);
  int32_t Answer(const std::vector<Check>& checks, bool several, VARIANT* message);
  bool Items(const VARIANT& value, std::vector<ItemPtr>* items, bool* several) const;

  Link& link_;
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  std::vector<uint32_t> pending_;
};

}  // namespace tk::comp::ifx
