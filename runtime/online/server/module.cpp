// qoronline's entry points: the monitor manager and the data block class.
// The library stays loaded once it has served: the window layer's tables
// (hidden windows, timers, registered messages) are made on first use.
#include "platform/com/server.h"
#include "runtime/online/monitor_manager.h"

namespace {

const tk::com::ServerClass kOnlineClasses[] = {
    {CLSID_TqMonitorManager, kProgIdTqMonitorManager, kViProgIdTqMonitorManager, "TqMonitorManager Class",
     &tk::com::CreateComObjectFor<qor::online::CTqMonitorManager>},
    {CLSID_TqDB, kProgIdTqDB, kViProgIdTqDB, "TqDB Class", &tk::com::CreateComObjectFor<qor::online::CTqDB>},
};

}  // namespace

TK_COM_PINNED_SERVER_ENTRY_POINTS(kOnlineClasses)
