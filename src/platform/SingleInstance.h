#pragma once

// Makes sure one panel runs per user. The first start listens on a per-user local
// socket; a later start connects to it, hands over a message number and ends. The
// running panel receives the number through messageReceived and decides what it
// means. Everything here runs on the user-interface thread.

#include <QObject>
#include <QString>

class QLocalServer;

namespace vespin {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { Primary, Secondary, Failed };

    // serverName: a full socket path or a plain name; tests pass a unique one.
    explicit SingleInstance(const QString& serverName = defaultServerName(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of the current user: "vespin-" + user id, in the user's runtime
    // folder (private to the user).
    static QString defaultServerName();

    // Delivers message to a running panel when there is one (Secondary); otherwise
    // starts listening, removing a socket left by a panel that crashed (Primary).
    // Failed when neither works. Waits at most a few seconds in all.
    Role start(int message);

    QString serverName() const { return serverName_; }

signals:
    // A later start delivered this message number.
    void messageReceived(int message);

private:
    bool deliver(int message);
    void acceptConnections();

    QString serverName_;
    QLocalServer* server_ = nullptr;
};

}  // namespace vespin
