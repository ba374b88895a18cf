// The scan page: scan type and contrast sliders, and the Scan To entries
// read from and written to their registry records as the user steps through
// them; the device gets the settings and the whole menu when the page is
// left after a change.
#include "utility/ui/scan_page.h"

#include <shlobj.h>

#include <string>

#include "utility/res/resource.h"
#include "utility/services/scan_to_menu.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/ui_services.h"

namespace {

// Moves data between the controls and two stores: the sliders go with m_settings, the entry fields
// with records in m_list. Showing the page reads the settings and loads the current entry;
// stepping to another number saves the old entry if it changed and loads the new one; hiding the
// page saves the entry and, after a change, writes the settings and sends the menu. m_bLoading
// keeps the page's own updates of its fields from counting as user input, m_bEntryModified covers
// the entry on screen and m_bModified the whole visit.
constexpr int kTypeMax = 5, kContrastMax = 4;
// A record stores the combo box's index and not the text, so changing this list can change what
// saved records mean.
const char* const kFileTypes[] = {"BMP", "JPG", "TIF", "TXT", "RTF"};
constexpr int kPathChars = MAX_PATH - 1;

constexpr char kIndexValue[] = "ScanToIndex";
constexpr char kNameValue[] = "DisplayName";
constexpr char kApplicationValue[] = "Application";
constexpr char kFileTypeValue[] = "FileType";

}  // namespace

BEGIN_MESSAGE_MAP(CScanPage, CSettingsPage)
  ON_BN_CLICKED(IDC_DEFAULTS_BUTTON, OnDefaults)
  ON_WM_HSCROLL()
  ON_WM_SHOWWINDOW()
  ON_WM_CLOSE()
  ON_EN_CHANGE(IDC_SCAN_ENTRY, OnEntryNumber)
  ON_BN_CLICKED(IDC_SCAN_CLEAR, OnClear)
  ON_EN_CHANGE(IDC_SCAN_APPLICATION, OnEntryChange)
  ON_CBN_SELCHANGE(IDC_SCAN_FILE_TYPE, OnEntryChange)
  ON_EN_CHANGE(IDC_SCAN_NAME, OnDisplayName)
  ON_BN_CLICKED(IDC_SCAN_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CScanPage::CScanPage() : CSettingsPage(IDD_SCAN_PAGE) {}

CScanPage::~CScanPage() { m_list.Close(); }

void CScanPage::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PAGE_TITLE, m_title);
  DDX_Control(pDX, IDC_DEFAULTS_BUTTON, m_defaults);
  DDX_Control(pDX, IDC_SCAN_CLEAR, m_clear);
  DDX_Control(pDX, IDC_SCAN_TYPE, m_type);
  DDX_Control(pDX, IDC_SCAN_CONTRAST, m_contrast);
  DDX_Text(pDX, IDC_SCAN_APPLICATION, m_strApplication);
  DDV_MaxChars(pDX, m_strApplication, kApplicationChars);
  DDX_Text(pDX, IDC_SCAN_NAME, m_strName);
  DDV_MaxChars(pDX, m_strName, kNameChars);
  DDX_Text(pDX, IDC_SCAN_ENTRY, m_nEntry);
  DDV_MinMaxInt(pDX, m_nEntry, kFirstEntry, kLastEntry);
  DDX_CBIndex(pDX, IDC_SCAN_FILE_TYPE, m_nFileType);
  // A refused field ends the exchange here, so m_settings keeps its previous values.
  if (pDX->m_bFailed) return;
  if (pDX->m_bSaveAndValidate) {
    m_settings.Mode = static_cast<BYTE>(m_type.GetPos());
    // The slider runs opposite to the stored contrast: a setting of 1 puts it at 4 - 1 = 3,
    // labelled "darker", and reading position 3 gives 1 again.
    m_settings.Contrast = static_cast<BYTE>(kContrastMax - m_contrast.GetPos());
  } else {
    m_type.SetPos(m_settings.Mode);
    m_contrast.SetPos(kContrastMax - m_settings.Contrast);
    UpdateLabels();
  }
}

void CScanPage::LoadControls() {
  // Filling the edits sends change notifications at once, and the handlers ignore them while the
  // flag is set. The earlier value is restored instead of FALSE so that a call made during another
  // load does not end that load's protection.
  BYTE wasLoading = m_bLoading;
  m_bLoading = TRUE;
  UpdateData(FALSE);
  m_bLoading = wasLoading;
  // Remembers whose texts are on screen; m_nEntry can already hold the next number when the old
  // entry has to be saved.
  m_shownEntry = m_nEntry;
}

BOOL CScanPage::OnInitDialog() {
  // The settings need values before the base call, whose data exchange may already place the
  // sliders.
  utility::MFPServices::GetDefaultScanSettings(m_settings);
  m_bLoading = TRUE;
  CSettingsPage::OnInitDialog();
  m_bLoading = FALSE;
  m_type.SetRange(0, kTypeMax, TRUE);
  m_contrast.SetRange(0, kContrastMax, TRUE);
  m_defaults.LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  m_clear.LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  CSettingsDlg::StyleTitle(m_title);
  m_bLoading = TRUE;
  // The low word holds the upper limit and the high word the lower one.
  SendDlgItemMessage(IDC_SCAN_ENTRY_SPIN, UDM_SETRANGE, 0, MAKELPARAM(kLastEntry, kFirstEntry));
  SendDlgItemMessage(IDC_SCAN_ENTRY_SPIN, UDM_SETPOS, 0, MAKELPARAM(kFirstEntry, 0));
  m_bLoading = FALSE;
  for (const char* type : kFileTypes) SendDlgItemMessage(IDC_SCAN_FILE_TYPE, CB_ADDSTRING, 0, (LPARAM)type);
  m_list.Open(utility::CSettingsKey::ListPath(utility::CSettingsKey::GetScanToEntriesName()));
  CString instructions;
  instructions.LoadString(IDS_SCAN_INSTRUCTIONS_OTHER);
  SetDlgItemText(IDC_SCAN_INSTRUCTIONS, instructions);
  m_bInitialized = TRUE;
  m_bModified = m_bEntryModified = FALSE;
  return TRUE;
}

void CScanPage::UpdateLabels() {
  static const UINT kTypeLabels[] = {IDS_MODE_BLACK_DRAFT, IDS_MODE_BLACK_NORMAL, IDS_MODE_BLACK_PHOTO,
                                     IDS_MODE_COLOR_DRAFT, IDS_MODE_COLOR_NORMAL, IDS_MODE_COLOR_BEST};
  static const UINT kContrastLabels[] = {IDS_CONTRAST_LIGHTEST, IDS_CONTRAST_LIGHTER, IDS_CONTRAST_NORMAL,
                                         IDS_CONTRAST_DARKER, IDS_CONTRAST_DARKEST};
  CString text;
  // A slider without a window counts as -1, which leaves its label empty; the range test also
  // keeps the index inside the table.
  int type = m_type.m_hWnd ? m_type.GetPos() : -1;
  if (type >= 0 && type <= kTypeMax) text.LoadString(kTypeLabels[type]);
  SetDlgItemText(IDC_SCAN_TYPE_LABEL, text);
  text.Empty();
  int contrast = m_contrast.m_hWnd ? m_contrast.GetPos() : -1;
  if (contrast >= 0 && contrast <= kContrastMax) text.LoadString(kContrastLabels[contrast]);
  SetDlgItemText(IDC_SCAN_CONTRAST_LABEL, text);
}

void CScanPage::SetEntryModified() {
  // Two flags because they end at different times: SaveEntry clears the first at each step, while
  // the second lasts until the page is hidden and the device has been updated.
  m_bEntryModified = TRUE;
  m_bModified = TRUE;
}

int CScanPage::FindEntry(int number) {
  return m_list.FindRecord(kIndexValue, number);
}

void CScanPage::ShowEntryTexts(int number) {
  UINT instructions = IDS_SCAN_INSTRUCTIONS_OTHER, label = IDS_APPLICATION_LABEL;
  if (number == utility::kScanToUserFolder) instructions = IDS_SCAN_INSTRUCTIONS_FOLDER, label = IDS_USER_FOLDER_LABEL;
  if (number == utility::kScanToEmail) instructions = IDS_SCAN_INSTRUCTIONS_EMAIL, label = IDS_USER_FOLDER_LABEL;
  CString text;
  text.LoadString(instructions);
  SetDlgItemText(IDC_SCAN_INSTRUCTIONS, text);
  text.LoadString(label);
  SetDlgItemText(IDC_SCAN_APPLICATION_LABEL, text);
  m_bFolderMode = number == utility::kScanToUserFolder;
}

void CScanPage::LoadEntry(int number) {
  bool inUse = false;
  // The reads below name no position; they rely on FindEntry having made the found record the
  // current one. Without a record the fields stay as they are, which is why OnEntryNumber calls
  // ClearEntry first.
  if (FindEntry(number) >= 0) {
    std::string name, application;
    m_list.GetString(kNameValue, name);
    m_list.GetString(kApplicationValue, application);
    m_strName = name.c_str();
    m_strApplication = application.c_str();
    if ((number == utility::kScanToUserFolder && m_strApplication.IsEmpty()) || number == utility::kScanToEmail) {
      m_strApplication = utility::MFPServices::GetUserFolder().c_str();
    }
    DWORD fileType = 0;
    // A record counts as in use only if its file type can be read.
    inUse = m_list.GetDWord(kFileTypeValue, fileType);
    m_nFileType = inUse ? static_cast<int>(fileType) : 0;
  }
  m_nEntry = number;
  ShowEntryTexts(number);
  UpdateLabels();
  LoadControls();
  m_bEntryModified = FALSE;
  EnableEntry(inUse);
}

int CScanPage::SaveEntry(int number) {
  // Input the exchange refused (a name too long) is not written; the
  // exchange has said why.
  m_bRefused = !UpdateData(TRUE);
  // The exchange also brings the sliders into m_settings, so a successful save leaves them ready
  // for WriteScanSettings. Returning 0 makes OnEntryNumber stay on the old entry.
  if (m_bRefused) return 0;
  int position = FindEntry(number);
  bool named = !m_strName.IsEmpty();
  int result = 1;
  if (position < 0 && named) position = m_list.AddNew();  // a record only when one will be written
  if (position < 0 && named) return 0;
  if (position >= 0) {
    if (named) {
      if (number == utility::kScanToUserFolder) {
        if (m_strApplication.IsEmpty()) m_strApplication = utility::MFPServices::GetUserFolder().c_str();
        CreateDirectoryA(m_strApplication, nullptr);  // an existing folder is no error
      }
      m_list.SetDWord(kIndexValue, static_cast<DWORD>(number));
      m_list.SetString(kNameValue, (LPCSTR)m_strName);
      m_list.SetString(kApplicationValue, (LPCSTR)m_strApplication);
      // Without a selection the combo box index is -1, which is stored as 0.
      result = m_list.SetDWord(kFileTypeValue, static_cast<DWORD>(m_nFileType < 0 ? 0 : m_nFileType));
    } else {
      // An entry without a name leaves the menu; only its own record goes.
      result = m_list.Delete(position);
    }
    m_list.Update();
  }
  m_bEntryModified = FALSE;
  return result;
}

void CScanPage::ClearEntry() {
  // The folder entry falls back to the user folder and the e-mail entry keeps its texts; other
  // numbers become empty.
  if (m_nEntry == utility::kScanToUserFolder) {
    m_strApplication = utility::MFPServices::GetUserFolder().c_str();
  } else if (m_nEntry != utility::kScanToEmail) {
    m_strName.Empty();
    m_strApplication.Empty();
  }
  m_nFileType = 0;
  LoadControls();
  EnableEntry(false);
}

void CScanPage::Enable(int id, bool enable) {
  if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, enable);
}

void CScanPage::EnableEntry(bool inUse) {
  bool folder = m_nEntry == utility::kScanToUserFolder;
  bool email = m_nEntry == utility::kScanToEmail;
  bool fixed = folder || email;
  // An ordinary entry without a name offers only the name field, and typing there unlocks the rest
  // through OnDisplayName. The folder entry allows everything but the name, the e-mail entry only
  // the file type and Clear.
  Enable(IDC_SCAN_NAME, !fixed);
  Enable(IDC_SCAN_APPLICATION, folder || (!fixed && inUse));
  Enable(IDC_SCAN_BROWSE, folder || (!fixed && inUse));
  Enable(IDC_SCAN_FILE_TYPE, fixed || inUse);
  Enable(IDC_SCAN_CLEAR, fixed || inUse);
}

void CScanPage::OnShowWindow(BOOL bShow, UINT) {
  Default();
  if (bShow) {
    CWaitCursor wait;
    utility::TheServices().ReadScanSettings(m_settings);  // the registry cache when the device does not answer
    LoadEntry(m_nEntry);
    LoadControls();
    return;
  }
  // Saving comes first: it reads the sliders into m_settings and writes the record before the
  // settings and the menu are sent.
  SaveEntry(m_nEntry);
  if (m_bModified) {
    CWaitCursor wait;
    utility::TheServices().WriteScanSettings(m_settings);
    m_bModified = FALSE;
    utility::TheServices().SendScanToMenu();
    m_bEntryModified = FALSE;
  }
}

void CScanPage::OnClose() {
  m_list.Close();
  Default();
}

void CScanPage::OnEntryNumber() {
  // The page's own loads change the number too; only the user's steps count
  // (a failed save puts the old number back without saving again).
  if (m_bLoading) return;
  int shown = m_shownEntry;
  if (m_bEntryModified) {
    // The exchange inside SaveEntry moves m_nEntry to the new number while the other fields still
    // hold the old entry. Stepping from 3 to 4 therefore saves the texts under 3, the shown
    // number, and then loads 4.
    if (SaveEntry(shown)) {
      int next = m_nEntry;
      ClearEntry();
      LoadEntry(next);
      return;
    }
    // A refused exchange has already told the user why, so the message is kept for failures to
    // store the record.
    if (!m_bRefused) {
      CString message;
      message.LoadString(IDS_SCAN_SAVE_FAILED);
      AfxMessageBox(message, MB_ICONEXCLAMATION);
    }
    m_nEntry = shown;
    BYTE wasLoading = m_bLoading;
    m_bLoading = TRUE;
    // Number and spin position both go back, so after a failed step from 3 to 4 the next step
    // leads to 4 again and not to 5. The flag stops the edit's notification from starting another
    // save.
    SetDlgItemInt(IDC_SCAN_ENTRY, shown);
    SendDlgItemMessage(IDC_SCAN_ENTRY_SPIN, UDM_SETPOS, 0, MAKELPARAM(shown, 0));
    m_bLoading = wasLoading;
    return;
  }
  if (!m_bInitialized) return;
  if (!UpdateData(TRUE)) return;
  int next = m_nEntry;
  ClearEntry();
  LoadEntry(next);
}

void CScanPage::OnClear() {
  // ClearEntry suppresses change marks while it fills the fields, so the entry is marked
  // afterwards. For an ordinary entry the empty name then makes SaveEntry delete the record.
  ClearEntry();
  SetEntryModified();
}

void CScanPage::OnEntryChange() {
  if (!m_bLoading) SetEntryModified();
}

void CScanPage::OnDisplayName() {
  if (m_bLoading) return;
  SetEntryModified();
  // The length comes from the control because m_strName still holds the text of the last exchange.
  EnableEntry(::GetWindowTextLengthA(::GetDlgItem(m_hWnd, IDC_SCAN_NAME)) > 0);
}

void CScanPage::OnBrowse() {
  // Typed text is fetched first; otherwise writing the members back after the choice would replace
  // it with older values.
  UpdateData(TRUE);
  if (m_bFolderMode) {
    CString title;
    title.LoadString(IDS_USER_FOLDER_TITLE);
    BROWSEINFOA browse = {};
    browse.hwndOwner = m_hWnd;
    browse.lpszTitle = title;
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    if (!chosen) return;  // cancelled
    char path[MAX_PATH] = "";
    BOOL named = SHGetPathFromIDListA(chosen, path);
    // The shell allocates the list and the caller must free it, so this comes before the early
    // return.
    CoTaskMemFree(chosen);
    if (!named || !path[0]) return;
    m_strApplication = path;
    LoadControls();
    // LoadControls hides its own changes from the handlers, so the entry has to be marked here.
    SetEntryModified();
    return;
  }
  CString extension, filter;
  extension.LoadString(IDS_PROGRAM_EXTENSION);
  filter.LoadString(IDS_PROGRAM_FILTER);
  CString start = m_strApplication.IsEmpty() ? CString("*.exe") : m_strApplication;
  // At most 259 characters leave room for the terminating null in a MAX_PATH buffer.
  if (start.GetLength() > kPathChars) start = start.Left(kPathChars);
  CFileDialog chooser(TRUE, extension, start, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter, this);
  if (chooser.DoModal() != IDOK) return;
  m_strApplication = chooser.GetPathName();
  UpdateData(FALSE);  // the edit's change marks the entry modified
}

void CScanPage::OnDefaults() {
  utility::MFPServices::GetDefaultScanSettings(m_settings);
  LoadControls();
  SetEntryModified();
}

void CScanPage::OnHScroll(UINT, UINT, CScrollBar*) {
  UpdateLabels();
  // Marking the entry as well makes the next step go through SaveEntry, whose exchange stores the
  // new slider positions before LoadControls sets the sliders from m_settings.
  SetEntryModified();
  Default();
}
