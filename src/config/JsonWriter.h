#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <vector>

namespace vespin {

// Streaming writer of the panel's JSON dialect (the configuration files). The
// caller emits objects, arrays and pairs in document order; the writer puts the
// commas, CR LF line ends and two-space indentation:
//
//   {
//     "A" : N,
//     "B" : [
//       {
//         "C" : "x"
//       }
//     ]
//   }            <- no line end after the last brace
//
// Texts are written as ISO-8859-1; a character above 255 (each UTF-16 unit of
// it) becomes "?". A double quote inside a quoted value becomes an apostrophe,
// since the reader knows no escapes and would stop the value there. Unquoted
// values are written unchanged. Any depth is supported. Texts are taken as views
// (a QString, a QLatin1String, UTF-8 bytes) and converted straight into the output:
// nothing is built per pair.
//
// The output is made in one contiguous buffer of the writer's own, grown by
// doubling; a file or device gets it after every call, a sink in large pieces as
// they fill, a byte array the caller owns holds it whole once closed.
//
// Writes before a successful open are skipped. A writer belongs to one thread.
class JsonWriter {
public:
    // Takes the next piece of the output; false when it could not be kept.
    using Sink = std::function<bool(const char* data, qsizetype size)>;
    static constexpr qsizetype kDefaultPieceBytes = 1024 * 1024;

    JsonWriter() = default;
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter();

    // Creates or truncates the file. False when it cannot be opened.
    bool open(const QString& path);
    // Writes into an open device the caller owns (close() does not close it).
    bool openDevice(QIODevice* device);
    // Appends to a byte array the caller owns; it holds the output once closed.
    void openBuffer(QByteArray* out);
    // Hands the output to sink in pieces of about pieceBytes as they fill, the
    // last one at close(). After a piece is refused nothing more is handed on.
    void openSink(Sink sink, qsizetype pieceBytes = kDefaultPieceBytes);

    void write(QAnyStringView text);
    void writeLine(QAnyStringView text);
    void beginObject();
    void endObject();
    void beginArray(QAnyStringView name);
    void endArray();
    // "name" : "value"
    void writePair(QAnyStringView name, QAnyStringView value);
    // "name" : "valuemore", the value given in two pieces
    void writePair(QAnyStringView name, QAnyStringView value, QAnyStringView more);
    // "name" : value
    void writeRawPair(QAnyStringView name, QAnyStringView value);
    // "name" : value, the number in decimal
    void writeIntPair(QAnyStringView name, int value);

    // Closes a file opened by path, hands the last piece to a sink, sizes a byte
    // array to its content. False when the writer was never opened or some write
    // or the final flush failed.
    bool close();
    // Some write failed so far.
    bool failed() const { return failed_; }

private:
    enum class Quotes { Keep, ToApostrophes };
    // Bytes always free after those a call asks room for: short fixed texts and
    // indentation are stored whole without counting.
    static constexpr qsizetype kSlack = 64;

    void reset(QByteArray* out, qsizetype used);
    // Room for size more bytes (and kSlack) at the end of the output.
    char* room(qsizetype size) {
        if (used_ + size + kSlack > capacity_) {
            makeRoom(size);
        }
        return base_ + used_;
    }
    void makeRoom(qsizetype size);
    template <std::size_t N>
    void appendFixed(const char (&text)[N]);
    void indent();
    void append(QAnyStringView text, Quotes quotes);
    void appendNarrow(QStringView text, Quotes quotes);
    void appendLatin1(QLatin1StringView text, Quotes quotes);
    void startPair(QAnyStringView name);
    void lineEnd();
    // Starts one more level of nesting, its counters at zero.
    void enter();
    // Hands what the last call added to the device (device and file modes).
    void flush() {
        if (device_ != nullptr) {
            flushDevice();
        }
    }
    void flushDevice();
    // Hands the output made so far to the sink.
    void handOn();

    bool fileOpen_ = false;
    QFile file_;
    QIODevice* device_ = nullptr;
    Sink sink_;
    qsizetype pieceBytes_ = kDefaultPieceBytes;
    QByteArray* out_ = nullptr;  // the caller's buffer, or staging_ for a device or a sink
    QByteArray staging_;
    // The output: base_ is out_'s data, capacity_ its size, used_ what is written.
    char* base_ = nullptr;
    qsizetype used_ = 0;
    qsizetype capacity_ = 0;
    int depth_ = 0;
    // Pairs (and arrays) and objects written so far at each depth.
    std::vector<int> pairCount_ = std::vector<int>(1, 0);
    std::vector<int> objectCount_ = std::vector<int>(1, 0);
    bool atLineStart_ = true;
    bool failed_ = false;
};

}  // namespace vespin
