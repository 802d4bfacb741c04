// The server library's entry points.
#include "host/ifxeditor/editor.h"

namespace {

const tk::com::ServerClass kClasses[] = {
    {CLSID_IfxEditor, kIfxEditorProgId, nullptr, "Block interface editor",
     &tk::com::CreateComObjectFor<tk::ifx::Editor>},
};

}  // namespace

TK_COM_PINNED_SERVER_ENTRY_POINTS(kClasses)
