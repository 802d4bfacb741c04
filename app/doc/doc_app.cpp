/*
 * Creates the one shared application state on the first call.
 */
#include "app/doc/doc_app.h"

CDocAppState& DocApp() {
  static CDocAppState& state = *new CDocAppState;  // never destroyed
  return state;
}
