// The window layer's side of the document's long operations, reached
// through the application state: each does nothing while it is not set.
#pragma once

#include "app/doc/doc_app.h"

namespace tk::doc {

inline void Progress(UINT id) {
  if (auto& progress = DocApp().progressText) progress(id);
}
inline void ShowMessageBar() {
  if (auto& show = DocApp().showMessageBar) show();
}
inline void PumpMessages() {
  if (auto& pump = DocApp().pumpMessages) pump();
}

}  // namespace tk::doc
