#pragma once

#include <QEvent>

#include "twain/twain_protocol.h"

namespace fw {

// What the source's window posts to the application (MSG_XFERREADY, MSG_CLOSEDSREQ), to be handed back
// through MSG_PROCESSEVENT. m_nSerial tells the window that posted it: events of an earlier window still
// belong to the source but ask for nothing.
class CSourceEvent : public QEvent {
 public:
  CSourceEvent(TW_UINT16 message, int serial) : QEvent(EventType()), m_nMessage(message), m_nSerial(serial) {}

  static QEvent::Type EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  TW_UINT16 m_nMessage;
  int m_nSerial;
};

}  // namespace fw
