// The entry points of tkhostext, bound by name by the host's tools and by the
// editor's cross-reference provider.
#include "host/objbase/aut.h"
#include "hostext/hostext_app.h"
#include "hostext/page/lamvex_dlg.h"
#include "hostext/xref_texts.h"
#include "platform/com/bstr.h"

#define TK_HOSTEXT_API extern "C" __attribute__((visibility("default")))

namespace {

// The pages the host's documentation tool asked for, each until the host
// ends it; the set lives as long as the process has the library loaded.
tk::hostext::CLamvexPages& Pages() {
  static tk::hostext::CLamvexPages& pages = *new tk::hostext::CLamvexPages;
  return pages;
}

// An invalid list of steps goes to the host's error service.
void ReportInvalidList() { AUTLogError0("TKR", 7610, 7610, 3); }

int EditDescription(HWND* windows, int* count, const BSTR* description) {
  tk::hostext::CLamvexDlg::reportInvalidList = &ReportInvalidList;
  try {
    const std::string text =
        description != nullptr && *description != nullptr ? tk::com::BstrToUtf8(*description) : std::string();
    return Pages().Edit(tk::hostext::TheApp(), windows, count, text);
  } catch (...) {
    return -1;
  }
}

}  // namespace

// The print-description page of a block type. `objectType` and `reserved`
// are not used; the description is only read. The page's handle goes into
// the first element of windows[0..*count) that is 0 (see CLamvexPages::Edit
// for the results).
TK_HOSTEXT_API int EditPrintTypeDescription(long objectType, HWND* windows, int* count, BSTR* description,
                                            long reserved) {
  (void)objectType;
  (void)reserved;
  return EditDescription(windows, count, description);
}

// The same for a block object of the host's project; the page does not
// depend on the object.
TK_HOSTEXT_API int EditPrintObjectDescription(void* object, HWND* windows, int* count, BSTR* description,
                                              long reserved) {
  (void)object;
  (void)reserved;
  return EditDescription(windows, count, description);
}

// text1 holds 512 bytes, text2 1024.
TK_HOSTEXT_API int XrefUlongToChar(const char* language, unsigned blockLanguage, unsigned kind, int b, int c,
                                   int d, int e, char* text1, char* text2) {
  if (text1 == nullptr || text2 == nullptr) return -1;
  try {
    return tk::hostext::XrefUlongToChar(tk::hostext::TheApp(), language, blockLanguage, kind, b, c, d, e,
                                        text1, text2);
  } catch (...) {
    text1[0] = '\0';
    text2[0] = '\0';
    return -2;
  }
}
