// The framework's inside of a view window over Qt, for its sources and the
// tests that look at the real widget.
#pragma once

#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QStringList>
#include <QRegion>
#include <QWidget>

#include <deque>
#include <string>
#include <unordered_map>

#include "framework/CViewWnd.h"

class QPainter;

// Text of one font as it lays out, kept from one painting to the next: a
// picture paints the same labels frame after frame, and laying them out
// costs far more than drawing them.
class AfxTextCache {
 public:
  struct Entry {
    QString text;
    int advance;
    bool bInk = false;  // ink is known
    QRect ink;          // at least every pixel it covers, from its origin on the baseline
  };
  // The font painted in from now on; what was kept of another is dropped.
  void Use(const QFont& font);
  Entry& Of(const char* pszText);
  const QRect& Ink(Entry& e);
  int Ascent() const { return m_ascent; }
  int Height() const { return m_height; }

 private:
  static constexpr std::size_t kMost = 256;
  QFont m_font;
  bool m_bFont = false;
  int m_ascent = 0;
  int m_height = 0;
  std::unordered_map<std::string, Entry> m_entries;
};

// The picture as the toolkit paints it.
class AfxDrawContextQt final : public CDrawContext {
 public:
  // The whole picture, or only what a paint event covers.
  AfxDrawContextQt(QPainter& painter, AfxTextCache& text, const QRegion& covered = QRegion());
  void FillRect(int left, int top, int right, int bottom, DrawColour colour) override;
  void Line(int x0, int y0, int x1, int y1, DrawColour colour) override;
  void Text(int x, int y, const char* pszText, DrawColour colour, Align align) override;
  int TextWidth(const char* pszText) override;
  int TextHeight() override;
  DrawColour Paper() override { return FromQt(QGuiApplication::palette().color(QPalette::Base)); }
  DrawColour Ink() override { return FromQt(QGuiApplication::palette().color(QPalette::Text)); }
  bool Covers(int left, int top, int right, int bottom) override;

 private:
  static DrawColour FromQt(const QColor& c) {
    return static_cast<DrawColour>(c.red()) | static_cast<DrawColour>(c.green()) << 8 |
           static_cast<DrawColour>(c.blue()) << 16;
  }
  QPainter& m_p;
  AfxTextCache& m_text;
  QRegion m_covered;  // empty: all of it
};

// The window: the picture on top, the point's line and the summary under it.
class AfxViewWidget final : public QWidget {
 public:
  AfxViewWidget(CViewWnd* pView, QWidget* owner, const QSize& picture);
  QLabel* Summary() const { return m_summary; }
  QLabel* PointLine() const { return m_point; }
  QWidget* Picture() const { return m_picture; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  CViewWnd* m_pView;
  QWidget* m_picture;
  QLabel* m_point;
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
  QString point;
  QString pictureName;
  QSize minimum{1, 1};
  // The save dialog while it is open, and the box that shows with the
  // texts of those waiting for it (SaveFile.cpp).
  QPointer<QFileDialog> prompt;
  QPointer<QMessageBox> box;
  struct PendingBox {
    QString text;
    UINT nType;
  };
  std::deque<PendingBox> boxesDue;
  void ShowNextBox();
  static void Draw(CViewWnd& view, CDrawContext& dc, int cx, int cy) { view.OnDraw(dc, cx, cy); }
  static void Pointer(CViewWnd& view, int x, int y) { view.OnPointer(x, y); }
  static BOOL Key(CViewWnd& view, UINT nKey, BOOL bCtrl) { return view.OnViewKey(nKey, bCtrl); }
  static void Command(CViewWnd& view, UINT nID) { view.OnViewCommand(nID); }
  static CMenu& Menu(CViewWnd& view) { return view.m_menu; }
  static void SavePath(CViewWnd& view, UINT nID, LPCTSTR lpszPath) { view.OnSavePath(nID, lpszPath); }
};

// The place of a view's frame the first time it opens (ViewWnd.cpp).
QPoint AfxViewPlace(const QWidget* owner, const QSize& frame, const QRect& keepClear);
