#pragma once

// The user's own pair of commands that switch the monitor off and on (HDMI-CEC, a
// board's display tool, wlopm, xset...). A command line is split into a program and
// its arguments as a desktop entry's Exec line is, and runs without a shell. One
// command runs at a time, asynchronously, with a time-out; a request made while one
// runs waits for it. Its output is logged; the first failure of each command is
// logged, later ones are not until it succeeds again. User-interface thread only.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;
class QTimer;

namespace vespin {

// A command line split into the program and its arguments. Words are separated by
// spaces or tabs. Within double quotes a space is kept and a backslash escapes ", `,
// $ and \. Within single quotes everything is kept as written (the configuration
// files turn a double quote into a single one, so a command stored there quotes
// with single quotes). "%%" is a percent sign. Outside quotes the characters a
// shell would act on (\ < > | & ; $ * ? # ( ) ` ~ and a lone %) are refused, since
// no shell runs the command. An empty result: a blank line.
struct SplitCommand {
    QStringList words;  // program first
    QString error;      // non-empty when the line cannot be split
};
SplitCommand splitCommandLine(const QString& line);

class MonitorCommands : public QObject {
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 10000;
    static constexpr int kLoggedOutputBytes = 2000;

    explicit MonitorCommands(QObject* parent = nullptr, int timeoutMs = kTimeoutMs);
    ~MonitorCommands() override;

    // Both lines as written in the configuration; a line that cannot be split is
    // said once here and never runs. Set when either line is not blank.
    void setLines(const QString& offLine, const QString& onLine);
    bool isSet() const { return !offLine_.trimmed().isEmpty() || !onLine_.trimmed().isEmpty(); }
    const QString& offLine() const { return offLine_; }
    const QString& onLine() const { return onLine_; }

    void switchOff();
    void switchOn();

    // The process in progress, if any, is killed (the panel is stopping).
    void abandon();
    // Starts the on command and lets it run on its own, without waiting for it or
    // logging it (the panel is stopping with the monitor off). False when it could
    // not start.
    bool switchOnDetached();

signals:
    // A run ended (successfully or not): tests wait on it.
    void finished(const QString& line, bool succeeded);

private:
    struct Command {
        QString line;
        SplitCommand split;
        bool failureLogged = false;
    };

    void enqueue(Command& command);
    void startNext();
    void ended(bool succeeded, const QString& reason);

    QString offLine_;
    QString onLine_;
    Command off_;
    Command on_;
    Command* pending_ = nullptr;  // the next to run
    Command* running_ = nullptr;
    std::unique_ptr<QProcess> process_;  // the run in progress
    QByteArray output_;                  // its output, the first kLoggedOutputBytes
    bool timedOut_ = false;
    int timeoutMs_;
    QTimer* timeout_;
};

}  // namespace vespin
