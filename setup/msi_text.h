// Reading installer texts into buffers of a given size (private to setup/).
#pragma once

#include <string>

#include "platform/installer/msi.h"

namespace tk::setup::detail {

// Reads a property as into a buffer of `buffer` characters (terminator
// included): `rc` is the installer's answer, the value what the buffer got.
// `buffer` 0 asks for the size first and reads the whole value.
std::string GetPropertyText(MSIHANDLE install, const std::string& name, std::size_t buffer, UINT& rc);

// The same for a text field of a record.
std::string GetRecordText(MSIHANDLE record, UINT field, std::size_t buffer, UINT& rc);

// Decimal value of a text as the C library's atoi reads it.
int DecimalOf(const std::string& text);

// The current time formatted by strftime.
std::string TimeText(const char* format);

}  // namespace tk::setup::detail
