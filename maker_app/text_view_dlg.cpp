/*
 * Shows one chapter's text read-only, as it looks with the project's formatting rules applied, and
 * steps through the project's rows. Row selects the chapter, FilePath follows from it, and the two
 * check boxes feed NeedsTidy and HtmlToTxt. Opening, changing a box, changing row and accepting
 * new rules all end in LoadChapterText, which reads the file again, so rules never run on text
 * already formatted here. Only the rule list is written back to the project's settings; the check
 * box states stay in the dialog.
 */
#include "maker_app/text_view_dlg.h"

#include <QCheckBox>
#include <QLabel>

#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/text/path_split.h"
#include "framework/colors.h"
#include "framework/data_exchange.h"
#include "framework/ids.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "book_engine/project_model/project.h"
#include "maker_app/scheme_editor_dlg.h"
#include "skin/color_edit.h"
#include "skin/skin_button.h"
#include "resources/maker/maker_resources.h"

namespace maker {

using namespace book;
using fw::G;

namespace {

using Dlg = CTextViewDlg;

const fw::Notify<Dlg> kNotifications[] = {
    {res::IDC_TEXTVIEW_NEEDS_TIDY, fw::Event::Clicked, &Dlg::OnNeedsTidy},
    {res::IDC_TEXTVIEW_HTML_TO_TXT, fw::Event::Clicked, &Dlg::OnHtmlToTxt},
    {res::IDC_TEXTVIEW_PREV_CHAPTER, fw::Event::Clicked, &Dlg::OnPrevChapter},
    {res::IDC_TEXTVIEW_NEXT_CHAPTER, fw::Event::Clicked, &Dlg::OnNextChapter},
};

using fw::Bgr;

}  // namespace

CTextViewDlg::CTextViewDlg(CProject& project, int row, QWidget* parent) : CSkinDialog(parent), project_(project) {
  SetNotifications<Dlg>(kNotifications);
  SetFrameStyle(kSystemMenu);
  Row = row;
  Title = RowTitle(row);
  NeedsTidy = project.Settings().FixText;
  HtmlToTxt = project.Settings().Htm2Txt;
  // GetChapterFile reads Row, so Row has to be set before this call.
  FilePath = GetChapterFile();
}

void CTextViewDlg::CreateControls() {
  setWindowTitle(fw::Qs(G(u8"查开文本")));
  const int x0 = kClientMargins.left(), y0 = kClientMargins.top();
  m_edit = new CColorEdit;
  m_edit->setReadOnly(true);
  m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  PlaceClientItem(res::IDC_TEXTVIEW_TEXT, m_edit, 8, 8, 436, 392);
  PlaceClientItem(res::IDC_TEXTVIEW_HTML_TO_TXT, new QCheckBox(fw::Qs(G(u8"HTML转成TXT文件"))), 8, 408, 150, 22);
  PlaceClientItem(res::IDC_TEXTVIEW_NEEDS_TIDY, new QCheckBox(fw::Qs(G(u8"文件需要整理"))), 162, 408, 120, 22);
  PlaceClientItem(res::IDC_TEXTVIEW_LOCK_MESSAGE, new QLabel, 8, 436, 274, 22);
  PlaceClientButton(res::IDC_TEXTVIEW_PREV_CHAPTER, G(u8"<-"), 290, 406, 44);
  PlaceClientButton(res::IDC_TEXTVIEW_NEXT_CHAPTER, G(u8"->"), 340, 406, 44);
  // The scheme button carries IDOK, so pressing it runs OnOK, which opens the editor and leaves
  // this dialog open.
  m_btnScheme = PlaceClientButton(fw::IDOK, G(u8"整理方案"), 290, 436, 76);
  m_btnClose = PlaceClientButton(fw::IDCANCEL, G(u8"退出"), 372, 436, 72);
  resize(x0 + 452 + kClientMargins.right(), y0 + 470 + kClientMargins.bottom());
}

void CTextViewDlg::DoDataExchange(fw::DataExchange& dx) {
  dx.Check(res::IDC_TEXTVIEW_NEEDS_TIDY, NeedsTidy);
  dx.Check(res::IDC_TEXTVIEW_HTML_TO_TXT, HtmlToTxt);
}

bool CTextViewDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  const CBookSettings& settings = project_.Settings();
  m_edit->SetBkColor(Bgr(settings.BackColor));
  m_edit->SetTextColor(Bgr(settings.TextColor));
  m_edit->SetFont(settings.TextHight * 10, G(u8"宋体"));
  OnNeedsTidy();
  SetWindowText(Title);
  return true;
}

std::string CTextViewDlg::GetChapterFile() const {
  const ProjectChapter* chapter = project_.At(Row);
  // A row without a chapter gives an empty path.
  return chapter ? project_.Settings().GetFullPath(chapter->Item.FileName) : std::string();
}

std::string CTextViewDlg::RowTitle(int row) const {
  const ProjectChapter* chapter = project_.At(row);
  return G(u8"查看文本 - ") + (chapter ? chapter->Item.Title : std::string());
}

const ChapterItem* CTextViewDlg::RowRecord() const { return project_.Record(Row); }

void CTextViewDlg::OnNeedsTidy() {
  UpdateData(true);
  EnableDlgItem(fw::IDOK, NeedsTidy != 0);
  EnableDlgItem(res::IDC_TEXTVIEW_LOCK_MESSAGE, NeedsTidy != 0);
  UpdateData(false);
  // This comes last because it has the final say on the buttons: for a locked chapter it disables
  // IDOK again, whatever was enabled above.
  LoadChapterText(NeedsTidy, HtmlToTxt);
}

void CTextViewDlg::OnHtmlToTxt() {
  UpdateData(true);
  UpdateData(false);
  LoadChapterText(NeedsTidy, HtmlToTxt);
}

void CTextViewDlg::LoadChapterText(int needsTidy, int htmlToTxt) {
  const ChapterItem* record = RowRecord();
  const bool locked = record && record->IsEditLocked();
  if (locked) {
    EnableDlgItem(res::IDC_TEXTVIEW_NEEDS_TIDY, false);
    EnableDlgItem(fw::IDOK, false);
    SetDlgItemText(res::IDC_TEXTVIEW_LOCK_MESSAGE, G(u8"本章节被编辑锁定，文本不能整理"));
  } else {
    EnableDlgItem(res::IDC_TEXTVIEW_NEEDS_TIDY, true);
    SetDlgItemText(res::IDC_TEXTVIEW_LOCK_MESSAGE, "");
    EnableDlgItem(fw::IDOK, NeedsTidy != 0);
  }
  // The check box states go into a copy of the settings, so trying them out leaves the project's
  // own FixText and Htm2Txt unchanged.
  CBookSettings work = project_.Settings();
  work.FixText = needsTidy;
  work.Htm2Txt = htmlToTxt;
  const bool html = IsHtmlName(FilePath);
  CFixTextFile file(FilePath);
  const bool loaded = file.Load() != 0;
  if (!loaded) {
    // When loading fails, the error message takes the place of the chapter text.
    Text = file.Error();
  } else {
    // A locked chapter is shown as loaded: the rules are skipped even if both boxes are ticked.
    if (!locked) {
      const std::vector<FixRule> rules = work.GetFixRules(html);
      if (!rules.empty()) file.Run(rules);
    }
    Text = file.Text;
  }
  SetDlgItemText(res::IDC_TEXTVIEW_TEXT, Text);
  // A rule that could not be applied was left out: the text shown is formatted without it.
  if (loaded && !file.Error().empty())
    fw::MessageBox(this, file.Error(), fw::AppTitle(), fw::MB_OK | fw::MB_ICONWARNING);
}

void CTextViewDlg::ShowRow(int row) {
  Row = row;
  // Row and FilePath must both be current before OnNeedsTidy, since the load it triggers takes the
  // lock state from Row and the text from FilePath.
  FilePath = GetChapterFile();
  OnNeedsTidy();
  Title = RowTitle(Row);
  SetWindowText(Title);
  update();
}

void CTextViewDlg::OnPrevChapter() {
  if (Row <= 0) return;
  ShowRow(Row - 1);
}

void CTextViewDlg::OnNextChapter() {
  // With 5 rows the last is 4, and 4 >= 5 - 1 stops here; an empty project stops too, as 0 >= -1.
  if (Row >= project_.Count() - 1) return;
  ShowRow(Row + 1);
}

// Does not call the base OnOK, so the view stays open and can show the result of the edited rules.
void CTextViewDlg::OnOK() {
  // The editor works on a scheme of its own; the project takes its rules back on OK.
  FixScheme scratch;
  scratch.Rules = project_.Settings().Rules;
  CSchemeEditorDlg editor(this);
  editor.LibraryMode = 0;
  editor.CurrentScheme = &scratch;
  editor.Library = Library;
  // Any other result drops scratch, and the project's rules and the shown text stay as they were.
  if (editor.DoModal() != fw::IDOK) return;
  project_.Settings().Rules = scratch.Rules;
  UpdateData(true);
  UpdateData(false);
  LoadChapterText(NeedsTidy, HtmlToTxt);
}

}  // namespace maker
