#include "compiler/interface/sink.h"

#include "compiler/frame/message_numbers.h"
#include "compiler/interface/access.h"
#include "compiler/interface/link.h"
#include "platform/com/guard.h"

namespace tk::comp::ifx {

using com::Bstr;
using com::ComPtr;
using com::Variant;

namespace {

constexpr int32_t kQueued = -1;  // a check that queued a standard parameter

// Argument `index` (natural order) of an event as passed.
VARIANT* Arg(DISPPARAMS* p, UINT index) {
  if (!p || index >= p->cArgs) return nullptr;
  return &p->rgvarg[p->cArgs - 1 - index];
}

// The value of an argument, through a reference.
Variant Value(DISPPARAMS* p, UINT index) {
  VARIANT* v = Arg(p, index);
  Variant out;
  if (!v) return out;
  if (v->vt == (VT_BYREF | VT_VARIANT)) {
    out = *v->pvarVal;
  } else if (v->vt & VT_BYREF) {
    VariantCopyInd(&out, v);
  } else {
    out = *v;
  }
  return out;
}

// The message argument: the variant it refers to.
VARIANT* Message(DISPPARAMS* p, UINT index) {
  VARIANT* v = Arg(p, index);
  if (v && v->vt == (VT_BYREF | VT_VARIANT)) return v->pvarVal;
  return nullptr;
}

int32_t Long(const VARIANT& v) {
  Variant out;
  if (v.vt == VT_I4) return v.lVal;
  if (FAILED(out.ChangeType(VT_I4, &v))) return 0;
  return out.lVal;
}

ItemPtr ItemArg(DISPPARAMS* p, UINT index) {
  const Variant v = Value(p, index);
  return AsItem(v);
}

}  // namespace

bool Sink::Advise(IIfxEditor* editor) {
  ComPtr<IConnectionPointContainer> container;
  if (!editor || FAILED(editor->QueryInterface(IConnectionPointContainer::iid, reinterpret_cast<void**>(&container)))) {
    return false;
  }
  if (FAILED(container->FindConnectionPoint(DIID_IfxEditorEvents, &point_)) || !point_) return false;
  if (FAILED(point_->Advise(static_cast<IDispatch*>(this), &cookie_))) {
    point_ = nullptr;
    return false;
  }
  return true;
}

void Sink::Unadvise() {
  pending_.clear();
  if (point_) {
    ComPtr<IConnectionPoint> point = std::move(point_);
    point->Unadvise(cookie_);
  }
}

HRESULT Sink::QueryOtherInterface(REFIID riid, void** ppv) {
  if (riid != DIID_IfxEditorEvents) return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

HRESULT Sink::GetTypeInfoCount(UINT* n) {
  if (!n) return E_POINTER;
  *n = 0;
  return S_OK;
}
HRESULT Sink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT Sink::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

bool Sink::Items(const VARIANT& value, std::vector<ItemPtr>* items, bool* several) const {
  *several = false;
  if (value.vt == VT_DISPATCH) {
    items->push_back(AsItem(value));
    return true;
  }
  if (value.vt != (VT_ARRAY | VT_DISPATCH) || !value.parray) return false;
  *several = true;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(value.parray, 1, &lo);
  SafeArrayGetUBound(value.parray, 1, &hi);
  for (LONG i = lo; i <= hi; ++i) {
    IDispatch* d = nullptr;
    SafeArrayGetElement(value.parray, &i, &d);
    items->push_back(AsItem(d));
    if (d) d->Release();
  }
  return true;
}

HRESULT Sink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT*) {
  try {
    int32_t answer = 0;
    if (link_.SinkEnabled()) {
      switch (id) {
        case IFXEV_CAN_INSERT: {
          ItemPtr parent = ItemArg(p, 1);
          answer = CanInsert(Value(p, 0), parent.Get(), Message(p, 2));
          break;
        }
        case IFXEV_CAN_DELETE:
          answer = CanDelete(Value(p, 0), Message(p, 2));
          break;
        case IFXEV_CAN_CHANGE:
          answer = kWrongVariant;
          break;
        case IFXEV_CAN_MOVE: {
          ItemPtr target = ItemArg(p, 2);
          answer = CanMove(Value(p, 0), target.Get(), Message(p, 3));
          break;
        }
        case IFXEV_INSERT:
        case IFXEV_DELETE:
        case IFXEV_MOVE:
          answer = Changed(Value(p, 0));
          break;
        case IFXEV_CHANGE: {
          const int32_t kind = Long(Value(p, 1));
          answer = kind == 0 ? Changed(Value(p, 0)) : ChangeKind(Value(p, 0), kind);
          break;
        }
        case IFXEV_COMMAND:
          link_.Command(Long(Value(p, 0)));
          break;
        case IFXEV_CAN_CHANGE_EX:
          answer = CanChangeEx(Value(p, 0), Long(Value(p, 1)), Value(p, 2), Message(p, 7));
          break;
        case IFXEV_ACCESS_CHANGE:
          link_.AccessChange(Long(Value(p, 0)));
          break;
        case IFXEV_HELP_REQUEST:
          if (Long(Value(p, 0)) == 1) link_.context().Help(kHelpContext);
          break;
        default:  // user attributes, layout, context menus: nothing to do
          break;
      }
    }
    if (result) {
      VariantClear(result);
      result->vt = VT_I4;
      result->lVal = answer;
    }
    return S_OK;
  } catch (...) {
    return tk::com::ReportCurrentExceptionFrom("tkcomp", DIID_IfxEditorEvents);
  }
}

Sink::Check Sink::NameCheck(IIfxItem* item, IIfxItem* parent, int32_t position) {
  Check check{0, NameOf(item)};
  const std::string& name = check.name;
  const LONG section = SectionKindOf(parent);
  const LONG level = LevelOf(parent);
  if (level < 0) {
    check.refusal = 50207;
    return check;
  }
  const auto positionTaken = [&](int s) {
    ItemPtr at = CollectionItem(ChildCollection(link_.section(s)).Get(), position);
    return at && IsStandardItem(at.Get());
  };
  if (section == IFX_KIND_INPUT || section == IFX_KIND_OUTPUT) {
    if (level >= 1) return check;
    const bool input = section == IFX_KIND_INPUT;
    if (link_.RefusedWhenReduced(name)) {
      check.refusal = 50448;
    } else if (input ? Link::IsInputRowName(name) : Link::IsOutputRowName(name)) {
      const int row = input ? InputRowOf(name) : OutputRowOf(name);
      pending_.push_back(input ? static_cast<uint32_t>(row) : (static_cast<uint32_t>(row) | kOutputCode));
      check.refusal = kQueued;
    } else if (positionTaken(input ? 0 : 1)) {
      check.refusal = input ? 50198 : 50199;
    } else if (input ? Link::IsOutputRowName(name) : Link::IsInputRowName(name)) {
      check.refusal = input ? 50197 : 50196;
    } else {
      check.refusal = link_.GeneralCheck(name);
    }
    return check;
  }
  if (section == IFX_KIND_STATIC) {
    if (level >= 1) {
      const std::string parentName = UpperCase(NameOf(parent));
      if (parentName == "MOP" || parentName == "TICKS" || parentName == "SQ_FLAGS") check.refusal = 50200;
      return check;
    }
    const int32_t display = link_.StaticPosition("S_DISPLAY");
    const int32_t flags = link_.StaticPosition("SQ_FLAGS");
    if (display >= 0 && flags >= 0 && position > display && position <= flags && positionTaken(3)) {
      check.refusal = 50200;
      return check;
    }
  } else if (level >= 1) {
    return check;
  }
  if (Link::IsInputRowName(name)) {
    check.refusal = 50196;
  } else if (Link::IsOutputRowName(name)) {
    check.refusal = 50197;
  } else {
    check.refusal = link_.GeneralCheck(name);
  }
  return check;
}

int32_t Sink::Answer(const std::vector<Check>& checks, bool several, VARIANT* message) {
  if (!pending_.empty()) {
    for (uint32_t code : pending_) link_.context().Post(8, static_cast<intptr_t>(code));
    pending_.clear();
    return kReplaced;
  }
  for (const Check& c : checks) {
    if (c.refusal <= 0) continue;
    const std::string text = link_.RefusalText(c.refusal, c.name);
    link_.context().Send(4, reinterpret_cast<intptr_t>(text.c_str()));
    if (message) {
      VariantClear(message);
      message->vt = VT_BSTR;
      message->bstrVal = Bstr(text).Detach();
    }
    return several ? kRefusedMany : kRefusedOne;
  }
  return kAllowed;
}

int32_t Sink::CanInsert(const VARIANT& value, IIfxItem* parent, VARIANT* message) {
  std::vector<ItemPtr> items;
  bool several = false;
  if (!Items(value, &items, &several)) return kWrongVariant;
  int32_t position = 0;
  if (message) {
    position = Long(*message);
    VariantClear(message);
    message->vt = VT_I4;
    message->lVal = position;
  }
  std::vector<Check> checks;
  for (const ItemPtr& item : items) checks.push_back(NameCheck(item.Get(), parent, position));
  return Answer(checks, several, message);
}

int32_t Sink::CanMove(const VARIANT& value, IIfxItem* target, VARIANT* message) {
  std::vector<ItemPtr> items;
  bool several = false;
  if (!Items(value, &items, &several)) return kWrongVariant;
  int32_t position = 0;
  if (message) {
    position = Long(*message);
    VariantClear(message);
    message->vt = VT_I4;
    message->lVal = position;
  }
  std::vector<Check> checks;
  for (const ItemPtr& item : items) {
    if (IsStandardItem(item.Get())) {
      checks.push_back({50202, NameOf(item.Get())});
    } else {
      checks.push_back(NameCheck(item.Get(), target, position));
    }
  }
  return Answer(checks, several, message);
}

int32_t Sink::CanDelete(const VARIANT& value, VARIANT* message) {
  std::vector<ItemPtr> items;
  bool several = false;
  if (!Items(value, &items, &several)) return kWrongVariant;
  std::vector<Check> checks;
  for (const ItemPtr& item : items) {
    const std::string name = NameOf(item.Get());
    if (SectionKindOf(item.Get()) == IFX_KIND_STATIC && IsStandardItem(item.Get())) {
      checks.push_back({50201, name});
    } else if (link_.context().IsBlockOperand(name) && link_.context().Send(9, msg::kAskDeleteOperand) == 2) {
      return kReplaced;
    }
  }
  return Answer(checks, several, message);
}

int32_t Sink::CanChangeEx(const VARIANT& value, int32_t kind, const VARIANT& newValue, VARIANT* message) {
  if (kind != 0) return kAllowed;
  if (value.vt == (VT_ARRAY | VT_DISPATCH)) return Answer({{50203, {}}}, true, message);
  if (value.vt != VT_DISPATCH) return kWrongVariant;
  ItemPtr item = AsItem(value);
  if (LevelOf(item.Get()) != 1) return kAllowed;
  if (newValue.vt != VT_BSTR) return kWrongVariant;
  const std::string name = com::BstrToUtf8(newValue.bstrVal);
  Check check{0, name};
  if (Link::IsInputRowName(name)) {
    check.refusal = 50196;
  } else if (Link::IsOutputRowName(name)) {
    check.refusal = 50197;
  } else {
    check.refusal = link_.GeneralCheck(name);
  }
  return Answer({check}, false, message);
}

int32_t Sink::Changed(const VARIANT& value) {
  std::vector<ItemPtr> items;
  bool several = false;
  if (!Items(value, &items, &several)) return kWrongVariant;
  link_.context().Send(7, link_.InterfaceType());
  for (const ItemPtr& item : items) {
    if (IsStandardItem(item.Get())) {
      link_.RefreshPresence();
      break;
    }
  }
  return kAllowed;
}

int32_t Sink::ChangeKind(const VARIANT& value, int32_t kind) {
  std::vector<ItemPtr> items;
  bool several = false;
  if (!Items(value, &items, &several)) return kWrongVariant;
  if (kind == 1) {
    link_.SinkOff();
    for (const ItemPtr& item : items) {
      if (!item) continue;
      if (KindOf(item.Get()) == IFX_KIND_DECLREF) {
        SetComment(item.Get(), {});
        item->put_PropertyState(IFX_PROP_COMMENT, IFX_STATE_LOCKED);
      } else {
        item->put_PropertyState(IFX_PROP_COMMENT, IFX_STATE_FREE);
      }
    }
    link_.SinkOn();
  } else if (kind == 4 && link_.access()) {
    for (const ItemPtr& item : items) link_.access()->RefreshByName(NameOf(item.Get()));
  }
  return kAllowed;
}

}  // namespace tk::comp::ifx
