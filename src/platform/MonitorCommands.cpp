/*
 * Splits the user's monitor command lines into words and runs them one at a time as child
 * processes, without a shell. setLines splits each line once into off_ or on_; switchOff and
 * switchOn mark one of them pending, and startNext starts it when nothing runs. Each run is
 * watched by a single-shot timer and ends in ended, which logs the outcome, schedules the process
 * for deletion and queues startNext for whatever is pending. abandon kills the current run, and
 * switchOnDetached starts the on command unwatched.
 */
#include "platform/MonitorCommands.h"

#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace vespin {

namespace {

bool isShellCharacter(QChar c) {
    static const QString shell = QStringLiteral("\\<>|&;$*?#()`~");
    return shell.contains(c);
}

bool isSeparator(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

SplitCommand refused(const QString& reason) {
    return SplitCommand{{}, reason};
}

}  // namespace

SplitCommand splitCommandLine(const QString& line) {
    // Single quotes are handled first, so % and backslashes inside them are kept as written; % is
    // handled before double quotes, so it must be doubled there too. Example: xset dpms force off
    // gives four words, and run "a b" '' 100%% gives run, a b, an empty word and 100%.
    enum class Quote { None, Double, Single };
    SplitCommand result;
    QString word;
    bool inWord = false;
    Quote quote = Quote::None;
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = line[i];
        if (quote == Quote::Single) {
            if (c == u'\'') {
                quote = Quote::None;
            } else {
                word += c;
            }
            continue;
        }
        if (c == u'%') {
            if (i + 1 < size && line[i + 1] == u'%') {
                word += c;
                inWord = true;
                ++i;
                continue;
            }
            return refused(QStringLiteral("a lone % at character %1 (write %% for a percent sign)")
                               .arg(i + 1));
        }
        if (quote == Quote::Double) {
            if (c == u'"') {
                quote = Quote::None;
            } else if (c == u'\\') {
                // A backslash as the last character leaves the double quote open, so the line is
                // refused as unclosed.
                if (i + 1 >= size) {
                    break;  // unterminated, said below
                }
                const QChar next = line[i + 1];
                if (next != u'"' && next != u'`' && next != u'$' && next != u'\\') {
                    return refused(QStringLiteral("a backslash before \"%1\" inside double quotes "
                                                  "(only \\\", \\`, \\$ and \\\\ are escapes)")
                                       .arg(next));
                }
                word += next;
                ++i;
            } else {
                word += c;
            }
            continue;
        }
        // Newlines and carriage returns separate words just as spaces and tabs do.
        if (isSeparator(c)) {
            if (inWord) {
                result.words.append(word);
                word.clear();
                inWord = false;
            }
        } else if (c == u'"') {
            quote = Quote::Double;
            inWord = true;
        } else if (c == u'\'') {
            quote = Quote::Single;
            inWord = true;
        } else if (isShellCharacter(c)) {
            return refused(QStringLiteral("\"%1\" at character %2 outside quotes: no shell runs "
                                          "the command, quote it to pass it as it is")
                               .arg(c)
                               .arg(i + 1));
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != Quote::None) {
        return refused(QStringLiteral("a quote is not closed"));
    }
    if (inWord) {
        result.words.append(word);
    }
    return result;
}

MonitorCommands::MonitorCommands(QObject* parent, int timeoutMs)
    : QObject(parent), timeoutMs_(timeoutMs), timeout_(new QTimer(this)) {
    // Fires only while a run lasts; timedOut_ makes the finished handler report the time-out
    // rather than a crash.
    timeout_->setSingleShot(true);
    timeout_->setInterval(timeoutMs_);
    connect(timeout_, &QTimer::timeout, this, [this] {
        if (process_ != nullptr && process_->state() != QProcess::NotRunning) {
            timedOut_ = true;
            process_->kill();
        }
    });
}

MonitorCommands::~MonitorCommands() {
    abandon();
}

void MonitorCommands::setLines(const QString& offLine, const QString& onLine) {
    const auto prepare = [](Command& command, const QString& line, const char* what) {
        // Keeping the old Command also keeps its failureLogged flag; a changed line gets a fresh
        // one with the flag cleared.
        if (command.line == line) {
            return;  // unchanged: its failure, if said, is not said again
        }
        command = Command{line, splitCommandLine(line), false};
        if (!command.split.error.isEmpty()) {
            qWarning("vespin: the command that switches the monitor %s, \"%s\", is not used: %s",
                     what, qUtf8Printable(line), qUtf8Printable(command.split.error));
        }
    };
    offLine_ = offLine;
    onLine_ = onLine;
    prepare(off_, offLine, "off");
    prepare(on_, onLine, "on");
}

void MonitorCommands::switchOff() {
    enqueue(off_);
}

void MonitorCommands::switchOn() {
    enqueue(on_);
}

void MonitorCommands::enqueue(Command& command) {
    if (command.split.words.isEmpty()) {
        return;  // blank, or refused when it was set
    }
    // The latest request replaces one that waits: off then on while another command
    // runs leaves only on to run after it.
    pending_ = &command;
    startNext();
}

void MonitorCommands::startNext() {
    if (running_ != nullptr || pending_ == nullptr) {
        return;
    }
    // Taking the pending command clears it, so only the latest request made during this run is
    // kept for the next.
    running_ = std::exchange(pending_, nullptr);
    timedOut_ = false;
    output_.clear();
    process_ = std::make_unique<QProcess>();
    // Standard error is merged into the logged output, and standard input is the null device, so a
    // command that reads input gets end of file instead of waiting until the time-out.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setProgram(running_->split.words.first());
    process_->setArguments(running_->split.words.mid(1));
    QProcess* process = process_.get();
    connect(process, &QProcess::readyRead, this, [this, process] {
        // With 1900 bytes kept and 300 arriving, 100 are appended; once 2000 are kept, left(0)
        // appends nothing.
        const QByteArray more = process->readAll();
        // Only the start of the output is kept; the rest is read and dropped.
        output_ += more.left(std::max<qsizetype>(0, kLoggedOutputBytes - output_.size()));
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only a failed start is handled here; a crash or a time-out ends in the finished handler.
        if (error == QProcess::FailedToStart) {
            ended(false, QStringLiteral("it could not start (%1)").arg(process->errorString()));
        }
    });
    connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        if (timedOut_) {
            ended(false,
                  QStringLiteral("it did not end within %1 ms and was stopped").arg(timeoutMs_));
        } else if (status == QProcess::CrashExit) {
            ended(false, QStringLiteral("it crashed"));
        } else if (exitCode != 0) {
            ended(false, QStringLiteral("it ended with status %1").arg(exitCode));
        } else {
            ended(true, QString());
        }
    });
    timeout_->start();
    process_->start();
}

void MonitorCommands::ended(bool succeeded, const QString& reason) {
    // A null running_ means no run is in progress, so nothing is logged or emitted twice.
    timeout_->stop();
    Command* command = running_;
    running_ = nullptr;
    if (command == nullptr) {
        return;
    }
    const QByteArray said = output_.trimmed();
    if (succeeded) {
        // A success clears the flag, so the next failure of this command is reported again.
        command->failureLogged = false;
        if (said.isEmpty()) {
            qInfo("vespin: ran \"%s\"", qUtf8Printable(command->line));
        } else {
            qInfo("vespin: ran \"%s\", which said: %s", qUtf8Printable(command->line),
                  said.constData());
        }
    } else if (!command->failureLogged) {
        command->failureLogged = true;
        qWarning("vespin: the monitor command \"%s\" failed: %s%s%s (said once until it works)",
                 qUtf8Printable(command->line), qUtf8Printable(reason),
                 said.isEmpty() ? "" : "; it said: ", said.constData());
    }
    // The process is not deleted inside its own signal.
    if (process_ != nullptr) {
        process_->disconnect(this);
        process_.release()->deleteLater();
    }
    emit finished(command->line, succeeded);
    // Queued so the next command starts after the current signal has returned, not inside the
    // handlers of the process being dropped.
    QMetaObject::invokeMethod(this, &MonitorCommands::startNext, Qt::QueuedConnection);
}

bool MonitorCommands::switchOnDetached() {
    // Uses only the split of the on line; the queue, the timer and any run in progress are not
    // involved.
    const QStringList& words = on_.split.words;
    if (words.isEmpty()) {
        return false;
    }
    const bool started = QProcess::startDetached(words.first(), words.mid(1));
    if (!started) {
        qWarning("vespin: the monitor command \"%s\" could not start", qUtf8Printable(on_.line));
    }
    return started;
}

void MonitorCommands::abandon() {
    // Clearing pending_ first means a startNext already queued by ended finds nothing to start.
    pending_ = nullptr;
    timeout_->stop();
    if (process_ != nullptr) {
        process_->disconnect(this);
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            // Waits up to one second for the killed process, which is then destroyed here, outside
            // its own signals.
            process_->waitForFinished(1000);
        }
        process_.reset();
    }
    running_ = nullptr;
}

}  // namespace vespin
