// The editor's automation object as the host creates it: the class the
// editor program (tkeditor) serves as a local server and the host calls.
// The host owns this contract; the editor implements it.
#pragma once

inline constexpr const char* kTkEditorAutomationClsid = "{193697AB-66D0-41CB-B825-557753267749}";
inline constexpr const char* kTkEditorAutomationProgId = "tkeditor.Document";
