#pragma once

// Makes sure one panel runs per user. The first start listens on a per-user local
// (Unix domain) socket; a later start connects to it, hands over a message number
// and ends. The running panel receives the number through messageReceived and
// decides what it means. Everything here runs on the user-interface thread.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace vespin {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { Primary, Secondary, Failed };

    // serverName: the socket's full path; its folder is made private to the user
    // (0700) when missing and must be the user's own and private. Tests pass one
    // of their own.
    explicit SingleInstance(const QString& serverName = defaultServerName(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of the current user: "vespin-" + user id, in $XDG_RUNTIME_DIR/vespin
    // when the runtime folder is the user's own and private, else in
    // $XDG_CACHE_HOME/vespin (or ~/.cache/vespin). Never in a shared folder.
    static QString defaultServerName();

    // Delivers message to a running panel when there is one (Secondary); otherwise
    // starts listening, removing a socket left by a panel that crashed (Primary).
    // Failed when neither works, and then errorText() says why: the folder is not
    // the user's own and private, something else than a socket stands at the path
    // (it is left there), or listening failed. Waits at most a few seconds in all.
    Role start(int message);
    const QString& errorText() const { return errorText_; }

    QString serverName() const { return serverName_; }

signals:
    // A later start delivered this message number.
    void messageReceived(int message);

private:
    class Peer;

    bool deliver(int message);
    // Binds and listens on the socket's path; false, with errno set, when it fails.
    bool listen();
    void acceptConnections();

    QString serverName_;
    QString errorText_;
    int listenFd_ = -1;  // the listening socket, while this start is the first
    QSocketNotifier* listener_ = nullptr;
};

}  // namespace vespin
