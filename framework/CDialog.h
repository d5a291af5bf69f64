// A modal dialog built from a numbered template of the resources.
#pragma once

#include "framework/CWnd.h"

struct DialogTemplate;

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Runs the dialog until EndDialog; gives EndDialog's code, or -1 when the
  // dialog could not be created.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();

  // Runs on a template given here instead of the numbered one.
  BOOL InitModalIndirect(const DialogTemplate* pTemplate, CWnd* pParentWnd = nullptr);

 protected:
  virtual void OnOK();
  virtual void OnCancel();

  UINT m_nIDHelp;
  CWnd* m_pParentWnd;
  const DialogTemplate* m_pIndirect = nullptr;

  DECLARE_MESSAGE_MAP()
};
