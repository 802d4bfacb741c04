// qorvisu's entry points and its one class.
#include "platform/com/server.h"
#include "runtime/visu/takro_visu.h"

namespace {

const tk::com::ServerClass kVisuClasses[] = {
    {CLSID_TakroVisu, kProgIdTakroVisu, kViProgIdTakroVisu, "TakroVisu Class",
     &tk::com::CreateComObjectFor<qor::visu::CTakroVisu>},
};

}  // namespace

TK_COM_SERVER_ENTRY_POINTS(kVisuClasses)
