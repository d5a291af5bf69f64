// The engine's window and desktop over the framework's dialogs and boxes.
#include "dialogs/EngineWindow.h"

std::string CEngineWindow::GetItemText(int nID) {
  CString s;
  m_wnd.GetDlgItemText(nID, s);
  return s;
}

// A control that does not exist makes the cast yield null as well, so the empty append reaches a
// rich edit and nothing else.
void CEngineWindow::SetItemText(int nID, const std::string& text) {
  m_wnd.SetDlgItemText(nID, text.c_str());
  // A transcript shows its newest line.
  if (auto* rich = dynamic_cast<CRichEditCtrl*>(m_wnd.GetDlgItem(nID))) rich->AppendText("");
  m_wnd.UpdateWindow();
}

// An ID without a control is dropped silently. A rich edit is handed just the new text; another
// control has its whole text read, extended and set again, so an append there costs more the
// longer the text has grown.
void CEngineWindow::AppendItemText(int nID, const std::string& text) {
  CWnd* item = m_wnd.GetDlgItem(nID);
  if (item == nullptr) return;
  if (auto* rich = dynamic_cast<CRichEditCtrl*>(item)) {
    rich->AppendText(text.c_str());
  } else {
    CString s;
    item->GetWindowText(s);
    s += text;
    item->SetWindowText(s.c_str());
  }
  m_wnd.UpdateWindow();
}

int CEngineWindow::MessageBox(const std::string& text, const char* pszCaption, unsigned nType) {
  return m_wnd.MessageBox(text.c_str(), pszCaption, nType);
}

void CEngineDesktop::BeforeWait() { AfxPaintPending(); }

int CEngineDesktop::MessageBox(const std::string& text, const char* pszCaption, unsigned nType) {
  return AfxDesktopMessageBox(text.c_str(), pszCaption, nType);
}
