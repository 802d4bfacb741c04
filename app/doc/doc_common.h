// What several sources of the document share.
#pragma once

#include "front/tq_error.h"
#include "platform/base/types.h"

namespace doc_detail {

// Progress text while the chart is checked.
inline constexpr UINT kProgressCheck = 50188;

// The alarm classes the chart's messages need in the host project.
inline constexpr const char* kAlarmClasses[] = {"TAKRO_INTERLOCK_ERROR", "TAKRO_SUPERVISION_FAULT"};

// Shows message `number` to the user.
inline void Report(LONG number) { CTqError error(number, 0, 3); }

}  // namespace doc_detail
