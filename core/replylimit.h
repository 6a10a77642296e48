#pragma once

#include <QtGlobal>

class QNetworkReply;

// Bounds the body of one network reply. Qt then buffers at most a little
// more than maxBytes of it; a reply that announces or delivers more is
// aborted, so it finishes at once with QNetworkReply::OperationCanceledError
// and replyTooLarge() tells it apart from a cancel of the caller's own.
// Call right after the request was sent.
void limitReplySize(QNetworkReply *reply, qint64 maxBytes);

// True when limitReplySize() aborted reply.
bool replyTooLarge(const QNetworkReply *reply);
