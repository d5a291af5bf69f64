// A view window over Qt: a top-level widget owned by the owner's window, so
// that the owner's modality never shuts it out; its picture painted on a
// QPainter without smoothing.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "framework/qt/AfxQt.h"
#include "framework/qt/AfxViewQt.h"

namespace {

QColor Colour(DrawColour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The font the program's dialogs are written in.
QFont ViewFont() {
  QFont font(QStringLiteral("宋体"));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
  font.setPixelSize(AfxMulDiv(9, dpi, 72));
  return font;
}

class PictureWidget final : public QWidget {
 public:
  PictureWidget(CViewWnd* pView, QWidget* parent) : QWidget(parent), m_pView(pView) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font());
    AfxDrawContextQt dc(p);
    CViewWndPrivate::Draw(*m_pView, dc, width(), height());
  }

 private:
  CViewWnd* m_pView;
};

}  // namespace

void AfxDrawContextQt::FillRect(int left, int top, int right, int bottom, DrawColour colour) {
  if (right > left && bottom > top) m_p.fillRect(QRect(left, top, right - left, bottom - top), Colour(colour));
}

void AfxDrawContextQt::Line(int x0, int y0, int x1, int y1, DrawColour colour) {
  m_p.setPen(QPen(Colour(colour), 0));
  if (x0 == x1 && y0 == y1)
    m_p.drawPoint(x0, y0);
  else
    m_p.drawLine(x0, y0, x1, y1);
}

void AfxDrawContextQt::Text(int x, int y, const char* pszText, DrawColour colour, Align align) {
  const QString text = AfxQ(pszText);
  const QFontMetrics fm(m_p.font());
  const int w = fm.horizontalAdvance(text);
  if (align == Centre) x -= w / 2;
  if (align == Right) x -= w;
  m_p.setPen(Colour(colour));
  m_p.drawText(x, y + fm.ascent(), text);
}

int AfxDrawContextQt::TextWidth(const char* pszText) {
  return QFontMetrics(m_p.font()).horizontalAdvance(AfxQ(pszText));
}

int AfxDrawContextQt::TextHeight() { return QFontMetrics(m_p.font()).height(); }

AfxViewWidget::AfxViewWidget(CViewWnd* pView, QWidget* owner, const QSize& picture)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_pView(pView) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFont(ViewFont());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(4);
  m_picture = new PictureWidget(pView, this);
  m_picture->setFixedSize(picture);
  m_picture->setFocusPolicy(Qt::NoFocus);
  m_summary = new QLabel(this);
  m_summary->setContentsMargins(8, 0, 8, 0);
  m_summary->setTextFormat(Qt::PlainText);
  // The line is what the window says; a screen reader reads it with the
  // window's name.
  m_summary->setTextInteractionFlags(Qt::NoTextInteraction);
  // As wide as the picture and two lines high, where a long line breaks:
  // a new text never lays the window out again.
  m_summary->setWordWrap(true);
  m_summary->setFixedSize(picture.width(), 2 * m_summary->fontMetrics().lineSpacing());
  m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(m_picture);
  layout->addWidget(m_summary);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setFocusPolicy(Qt::StrongFocus);
}

void AfxViewWidget::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    m_pView->Close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void AfxViewWidget::closeEvent(QCloseEvent* e) {
  // The close box closes as Esc does, giving the owner its keyboard back.
  e->ignore();
  m_pView->Close();
}

CViewWnd::CViewWnd() : m_pImpl(new CViewWndPrivate) {}

CViewWnd::~CViewWnd() {
  delete m_pImpl->widget.data();
  delete m_pImpl;
}

BOOL CViewWnd::Open(CWnd* pOwner, LPCTSTR lpszCaption, int cx, int cy) {
  CViewWndPrivate& d = *m_pImpl;
  QWidget* owner = AfxGetWidget(pOwner);
  if (owner != nullptr) owner = owner->window();
  if (qApp == nullptr) return FALSE;
  if (!d.widget) {
    d.owner = owner;
    d.pOwnerWnd = pOwner != nullptr && pOwner->Impl().pParent != nullptr ? pOwner->Impl().pParent : pOwner;
    d.widget = new AfxViewWidget(this, owner, QSize(cx, cy));
    d.widget->Summary()->setText(d.summary);
    d.widget->setAccessibleDescription(d.summary);
  }
  d.widget->setWindowTitle(AfxQ(lpszCaption));
  if (!d.widget->isVisible()) {
    // The focus the owner's window had, to give back when the view closes.
    d.ownerFocus = owner != nullptr ? owner->focusWidget() : nullptr;
    d.widget->adjustSize();
    if (owner != nullptr) {
      // Beside the owner where the screen has room, else over its right part.
      const QRect o = owner->frameGeometry();
      QPoint at(o.right() + 8, o.top());
      if (const QScreen* s = owner->screen()) {
        const QRect area = s->availableGeometry();
        if (at.x() + d.widget->width() > area.right()) at.setX(std::max(area.left(), area.right() - d.widget->width()));
      }
      d.widget->move(at);
    }
    d.widget->show();
  }
  d.widget->raise();
  d.widget->activateWindow();
  d.widget->setFocus(Qt::ActiveWindowFocusReason);
  return TRUE;
}

void CViewWnd::Close() {
  CViewWndPrivate& d = *m_pImpl;
  if (!d.widget || !d.widget->isVisible()) return;
  d.widget->hide();
  // An Esc that closed the view, pressed again or held, is not one for
  // the owner.
  if (d.owner && d.pOwnerWnd != nullptr) AfxStartEscapeGrace(d.pOwnerWnd->Impl().esc);
  if (d.owner && d.owner->isVisible()) {
    d.owner->activateWindow();
    if (d.ownerFocus && d.ownerFocus->window() == d.owner) d.ownerFocus->setFocus(Qt::ActiveWindowFocusReason);
  }
}

BOOL CViewWnd::IsOpen() const { return m_pImpl->widget && m_pImpl->widget->isVisible() ? TRUE : FALSE; }

void CViewWnd::Invalidate() {
  if (m_pImpl->widget && m_pImpl->widget->isVisible()) m_pImpl->widget->Picture()->update();
}

void CViewWnd::SetSummary(LPCTSTR lpszText) {
  CViewWndPrivate& d = *m_pImpl;
  const QString text = AfxQ(lpszText);
  if (text == d.summary) return;
  d.summary = text;
  if (d.widget) {
    d.widget->Summary()->setText(text);
    d.widget->setAccessibleDescription(text);
  }
}

void AfxAddKeyCommand(CWnd* pWnd, UINT nKey, BOOL bCtrl, UINT nSysCommand) {
  QWidget* w = AfxGetWidget(pWnd);
  if (w == nullptr) return;
  const QKeyCombination keys(bCtrl ? Qt::ControlModifier : Qt::NoModifier, static_cast<Qt::Key>(nKey));
  auto* shortcut = new QShortcut(QKeySequence(keys), w);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, w, [pWnd, nSysCommand] {
    // A window that holds its input takes none; its dialog filter drops the
    // key before it gets here, and this keeps it so.
    if (pWnd->Impl().nInputHold > 0) return;
    pWnd->DispatchMessage(WM_SYSCOMMAND, nSysCommand, 0);
  });
}
