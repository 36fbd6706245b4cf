#pragma once

// A TCP server on 127.0.0.1 that lets connections in (the system completes them)
// and never reads or answers: a device that hangs. Owned by one test.

namespace vespin::test {

class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    // Waits up to timeoutMs until a connection waits to be accepted (it never is).
    bool waitForConnection(int timeoutMs) const;

private:
    int socket_ = -1;
    int port_ = 0;
};

}  // namespace vespin::test
