// The editor's automation object (a local server: the program tkeditor) as
// its clients create it.
#pragma once

inline constexpr const char* kTkEditorAutomationClsid = "{193697AB-66D0-41CB-B825-557753267749}";
inline constexpr const char* kTkEditorAutomationProgId = "tkeditor.Document";
