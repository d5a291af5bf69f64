// A view window over Qt: a top-level widget owned by the owner's window, so
// that the owner's modality never shuts it out; its picture painted on a
// QPainter without smoothing.
#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QPaintEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "framework/ViewPlacement.h"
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

// The keys a view is told of, as the desktop numbers them.
UINT VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    default: return key >= Qt::Key_A && key <= Qt::Key_Z ? static_cast<UINT>(key) : 0;
  }
}

// A line under the picture, fixed in height and as wide as the window
// whatever its text: a new text asks the window to be laid out again, and
// the hints it would lay the text out for (word wrapped, at every width)
// would change nothing.
class LineLabel final : public QLabel {
 public:
  explicit LineLabel(QWidget* parent) : QLabel(parent) {}
  QSize sizeHint() const override { return QSize(0, minimumHeight()); }
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return false; }
};

class PictureWidget final : public QWidget {
 public:
  PictureWidget(CViewWnd* pView, QWidget* parent, const QSize& size) : QWidget(parent), m_pView(pView), m_size(size) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  QSize sizeHint() const override { return m_size; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font());
    AfxDrawContextQt dc(p, m_text, e->region());
    CViewWndPrivate::Draw(*m_pView, dc, width(), height());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    CViewWndPrivate::Pointer(*m_pView, at.x(), at.y());
  }
  void leaveEvent(QEvent*) override { CViewWndPrivate::Pointer(*m_pView, -1, -1); }
  void keyPressEvent(QKeyEvent* e) override {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const UINT vk = VirtualKey(e->key());
    if (vk != 0 && (mods == Qt::NoModifier || mods == Qt::ControlModifier) &&
        CViewWndPrivate::Key(*m_pView, vk, mods == Qt::ControlModifier ? TRUE : FALSE) != FALSE) {
      e->accept();
      return;
    }
    if ((e->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) || (e->key() == Qt::Key_Menu && mods == Qt::NoModifier)) {
      ShowMenu(mapToGlobal(rect().center()));
      return;
    }
    e->ignore();
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    ShowMenu(e->globalPos());
    e->accept();
  }

 private:
  // Shown without a loop of its own: a run that goes on meanwhile is not
  // held up by the menu.
  void ShowMenu(const QPoint& at) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const AfxMenuItems::Item& item : m_pView->ContextMenu().Impl().items.Items()) {
      QAction* a = AfxAddMenuItem(menu, item);
      if (a == nullptr) continue;
      const UINT nID = static_cast<UINT>(item.nID);
      CViewWnd* pView = m_pView;
      QObject::connect(a, &QAction::triggered, this, [pView, nID] { CViewWndPrivate::Command(*pView, nID); });
    }
    menu->popup(at);
  }

  CViewWnd* m_pView;
  QSize m_size;
  AfxTextCache m_text;
};

}  // namespace

void AfxDrawContextQt::FillRect(int left, int top, int right, int bottom, DrawColour colour) {
  if (right <= left || bottom <= top) return;
  const QRect rect(left, top, right - left, bottom - top);
  // A fill within one rectangle of the painted ones is a plain one; across
  // several, each row is clipped on its own. The rectangles are apart.
  if (m_covered.rectCount() <= 1) {
    m_p.fillRect(rect, Colour(colour));
    return;
  }
  for (const QRect& r : m_covered)
    if (const QRect part = rect & r; !part.isEmpty()) m_p.fillRect(part, Colour(colour));
}

void AfxDrawContextQt::Line(int x0, int y0, int x1, int y1, DrawColour colour) {
  m_p.setPen(QPen(Colour(colour), 0));
  if (x0 == x1 && y0 == y1)
    m_p.drawPoint(x0, y0);
  else
    m_p.drawLine(x0, y0, x1, y1);
}

void AfxTextCache::Use(const QFont& font) {
  if (m_bFont && font == m_font) return;
  m_bFont = true;
  m_font = font;
  const QFontMetrics fm(font);
  m_ascent = fm.ascent();
  m_height = fm.height();
  m_entries.clear();
}

AfxTextCache::Entry& AfxTextCache::Of(const char* pszText) {
  const std::string key(pszText != nullptr ? pszText : "");
  if (auto it = m_entries.find(key); it != m_entries.end()) return it->second;
  // What changes as a run goes, its counts, is drawn once and never again.
  if (m_entries.size() >= kMost) m_entries.clear();
  QString text = AfxQ(key.c_str());
  const int advance = QFontMetrics(m_font).horizontalAdvance(text);
  return m_entries.emplace(key, Entry{std::move(text), advance, false, QRect()}).first->second;
}

const QRect& AfxTextCache::Ink(Entry& e) {
  if (!e.bInk) {
    e.ink = QFontMetrics(m_font).boundingRect(e.text);
    e.bInk = true;
  }
  return e.ink;
}

AfxDrawContextQt::AfxDrawContextQt(QPainter& painter, AfxTextCache& text, const QRegion& covered)
    : m_p(painter), m_text(text), m_covered(covered) {
  m_text.Use(painter.font());
}

void AfxDrawContextQt::Text(int x, int y, const char* pszText, DrawColour colour, Align align) {
  AfxTextCache::Entry& e = m_text.Of(pszText);
  if (align == Centre) x -= e.advance / 2;
  if (align == Right) x -= e.advance;
  const int baseline = y + m_text.Ascent();
  // Drawing text costs far more than leaving it: text none of whose pixels
  // are painted now is left, as far as they reach (a pixel more each way
  // for the smoothing). Text whose line is painted all through is drawn
  // without asking.
  const QRect line(x, y, e.advance, m_text.Height());
  const auto holds = [&line](const QRect& r) { return r.contains(line); };
  if (!m_covered.isEmpty() && std::none_of(m_covered.begin(), m_covered.end(), holds)) {
    const QRect ink = m_text.Ink(e).translated(x, baseline);
    if (!Covers(ink.left() - 1, ink.top() - 1, ink.right() + 2, ink.bottom() + 2)) return;
  }
  m_p.setPen(Colour(colour));
  m_p.drawText(x, baseline, e.text);
}

bool AfxDrawContextQt::Covers(int left, int top, int right, int bottom) {
  return m_covered.isEmpty() || (right > left && bottom > top && m_covered.intersects(QRect(left, top, right - left, bottom - top)));
}

int AfxDrawContextQt::TextWidth(const char* pszText) { return m_text.Of(pszText).advance; }

int AfxDrawContextQt::TextHeight() { return m_text.Height(); }

AfxViewWidget::AfxViewWidget(CViewWnd* pView, QWidget* owner, const QSize& picture)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint),
      m_pView(pView) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFont(ViewFont());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->setSpacing(4);
  m_picture = new PictureWidget(pView, this, picture);
  const auto line = [this](int nLines) {
    auto* label = new LineLabel(this);
    label->setContentsMargins(8, 0, 8, 0);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Fixed in height, as wide as the window: a new text never lays the
    // window out again.
    label->setWordWrap(nLines > 1);
    label->setFixedHeight(nLines * label->fontMetrics().lineSpacing());
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
  };
  m_point = line(1);
  // The line is what the window says; a screen reader reads it with the
  // window's name. Two lines high, where a long one breaks.
  m_summary = line(2);
  layout->addWidget(m_picture, 1);
  layout->addWidget(m_point);
  layout->addWidget(m_summary);
  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(m_picture);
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

QPoint AfxViewPlace(const QWidget* owner, const QSize& frame, const QRect& keepClear) {
  const QRect o = owner->frameGeometry();
  const QScreen* s = owner->screen();
  const QRect a = s != nullptr ? s->availableGeometry() : o;
  const auto rect = [](const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; };
  const RECT keep = keepClear.isValid() ? rect(keepClear) : RECT{0, 0, 0, 0};
  const POINT p = AfxPlaceView(rect(o), frame.width(), frame.height(), rect(a), keep);
  return QPoint(p.x, p.y);
}

CViewWnd::CViewWnd() : m_pImpl(new CViewWndPrivate) {}

CViewWnd::~CViewWnd() {
  delete m_pImpl->widget.data();
  delete m_pImpl;
}

BOOL CViewWnd::Open(CWnd* pOwner, LPCTSTR lpszCaption, int cx, int cy, const CWnd* pKeepClear) {
  CViewWndPrivate& d = *m_pImpl;
  QWidget* owner = AfxGetWidget(pOwner);
  if (owner != nullptr) owner = owner->window();
  if (qApp == nullptr) return FALSE;
  bool bFirst = false;
  if (!d.widget) {
    bFirst = true;
    d.owner = owner;
    d.pOwnerWnd = pOwner != nullptr && pOwner->Impl().pParent != nullptr ? pOwner->Impl().pParent : pOwner;
    d.widget = new AfxViewWidget(this, owner, QSize(cx, cy));
    d.widget->Picture()->setMinimumSize(d.minimum);
    d.widget->Summary()->setText(d.summary);
    d.widget->setAccessibleDescription(d.summary);
    d.widget->PointLine()->setText(d.point);
    d.widget->Picture()->setAccessibleName(d.point.isEmpty() ? d.pictureName : d.point);
    d.widget->Picture()->setAccessibleDescription(d.point);
  }
  d.widget->setWindowTitle(AfxQ(lpszCaption));
  if (!d.widget->isVisible()) {
    // The focus the owner's window had, to give back when the view closes.
    d.ownerFocus = owner != nullptr ? owner->focusWidget() : nullptr;
    if (bFirst) {
      d.widget->resize(d.widget->sizeHint());
      if (owner != nullptr) {
        // The view's frame as the owner's is framed: the window manager
        // frames it only once it shows.
        const QSize margins = owner->frameGeometry().size() - owner->geometry().size();
        QRect keep;
        if (QWidget* k = AfxGetWidget(pKeepClear); k != nullptr && k->isVisible())
          keep = QRect(k->mapToGlobal(QPoint(0, 0)), k->size());
        d.widget->move(AfxViewPlace(owner, d.widget->size() + margins, keep));
      }
    }
    d.widget->show();
  }
  d.widget->raise();
  d.widget->activateWindow();
  d.widget->Picture()->setFocus(Qt::ActiveWindowFocusReason);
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

void CViewWnd::SetMinimumSize(int cx, int cy) {
  m_pImpl->minimum = QSize(cx, cy);
  if (m_pImpl->widget) m_pImpl->widget->Picture()->setMinimumSize(m_pImpl->minimum);
}

void CViewWnd::BringToTop() {
  if (IsOpen()) m_pImpl->widget->raise();
}

void CViewWnd::Invalidate() {
  if (m_pImpl->widget && m_pImpl->widget->isVisible()) m_pImpl->widget->Picture()->update();
}

void CViewWnd::InvalidateRect(int left, int top, int right, int bottom) {
  if (right > left && bottom > top && m_pImpl->widget && m_pImpl->widget->isVisible())
    m_pImpl->widget->Picture()->update(QRect(left, top, right - left, bottom - top));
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

void CViewWnd::SetPointText(LPCTSTR lpszText) {
  CViewWndPrivate& d = *m_pImpl;
  const QString text = AfxQ(lpszText);
  if (text == d.point) return;
  d.point = text;
  if (d.widget) {
    d.widget->PointLine()->setText(text);
    // The picture's name says where the user is: a screen reader speaks a
    // change of the name of what has the keyboard.
    d.widget->Picture()->setAccessibleName(text.isEmpty() ? d.pictureName : text);
    d.widget->Picture()->setAccessibleDescription(text);
  }
}

void CViewWnd::SetPictureName(LPCTSTR lpszName) {
  CViewWndPrivate& d = *m_pImpl;
  d.pictureName = AfxQ(lpszName);
  if (d.widget && d.point.isEmpty()) d.widget->Picture()->setAccessibleName(d.pictureName);
}

BOOL CViewWnd::SavePicture(LPCTSTR lpszPath, CString& strError) {
  CViewWndPrivate& d = *m_pImpl;
  const QSize size = d.widget ? d.widget->Picture()->size() : QSize();
  if (size.isEmpty()) {
    strError = "no picture";
    return FALSE;
  }
  QImage image(size, QImage::Format_RGB32);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(d.widget->Picture()->font());
    AfxTextCache text;
    AfxDrawContextQt dc(p, text);
    OnDraw(dc, size.width(), size.height());
  }
  QFile file(AfxQ(lpszPath));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    strError = AfxS(file.errorString());
    return FALSE;
  }
  QImageWriter writer(&file, "png");
  if (!writer.write(image) || !file.flush()) {
    strError = AfxS(file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString());
    file.close();
    return FALSE;
  }
  file.close();
  if (file.error() != QFileDevice::NoError) {
    strError = AfxS(file.errorString());
    return FALSE;
  }
  return TRUE;
}

void AfxAddKeyCommand(CWnd* pWnd, UINT nKey, BOOL bCtrl, UINT nSysCommand) {
  QWidget* w = AfxGetWidget(pWnd);
  if (w == nullptr) return;
  pWnd->Impl().keyCommands.push_back({static_cast<int>(nKey), bCtrl != FALSE, nSysCommand});
  const QKeyCombination keys(bCtrl ? Qt::ControlModifier : Qt::NoModifier, static_cast<Qt::Key>(nKey));
  auto* shortcut = new QShortcut(QKeySequence(keys), w);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, w, [pWnd, nSysCommand] {
    // A window that holds its input takes none, but the commands allowed
    // then.
    if (pWnd->Impl().nInputHold > 0 && !AfxAllowedWhileHeld(pWnd, nSysCommand)) return;
    pWnd->DispatchMessage(WM_SYSCOMMAND, nSysCommand, 0);
  });
}

BOOL AfxWriteFile(LPCTSTR lpszPath, const std::string& data, CString& strError) {
  QFile file(AfxQ(lpszPath));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    strError = AfxS(file.errorString());
    return FALSE;
  }
  if (file.write(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size()) || !file.flush()) {
    strError = AfxS(file.errorString());
    file.close();
    return FALSE;
  }
  file.close();
  return TRUE;
}

BOOL AfxCopyText(LPCTSTR lpszText) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return FALSE;
  clipboard->setText(AfxQ(lpszText));
  return TRUE;
}
