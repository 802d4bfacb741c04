// qorblock's entry points: only the block object is registered and
// creatable; its nodes and document factory are made inside the library.
// The library stays loaded once it has served: the window layer's tables
// (hidden window, timers, registered messages) are made on first use.
#include "platform/com/server.h"
#include "runtime/block/block.h"

namespace {

const tk::com::ServerClass kBlockClasses[] = {
    {CLSID_TqBlock, kProgIdTqBlock, kViProgIdTqBlock, "TqBlock Class",
     &tk::com::CreateComObjectFor<qor::CTqBlock>},
};

}  // namespace

TK_COM_PINNED_SERVER_ENTRY_POINTS(kBlockClasses)
