#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QFile>
#include <QString>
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
// Writes before a successful open are skipped. A writer belongs to one thread.
class JsonWriter {
public:
    JsonWriter() = default;
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter();

    // Creates or truncates the file. False when it cannot be opened.
    bool open(const QString& path);
    // Writes into an open device the caller owns (close() does not close it).
    bool openDevice(QIODevice* device);
    // Appends to a byte array the caller owns.
    void openBuffer(QByteArray* out);

    void write(QAnyStringView text);
    void writeLine(QAnyStringView text);
    void beginObject();
    void endObject();
    void beginArray(QAnyStringView name);
    void endArray();
    // "name" : "value"
    void writePair(QAnyStringView name, QAnyStringView value);
    // "name" : value
    void writeRawPair(QAnyStringView name, QAnyStringView value);
    // "name" : value, the number in decimal
    void writeIntPair(QAnyStringView name, int value);

    // Closes a file opened by path. False when the writer was never opened or
    // some write or the final flush failed.
    bool close();
    // Some write failed so far.
    bool failed() const { return failed_; }

private:
    enum class Quotes { Keep, ToApostrophes };

    void reset();
    void indent();
    void append(QAnyStringView text, Quotes quotes);
    void appendLatin1(const char* data, qsizetype size);
    void startPair(QAnyStringView name);
    void lineEnd();
    // Hands what the last call added to the device (device and file modes).
    void flush();
    int& pairCount(int depth);
    int& objectCount(int depth);

    bool fileOpen_ = false;
    QFile file_;
    QIODevice* device_ = nullptr;
    QByteArray* out_ = nullptr;  // the caller's buffer, or staging_ for a device
    QByteArray staging_;
    int depth_ = 0;
    std::vector<int> pairCount_;
    std::vector<int> objectCount_;
    bool atLineStart_ = true;
    bool failed_ = false;
};

}  // namespace vespin
