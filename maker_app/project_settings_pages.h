// The seven pages of the project settings dialog. Each page keeps working copies of the
// fields it edits: Load takes them from a settings record, the page shows them when it is
// created and on Fill, and Read takes its controls back into the fields and the record.
#pragma once

#include <string>
#include <vector>

#include "book_engine/records/book_settings.h"
#include "framework/dialog.h"

class QGroupBox;

namespace maker {

// Copies the values of the CHM tab of the project settings dialog: the font-size text
// ("12pt"; 10 unless it reads as 6..16), the text and background colours and the state of
// the check box that deletes the HHP file after the build.
void ReadChmPageOptions(const std::string& fontSizeText, int textColor, int backColor, bool deleteHhp,
                        book::CBookSettings& settings);

// The base of the pages: a frame with the page's caption around the whole page.
class CSettingsPage : public fw::CDialog {
 public:
  explicit CSettingsPage(const char8_t* frameCaption) : frameCaption_(frameCaption) {}
  virtual void Load(const book::CBookSettings& s) = 0;
  // Shows the working fields in the controls (when the page exists).
  void Fill();
  // Reads the controls into the working fields and those into s; false when a value failed
  // its check (already reported, its control focused).
  virtual bool Read(book::CBookSettings& s) = 0;
  // The control whose value failed its check in the last Read.
  QWidget* FailedControl() const { return failed_; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  virtual void CreatePageControls() = 0;
  // Shows the working fields; base: the data exchange, then UpdateControls.
  virtual void FillControls();
  // Enabling that follows the controls' state.
  virtual void UpdateControls() {}

  // A label and a group box in page coordinates (controls: PlaceItem).
  void Label(const char8_t* text, int x, int y, int width, QWidget* parent = nullptr);
  QGroupBox* Group(const char8_t* title, int x, int y, int width, int height);

 private:
  const char8_t* frameCaption_;
  bool created_ = false;

 protected:
  QWidget* failed_ = nullptr;
};

class CBookInfoTab : public CSettingsPage {
 public:
  CBookInfoTab() : CSettingsPage(u8"确定电子书基本信息") {}
  void Load(const book::CBookSettings& s) override;
  bool Read(book::CBookSettings& s) override;

  std::string BookFileName, BookTitle, BookAuthor, BookWhereForm, Producers, ProducersEmail;

 protected:
  void CreatePageControls() override;
  void DoDataExchange(fw::DataExchange& dx) override;
};

class CSchemeTab : public CSettingsPage {
 public:
  CSchemeTab();
  void Load(const book::CBookSettings& s) override;
  bool Read(book::CBookSettings& s) override;

  std::vector<book::FixRule> Rules;
  int FixText = 1;
  int Htm2Txt = 1;
  const book::FixSchemeLibrary* Library = nullptr;  // what the import offers

 protected:
  void CreatePageControls() override;
  void FillControls() override;
  void UpdateControls() override;

 private:
  void OnCheckHtm2Txt();
  void OnCheckFixText();
  void OnEditScheme();
  void OnImport();
  void OnDblClkStep();
  void ListSteps();
};

class CSaveDirTab : public CSettingsPage {
 public:
  CSaveDirTab();
  void Load(const book::CBookSettings& s) override;
  bool Read(book::CBookSettings& s) override;

  int SaveFlag = 0;
  std::string SavePath, ProjectPath;

 protected:
  void CreatePageControls() override;
  void DoDataExchange(fw::DataExchange& dx) override;
  void UpdateControls() override;

 private:
  void OnFlag();
  void OnBrowse();
};

class CJarTab : public CSettingsPage {
 public:
  static constexpr unsigned kMaxCustomSize = 10240000;
  CJarTab();
  void Load(const book::CBookSettings& s) override;
  bool Read(book::CBookSettings& s) override;
  // The size radio that shows a stored JarLength (0..5).
  static int SetSizeRadio(int jarLength);

  int JarLength = 1;
  int PhoneType = 0;
  int Bjarname = 1;
  int BookBjarFile = 1;
  std::string JarBookTitle, JarFileName;

 protected:
  void CreatePageControls() override;
  void FillControls() override;
  void UpdateControls() override;

 private:
  void OnSizeRadio();
  void OnCheck();
  // The size box's number, checked; reported and focused when it fails.
  bool ReadSize(unsigned& size);
  int CheckedSizeRadio() const;
};

class CChmTab : public CSettingsPage {
 public:
  CChmTab();
  void Load(const book::CBookSettings& s) override;
  bool Read(book::CBookSettings& s) override;

  int TextColor = 0;
  int BackColor = 0xEDFFFF;
  int TextHight = 10;
  int DeleteHhp = 1;

 protected:
  void CreatePageControls() override;
  void FillControls() override;

 private:
  void OnColor();
  void OnDeleteHhp();
  void ColourSample();
};

class CPdfTab : public CSettingsPage {
 public:
  CPdfTab() : CSettingsPage(u8"确定PDF电子书的相关信息") {}
  void Load(const book::CBookSettings&) override {}
  bool Read(book::CBookSettings&) override { return true; }

 protected:
  void CreatePageControls() override {}
};

class CTxtTab : public CSettingsPage {
 public:
  CTxtTab();
  void Load(const book::CBookSettings& s) override;
  bool Read(book::CBookSettings& s) override;

  int TextFormat = 0;
  int TextNameWay = 0;

 protected:
  void CreatePageControls() override;
  void FillControls() override;

 private:
  void OnFormat();
  void OnNaming();
};

}  // namespace maker
