// The document's side of the diagnostic structures.
#include "app/doc/diag_structures.h"
#include "app/doc/doc_app.h"
#include "app/doc/doc_hooks.h"
#include "app/doc/tq_doc.h"
#include "platform/resources/language_resources.h"

namespace {

constexpr UINT kProgressDiagnostics = 50182;
constexpr UINT kIdleDiagnosticsDeleted = 50183;
constexpr int32_t kMsgDiagnosticNameTwice = 7640;
constexpr int32_t kLocationStepComment = 920;

}  // namespace

// Returns 0 without a link or when the writer fails; the delete path returns 1 whether or not
// there was anything to delete.
int CTqDoc::WriteDiagnosticStructures(bool alarms) {
  if (!m_link) return 0;
  CDiagStructureWriter writer;
  writer.Begin(*m_link);
  int result = 1;
  if (alarms) {
    tk::doc::Progress(kProgressDiagnostics);
    CDiagEnvironment env;
    env.compiler = m_compiler.get();
    env.nameExtension = DocApp().nameExtension;
    env.duplicateName = [this](int number) {
      CCompileMessageCopy copy;
      copy.message = gc_message{kLocationStepComment, number, 0, 0, kMsgDiagnosticNameTwice};
      m_messages->AddMessage(copy);
    };
    // The writer counts 0..100 and the notices get ten times that: 12, reached once the old
    // structures are gone, is passed on as 120.
    env.progress = [this](int position) { Services().Notices().SetProgressPos(position * 10); };
    result = writer.Write(*m_block, env);
    tk::doc::Progress(0);
  } else {
    SetIdleText(tk::resources::AppResources().LoadString(kIdleDiagnosticsDeleted).value_or(std::string()));
    writer.Delete();
  }
  // Both paths meet here, so the model lock taken by Begin is given back before the result is
  // returned.
  writer.End();
  return result;
}
