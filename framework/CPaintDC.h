// Drawing on a window while it paints.
#pragma once

#include "framework/CWnd.h"

class CDCPrivate;

class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC GetSafeHdc() const;
  BOOL DrawIcon(int x, int y, HICON hIcon);
  void FillSolidRect(const RECT& rect, COLORREF color);

 protected:
  CDCPrivate* m_pImpl;
};

// Valid inside a window's OnPaint: draws on that window.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
};
