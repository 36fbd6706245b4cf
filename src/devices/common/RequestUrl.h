#pragma once

// How the text of a request URL becomes the bytes libcurl sends, and how a URL that
// cannot be sent is told. Every request of the device clients goes through
// HttpSession::open, which applies both, so the eedomus requests, the IPX800 pages
// and commands and the icons follow one rule. Any thread.

#include <QByteArray>
#include <QString>

namespace vespin {

// Each character as its ISO-8859-1 byte. What cannot stand in a URL (space, control
// characters, bytes above 0x7E) is percent-encoded; every other character stays as
// written, '%', '&', '=', '|', '[' and ']' included, so a text reaches the device as
// stored. A character that ISO-8859-1 cannot write is not replaced by another: the
// result is empty and *reason says which character it is.
QByteArray requestUrlBytes(const QString& url, QString* reason);

// The URL as it may be logged: without its query and fragment (where the API secret
// and camera passwords travel), without a user and password before its host, and
// with its control characters percent-encoded (one line in the log).
QString loggableUrl(const QString& url);

// Logs with qWarning that the URL was not sent, and why: once for each reason and
// loggable URL, so that a poller retrying the same URL every two seconds writes one
// line. The memory of what was logged is bounded: the oldest entry is forgotten
// first.
void reportUnsentUrl(const QString& url, const QString& reason);

}  // namespace vespin
