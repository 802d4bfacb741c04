// tkdemo: shows what the foundation does until the editor program exists.
// It loads the language resources, stores a block window layout in the
// registry through the editor's registry classes (which go through the
// registry wrappers of tkcomp), reads it back and lists the registry tree.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/layout_records.h"
#include "app/reg_exception.h"
#include "app/regive.h"
#include "app/tq_app.h"
#include "compiler/registry/z9reg.h"
#include "platform/registry/store.h"
#include "platform/resources/language_resources.h"

namespace {

// One block window whose layout is stored and restored.
class DemoFrame : public IRegable {
 public:
  explicit DemoFrame(int n) {
    layout_.placement.showCmd = SW_SHOWNORMAL;
    layout_.placement.rcNormalPosition = {20 * n, 20 * n, 640 + 20 * n, 480 + 20 * n};
    layout_.zOrder = static_cast<DWORD>(n);
    layout_.mainView.words[0] = 2;  // single chain view
    layout_.mainView.words[5] = 100;
  }
  DemoFrame() = default;
  void StoreLayout(CRegive& key) override {
    if (key.IsReading())
      ReadBlockWindowLayout(key, layout_);
    else
      WriteBlockWindowLayout(key, layout_);
  }
  const BlockWindowLayout& Layout() const { return layout_; }

 private:
  BlockWindowLayout layout_;
};

void ListTree(CRegkey& key, const std::string& name, int depth) {
  std::printf("%*s%s\n", depth * 2, "", name.c_str());
  for (DWORD i = 0; i < key.ValueCount(); ++i)
    std::printf("%*s  = %s\n", depth * 2, "", key.NameOfValueAt(i).c_str());
  for (DWORD i = 0; i < key.SubKeyCount(); ++i) {
    CRegkey sub(key, i);
    ListTree(sub, key.NameOfSubKeyAt(i), depth + 1);
  }
}

int Usage(int rc) {
  std::printf(
      "usage: tkdemo [--language LETTER]\n"
      "Shows what is built so far: the editor program itself does not exist yet.\n"
      "The registry store is $TK_REGISTRY, else ~/.config/tkeditor/registry.db.\n"
      "Language letters: a German, b English, c French, d Spanish, e Italian, j Japanese.\n");
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  char language = 'b';
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return Usage(0);
    if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc &&
        tk::resources::IsLanguageLetter(argv[i + 1][0]) && argv[i + 1][1] == '\0') {
      language = argv[++i][0];
      continue;
    }
    std::fprintf(stderr, "tkdemo: unknown argument \"%s\"\n", argv[i]);
    return Usage(2);
  }

  if (const std::string problem = tk::registry::DefaultStoreProblem(); !problem.empty()) {
    std::fprintf(stderr, "tkdemo: %s\n", problem.c_str());
    return 1;
  }

  std::printf("tkdemo: the foundation of the Z9 sequence editor (the editor itself is not built yet)\n\n");

  auto& res = tk::resources::AppResources();
  if (!res.Load(language)) {
    std::fprintf(stderr, "tkdemo: %s\n", res.StartupProblem().c_str());
    return 1;
  }
  std::printf("language resources: '%c' loaded; application title (57344): %s\n", res.Language(),
              res.LoadString(57344).value_or("?").c_str());

  std::printf("registry store: %s\n", tk::registry::DefaultStorePath().c_str());
  std::printf("host registry server: %s\n\n", Z9RegServiceIsEnabled() ? "on" : "off");

  CTqApp app(res.LoadString(57344).value_or(CTqApp::kDefaultAppName));
  const std::string workspace = app.GetWorkspaceKeyPath();
  try {
    std::vector<DemoFrame> frames{DemoFrame(0), DemoFrame(1), DemoFrame(2)};
    std::vector<IRegable*> frameLinks;
    for (auto& f : frames) frameLinks.push_back(&f);
    DocumentLayout doc;
    doc.object.identity = {17825793, 42, 17825794, 1, 17825795, 1};
    doc.parentPath = "Demo\\Program\\Blocks";
    {
      CRegive anyDoc(CRegive::Write, HKEY_CURRENT_USER, workspace + "\\StoredLayouts\\AnyDoc");
      WriteDocumentLayout(anyDoc, doc, frameLinks);
    }
    std::printf("stored a block window layout with %zu frames\n", frames.size());

    DemoFrame restored;
    std::vector<IRegable*> one{&restored};
    CRegive anyDoc(CRegive::Read, HKEY_CURRENT_USER, workspace + "\\StoredLayouts\\AnyDoc");
    FrameRestorePlan plan = ReadDocumentLayout(anyDoc, one);
    const RECT& rc = restored.Layout().placement.rcNormalPosition;
    std::printf("restored into a document with one frame: keeps %zu, creates %zu more; "
                "frame 0 at (%d,%d)-(%d,%d)\n\n",
                plan.keep, plan.create, rc.left, rc.top, rc.right, rc.bottom);

    CRegkey root(HKEY_CURRENT_USER, workspace);
    std::printf("registry below HKEY_CURRENT_USER\\%s:\n", workspace.c_str());
    ListTree(root, "Workspace_V5.1", 0);
  } catch (const CRegException& e) {
    std::fprintf(stderr, "tkdemo: registry error:\n%s\n", e.m_text.c_str());
    return 1;
  }
  return 0;
}
