#include "ReplyBody.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace mirvo::app {

namespace {

const char* const kTooLarge = "mirvoBodyTooLarge";

}  // namespace

bool bodyArrived(const QNetworkReply& reply) {
    if (bodyTooLarge(reply)) return false;
    const QNetworkReply::NetworkError error = reply.error();
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownServerError &&
            reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
}

void boundBody(QNetworkReply& reply, qint64 maxBytes) {
    QNetworkReply* const watched = &reply;
    const auto check = [watched, maxBytes] {
        if (bodyTooLarge(*watched)) return;
        // The body waits in the reply's buffer until the reply finishes: what is there is what
        // is held.
        const QVariant announced = watched->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > maxBytes) ||
            watched->bytesAvailable() > maxBytes) {
            watched->setProperty(kTooLarge, true);
            watched->abort();
        }
    };
    // Without a bound of its own, the reply reads on from the network into memory however far
    // behind its reader is; with one, it stops once it holds one byte past the bound.
    watched->setReadBufferSize(maxBytes + 1);
    QObject::connect(watched, &QNetworkReply::metaDataChanged, watched, check);
    QObject::connect(watched, &QNetworkReply::readyRead, watched, check);
}

bool bodyTooLarge(const QNetworkReply& reply) {
    return reply.property(kTooLarge).toBool();
}

}  // namespace mirvo::app
