#pragma once
// What a finished Qt network reply delivered. Any thread that owns the reply.
class QNetworkReply;

namespace mirvo::app {

// Whether a body arrived: the transfer succeeded, or the server answered with an HTTP error
// status, whose page is a body like any other. False for transport failures (no network, a
// time-out, a refused connection, an abort).
bool bodyArrived(const QNetworkReply& reply);

}  // namespace mirvo::app
