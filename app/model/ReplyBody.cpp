#include "ReplyBody.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace mirvo::app {

bool bodyArrived(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownServerError &&
            reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
}

}  // namespace mirvo::app
