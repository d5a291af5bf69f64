// Announcements for a screen reader over AT-SPI. The toolkit's bridge
// sends no Object:Announcement of its own (Qt 6.4), so the signal goes out
// here, on the bridge's own connection to the accessibility bus and from
// the path the bridge gives the window, so that the screen reader takes it
// for the window's. Without a screen reader the bridge has no connection,
// and nothing is sent.
#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "framework/qt/AfxQt.h"

namespace {

// The bridge's names: its connection, the prefix of its objects' paths.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
// A polite announcement: after what is being said.
constexpr int kPolite = 1;

}  // namespace

bool AfxSendAnnouncement(QWidget* window, const QString& text) {
  if (window == nullptr || text.isEmpty() || !QAccessible::isActive()) return false;
  QDBusConnection bus(kBridgeConnection);
  if (!bus.isConnected()) return false;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
  if (iface == nullptr) return false;
  QDBusMessage signal = QDBusMessage::createSignal(kObjectPathPrefix + QString::number(QAccessible::uniqueId(iface)),
                                                   QStringLiteral("org.a11y.atspi.Event.Object"),
                                                   QStringLiteral("Announcement"));
  signal << QString() << kPolite << 0 << QVariant::fromValue(QDBusVariant(text)) << QVariantMap();
  return bus.send(signal);
}

void AfxAnnounce(CWnd* pWnd, LPCTSTR lpszText) {
  QWidget* w = AfxGetWidget(pWnd);
  AfxSendAnnouncement(w != nullptr ? w->window() : nullptr, AfxQ(lpszText));
}
