// Our COM layer in one include.
#pragma once

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection.h"
#include "platform/com/dispatch.h"
#include "platform/com/enumerators.h"
#include "platform/com/errorinfo.h"
#include "platform/com/guard.h"
#include "platform/com/guid.h"
#include "platform/com/local_server.h"
#include "platform/com/object.h"
#include "platform/com/safearray.h"
#include "platform/com/server.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
