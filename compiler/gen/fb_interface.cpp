#include "compiler/gen/fb_interface.h"
