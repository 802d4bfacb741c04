// The XML texts embedded in the condition server, registered with the XML
// layer as "ZEMXML/<name>" (loaded through "res://<module>/ZEMXML/<name>").
#pragma once

#include <string_view>

namespace zem {

inline constexpr std::string_view kObjectDescriptionResource = "Z9ZemObjectDescription.xml";
inline constexpr std::string_view kObjectSetOvrinResource = "Z9ZemObjectSetOvrin.xml";
inline constexpr std::string_view kObjectSetVK2Resource = "Z9ZemObjectSetVK2.xml";

// Registers the three texts once per process (per copy of this code).
void RegisterZemXmlResources();

}  // namespace zem
