// The runtime recompiler: rebuilds the chart of a compiled sequencer block
// from one of its instance data blocks in the host project, through the
// document factory it is given.
#pragma once

#include "host/objbase/aut.h"
#include "platform/com/object.h"
#include "runtime/include/qor_interfaces.h"

namespace qor::recomp {

class CTqRecompiler final : public tk::com::ComObject<ITqRecompiler> {
 public:
  CTqRecompiler() = default;
  void FinalRelease() override { CloseSet(); }

  // S_OK when the chart was rebuilt; S_FALSE when the object cannot be
  // found or its data are not those of a compiled sequencer block, or do not
  // describe a chart; the factory then has been given nothing or what it
  // holds must be dropped.
  HRESULT OpenTakroBlock(ITqDocFactory* pFactory, LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID,
                         LONG EnvType, LONG EnvID) override;
  HRESULT OpenTakroBlockPath(ITqDocFactory* pFactory, LONG* ObjType, LONG* ObjID, LONG* UnitType,
                             LONG* UnitID, LONG* EnvType, LONG* EnvID, BSTR PhysicalPath) override;

 private:
  HRESULT Rebuild(ITqDocFactory* factory, HAUTOBJ object);
  void CloseSet();

  HAUTSET m_set = nullptr;  // open from an open until the next one or the end
};

}  // namespace qor::recomp
