// The main window's scheme-library command.
#include "maker_app/quillo_jar_dlg.h"
#include "maker_app/scheme_editor_dlg.h"

void CQuilloJarDlg::OnEditSchemeLibrary() {
  CSchemeEditorDlg editor(this);
  editor.Program = &m_session.Program();
  editor.DoModal();
}
