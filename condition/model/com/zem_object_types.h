// The COM class ZemObjectTypes: one object set, and the catalogue behind it.
#pragma once

#include <new>

#include "condition/model/catalogue/object_type_set.h"
#include "condition/model/com/com_guard.h"
#include "platform/com/object.h"

namespace zem {

// Private interface of ZemObjectTypes: how a condition of this server
// reaches the set behind an IZemSetDescription it is given (to listen to
// its changes).
struct IZemObjectTypesPriv : IUnknown {
  // The caller of ObjectSet gets a plain pointer into the COM object, without a reference of its
  // own. It must keep this interface for as long as it uses the set.
  TK_COM_INTERFACE(IZemObjectTypesPriv, IUnknown, "{4C1E9B52-7A3D-4F0E-9D61-2B8C5A7E3F14}")
  virtual CObjectTypeSet* ObjectSet() = 0;
};

// Thin COM shell over two objects: the set calls go to set_, which belongs to this instance, and
// the IZemMetaDescription calls go to catalog_, which instances may share. A type added through
// one instance therefore reaches the catalogue that others built on it use, while Add and Remove
// are directed at this instance's set.
class CZemObjectTypes final : public tk::com::ComObject<IZemSetDescription, IZemSetConfigure,
                                                        IZemMetaDescription, IZemObjectTypesPriv> {
 public:
  // The same catalogue goes to both members, so the set and the catalogue calls refer to the same
  // types. It is held by reference and must outlive this object.
  explicit CZemObjectTypes(CObjectTypeCatalog& catalog = CObjectTypeCatalog::Get())
      : catalog_(catalog), set_(catalog) {}

  // Class-object creator.
  static HRESULT Create(REFIID riid, void** ppv) noexcept;

  CObjectTypeSet* ObjectSet() override { return &set_; }

  // IZemSetDescription
  HRESULT IsElementContained(LONG elemId, VARIANT_BOOL* p) override {
    // Pattern of the methods below: Guard, inside, turns exceptions into result codes, and
    // Guarded, outside, is given the iid of the interface the method belongs to. A method moved to
    // another interface needs its iid changed too.
    return Guarded(IZemSetDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return set_.IsElementContained(elemId, p); }); });
  }
  HRESULT IsCmdContained(LONG cmdId, VARIANT_BOOL* p) override {
    return Guarded(IZemSetDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return set_.IsCmdContained(cmdId, p); }); });
  }
  HRESULT GetCountObjects(LONG* p) override {
    return Guarded(IZemSetDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return set_.GetCountObjects(p); }); });
  }
  HRESULT GetObjectInfoByIndex(LONG i, ZemMetaObjectDesc* p) override {
    // The index counts within this set. It is not interchangeable with the index of
    // GetObjectTypeInfoByIndex, which is passed to the catalogue.
    return Guarded(IZemSetDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return set_.GetObjectInfoByIndex(i, p); }); });
  }
  HRESULT GetAllObjectInfos(SHORT n, ZemMetaObjectDesc* p) override {
    // The array length is a SHORT although GetCountObjects answers a LONG, so one call can name at
    // most 32767 entries; a count of 40000 narrowed to SHORT would arrive as -25536.
    return Guarded(IZemSetDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return set_.GetAllObjectInfos(n, p); }); });
  }
  HRESULT GetObjectInfoByElementId(LONG id, ZemMetaObjectDesc* p) override {
    return Guarded(IZemSetDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return set_.GetObjectInfoByElementId(id, p); }); });
  }
  HRESULT GetCountDynamicObjectsInSet(LONG* p) override {
    return Guarded(IZemSetDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return set_.GetCountDynamicObjectsInSet(p); }); });
  }
  HRESULT GetIdsOfDynamicObjectsInSet(SHORT n, LONG* p) override {
    // The caller provides the array and states its length; GetCountDynamicObjectsInSet gives the
    // count to size it by.
    return Guarded(IZemSetDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return set_.GetIdsOfDynamicObjectsInSet(n, p); });
    });
  }
  HRESULT IsIdentifierContained(BSTR m, VARIANT_BOOL* p) override {
    return Guarded(IZemSetDescription::iid, [&]() -> HRESULT {
      // The lookups by identifier also hand the set this object's IZemSetDescription, which the
      // lookups by id do not. The cast names the one base that is meant among the four interfaces.
      return Guard([&] { return set_.IsIdentifierContained(m, p, static_cast<IZemSetDescription*>(this)); });
    });
  }
  HRESULT GetObjectInfoByIdentifier(BSTR m, ZemMetaObjectDesc* p) override {
    return Guarded(IZemSetDescription::iid, [&]() -> HRESULT {
      return Guard(
          [&] { return set_.GetObjectInfoByIdentifier(m, p, static_cast<IZemSetDescription*>(this)); });
    });
  }

  // IZemSetConfigure
  HRESULT Remove(LONG elemId) override {
    // Directed at the set only. Removing the type's description from the catalogue is the separate
    // call RemoveObjectMetaDescription.
    return Guarded(IZemSetConfigure::iid,
                   [&]() -> HRESULT { return Guard([&] { return set_.Remove(elemId, true); }); });
  }
  HRESULT Add(LONG elemId) override {
    return Guarded(IZemSetConfigure::iid,
                   [&]() -> HRESULT { return Guard([&] { return set_.Add(elemId, true); }); });
  }
  HRESULT LoadSet(BSTR target) override;

  // IZemMetaDescription
  HRESULT GetElementBaseId(LONG id, ElementConstants* p) override {
    // From here on the calls bypass set_, so an answer does not tell whether the type is contained
    // in this object's set; IsElementContained is the question for that.
    return Guarded(IZemMetaDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return catalog_.GetElementBaseId(id, p); }); });
  }
  HRESULT GetCmdBaseId(LONG id, CommandConstants* p) override {
    return Guarded(IZemMetaDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return catalog_.GetCmdBaseId(id, p); }); });
  }
  HRESULT GetElementIdOfCmdId(LONG id, LONG* p) override {
    return Guarded(IZemMetaDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return catalog_.GetElementIdOfCmdId(id, p); }); });
  }
  HRESULT GetCmdIdOfElementId(LONG id, LONG* p) override {
    return Guarded(IZemMetaDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return catalog_.GetCmdIdOfElementId(id, p); }); });
  }
  HRESULT GetObjectTypeInfoByElementId(LONG id, ZemMetaObjectDesc* p) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return catalog_.GetObjectTypeInfoByElementId(id, p); });
    });
  }
  HRESULT GetParamInfoByElementId(LONG id, LONG i, ZemMetaParamDesc* p) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return catalog_.GetParamInfoByElementId(id, i, p); });
    });
  }
  HRESULT GetCountObjectTypes(LONG* p) override {
    return Guarded(IZemMetaDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return catalog_.GetCountObjectTypes(p); }); });
  }
  HRESULT GetCountParamOfType(LONG id, ZemMetaParamSpecifier s, LONG* p) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return catalog_.GetCountParamOfType(id, s, p); });
    });
  }
  HRESULT GetObjectTypeInfoByIndex(LONG i, ZemMetaObjectDesc* p) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return catalog_.GetObjectTypeInfoByIndex(i, p); });
    });
  }
  HRESULT GetParamInfoByIndex(LONG i, LONG j, ZemMetaParamDesc* p) override {
    // Both positions are indexes, the type's in the catalogue and then the parameter's.
    // GetParamInfoByElementId takes the element id in place of the first.
    return Guarded(IZemMetaDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return catalog_.GetParamInfoByIndex(i, j, p); }); });
  }
  HRESULT GetElementIdFromName(BSTR n, LONG* p) override {
    return Guarded(IZemMetaDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return catalog_.GetElementIdFromName(n, p); }); });
  }
  HRESULT AddObjectMetaDescription(BSTR d, LONG* problem, LONG* id) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return catalog_.AddObjectMetaDescription(d, problem, id); });
    });
  }
  HRESULT AddObjectMetaDescriptions(BSTR d, LONG* n, LONG** problems, LONG** ids) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      // The two arrays come back through pointers to pointers, whereas GetIdsOfDynamicObjects
      // works on an array the caller passes in.
      return Guard([&] { return catalog_.AddObjectMetaDescriptions(d, n, problems, ids); });
    });
  }
  HRESULT RemoveObjectMetaDescription(LONG id) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      // Acts on the catalogue and so is not limited to this instance: other objects built on the
      // same catalogue look up their types there too.
      return Guard([&] { return catalog_.RemoveObjectMetaDescription(id); });
    });
  }
  HRESULT UpdateObjectMetaDescription(LONG id, BSTR d, LONG* problem) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return catalog_.UpdateObjectMetaDescription(id, d, problem); });
    });
  }
  HRESULT GetDescriptionOfDynamicObject(LONG id, BSTR* p) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return catalog_.GetDescriptionOfDynamicObject(id, p); });
    });
  }
  HRESULT GetDescriptionOfDynamicObjects(SHORT n, LONG* ids, BSTR* p) override {
    // The length n describes the ids passed in; a single BSTR comes back for all of them together.
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return catalog_.GetDescriptionOfDynamicObjects(n, ids, p); });
    });
  }
  HRESULT GetCountDynamicObjects(LONG* p) override {
    return Guarded(IZemMetaDescription::iid,
                   [&]() -> HRESULT { return Guard([&] { return catalog_.GetCountDynamicObjects(p); }); });
  }
  HRESULT GetIdsOfDynamicObjects(SHORT n, LONG* ids) override {
    return Guarded(IZemMetaDescription::iid, [&]() -> HRESULT {
      return Guard([&] { return catalog_.GetIdsOfDynamicObjects(n, ids); });
    });
  }

 private:
  // No exception leaves a COM method.
  template <class F>
  static HRESULT Guard(F&& f) noexcept {
    // Guard is noexcept, so an exception that got past these handlers would end the process. The
    // bad_alloc handler has to stand first, or the general one would report lack of memory as
    // E_UNEXPECTED.
    try {
      return f();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  // Declared before set_ and not owned; destroying this object leaves the catalogue and the types
  // in it alone.
  CObjectTypeCatalog& catalog_;
  // Held by value, so the pointer from ObjectSet becomes invalid together with this object.
  CObjectTypeSet set_;
};

}  // namespace zem
