#pragma once
// What a finished Qt network reply delivered, and the bound on what it may deliver. Any thread
// that owns the reply.
#include <QtGlobal>

class QNetworkReply;

namespace mirvo::app {

// Whether a body arrived: the transfer succeeded, or the server answered with an HTTP error
// status, whose page is a body like any other. False for transport failures (no network, a
// time-out, a refused connection, an abort) and for a body past its bound.
bool bodyArrived(const QNetworkReply& reply);

// Aborts `reply` as soon as its body is announced or found longer than `maxBytes`, so that no more
// of it is held: it finishes as a transport failure, with bodyTooLarge() true. Call right after
// the request is made, before the event loop runs.
void boundBody(QNetworkReply& reply, qint64 maxBytes);
bool bodyTooLarge(const QNetworkReply& reply);

}  // namespace mirvo::app
