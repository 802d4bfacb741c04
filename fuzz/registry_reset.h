// The registry store of an input: a new store in memory for each, opened
// from the image of an empty store made once. Opening an image costs less
// than deleting the last input's keys one by one.
#pragma once

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"

namespace tkfuzz {

// Makes an empty store in memory the default store.
inline void EmptyMemoryStore() {
  static const std::string& image = *new std::string(tk::registry::Store::OpenImage("")->Image());
  LONG error = ERROR_SUCCESS;
  tk::registry::UseDefaultStore(tk::registry::Store::OpenImage(image, &error));
  Require(error == ERROR_SUCCESS, "open an empty store");
}

}  // namespace tkfuzz
