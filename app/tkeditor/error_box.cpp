#include "app/tkeditor/error_box.h"

#include <cstdio>
#include <string>

#include "app/tkeditor/auto_doc.h"
#include "front/background_check.h"
#include "host/objbase/aut.h"
#include "host/objbase/objbase.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"

namespace {

using tk::resources::MessageButtons;

constexpr int kAnswerCancel = 2;

// Logged where no user answers: a question counts as "No" (or Cancel where
// it offers no "No"), as the host answers it without a user.
int Logged(const tk::objbase::ErrorBox& error) {
  std::fprintf(stderr, "%s%s%s\n", error.title.c_str(), error.title.empty() ? "" : ": ", error.text.c_str());
  if (!error.question) return AUT_ANSWER_OK;
  return error.buttons == MessageButtons::kOkCancel ? kAnswerCancel : AUT_ANSWER_NO;
}

int Shown(const tk::objbase::ErrorBox& error) {
  if (AutomationQuietMode() || AfxGetMainWnd() == nullptr) return Logged(error);
  // The text goes to the log as well, so that what the user was told can
  // be read afterwards.
  std::fprintf(stderr, "%s%s%s\n", error.title.c_str(), error.title.empty() ? "" : ": ", error.text.c_str());
  const bool asks = error.question && error.buttons != MessageButtons::kOk;
  UINT type = MB_OK;
  if (asks) {
    switch (error.buttons) {
      case MessageButtons::kOkCancel: type = MB_OKCANCEL; break;
      case MessageButtons::kYesNoCancel: type = MB_YESNOCANCEL; break;
      default: type = MB_YESNO; break;
    }
    type |= MB_ICONQUESTION;
  } else if (error.severity >= 3) {
    type = MB_ICONERROR;
  } else if (error.severity == 2) {
    type = MB_ICONWARNING;
  } else {
    type = MB_ICONINFORMATION;
  }
  // The host's answers are the message box's.
  switch (AfxMessageBox(error.text, type, error.title)) {
    case IDYES: return AUT_ANSWER_YES;
    case IDNO: return AUT_ANSWER_NO;
    case IDCANCEL: return kAnswerCancel;
    default: return AUT_ANSWER_OK;
  }
}

}  // namespace

void InstallErrorBox() {
  tk::objbase::SetErrorBox(RouteWorkerErrors(&Shown, [](const tk::objbase::ErrorBox& error) { Logged(error); }));
}

void RemoveErrorBox() { tk::objbase::SetErrorBox(nullptr); }
