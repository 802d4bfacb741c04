// The clipboard format of condition XML, shared by the condition server,
// the condition controls and the containers that pass condition data on.
#pragma once

// The clipboard format of condition XML (8-bit text with a terminating
// zero), registered by name in the process.
inline constexpr const char* kZemXmlFormatName = "CF_ZEM_XML";
