// The framework's inside of a view window over Qt, for its sources and the
// tests that look at the real widget.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "framework/CViewWnd.h"

class QPainter;

// The picture as the toolkit paints it.
class AfxDrawContextQt final : public CDrawContext {
 public:
  explicit AfxDrawContextQt(QPainter& painter) : m_p(painter) {}
  void FillRect(int left, int top, int right, int bottom, DrawColour colour) override;
  void Line(int x0, int y0, int x1, int y1, DrawColour colour) override;
  void Text(int x, int y, const char* pszText, DrawColour colour, Align align) override;
  int TextWidth(const char* pszText) override;
  int TextHeight() override;

 private:
  QPainter& m_p;
};

// The window: the picture on top, the text line under it.
class AfxViewWidget final : public QWidget {
 public:
  AfxViewWidget(CViewWnd* pView, QWidget* owner, const QSize& picture);
  QLabel* Summary() const { return m_summary; }
  QWidget* Picture() const { return m_picture; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  CViewWnd* m_pView;
  QWidget* m_picture;
  QLabel* m_summary;
};

class CViewWndPrivate {
 public:
  QPointer<AfxViewWidget> widget;
  QPointer<QWidget> owner;
  // The window of the owner, whose Esc the view's closing holds off a while.
  CWnd* pOwnerWnd = nullptr;
  // Who had the keyboard in the owner's window when the view opened.
  QPointer<QWidget> ownerFocus;
  QString summary;
  static void Draw(CViewWnd& view, CDrawContext& dc, int cx, int cy) { view.OnDraw(dc, cx, cy); }
};
