// qorrecomp's entry points and its one class.
#include "platform/com/server.h"
#include "runtime/recomp/recompiler.h"

namespace {

const tk::com::ServerClass kRecompilerClasses[] = {
    {CLSID_TqRecompiler, kProgIdTqRecompiler, kViProgIdTqRecompiler, "TqRecompiler Class",
     &tk::com::CreateComObjectFor<qor::recomp::CTqRecompiler>},
};

}  // namespace

TK_COM_SERVER_ENTRY_POINTS(kRecompilerClasses)
