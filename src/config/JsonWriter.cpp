#include "config/JsonWriter.h"

namespace vespin {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
constexpr char kIndentUnit[] = "  ";

}  // namespace

JsonWriter::~JsonWriter() {
    close();
}

void JsonWriter::reset() {
    depth_ = 0;
    pairCount_.assign(1, 0);
    objectCount_.assign(1, 0);
    atLineStart_ = true;
    failed_ = false;
}

bool JsonWriter::open(const QString& path) {
    close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        return false;
    }
    device_ = &file_;
    fileOpen_ = true;
    reset();
    return true;
}

bool JsonWriter::openDevice(QIODevice* device) {
    close();
    if (device == nullptr || !device->isWritable()) {
        return false;
    }
    device_ = device;
    fileOpen_ = true;
    reset();
    return true;
}

void JsonWriter::openBuffer(QByteArray* out) {
    close();
    buffer_ = out;
    fileOpen_ = out != nullptr;
    reset();
}

bool JsonWriter::close() {
    if (!fileOpen_) {
        return false;
    }
    fileOpen_ = false;
    if (device_ == &file_) {
        if (!file_.flush()) {
            failed_ = true;
        }
        file_.close();
    }
    device_ = nullptr;
    buffer_ = nullptr;
    return !failed_;
}

int& JsonWriter::pairCount(int depth) {
    if (std::size_t(depth) >= pairCount_.size()) {
        pairCount_.resize(depth + 1, 0);
    }
    return pairCount_[depth];
}

int& JsonWriter::objectCount(int depth) {
    if (std::size_t(depth) >= objectCount_.size()) {
        objectCount_.resize(depth + 1, 0);
    }
    return objectCount_[depth];
}

void JsonWriter::put(const QByteArray& bytes) {
    if (buffer_ != nullptr) {
        buffer_->append(bytes);
    } else if (device_ != nullptr && device_->write(bytes) != bytes.size()) {
        failed_ = true;
    }
}

void JsonWriter::write(const QString& text) {
    if (!fileOpen_) {
        return;
    }
    QByteArray bytes;
    if (atLineStart_) {
        bytes.reserve(depth_ * 2 + text.size());
        for (int i = 0; i < depth_; ++i) {
            bytes.append(kIndentUnit);
        }
    }
    // toLatin1 turns what Latin-1 cannot hold into "?", which reads back.
    bytes.append(text.toLatin1());
    put(bytes);
    atLineStart_ = false;
}

void JsonWriter::writeLine(const QString& text) {
    write(text);
    if (fileOpen_) {
        put(kLineEnd);
    }
    atLineStart_ = true;
}

void JsonWriter::beginObject() {
    if (objectCount(depth_) > 0) {
        writeLine(QStringLiteral(","));
    }
    write(QStringLiteral("{"));
    writeLine(QString());
    ++objectCount(depth_);
    ++depth_;
    pairCount(depth_) = 0;
    objectCount(depth_) = 0;
}

void JsonWriter::endObject() {
    if (depth_ > 0) {
        --depth_;
    }
    writeLine(QString());
    write(QStringLiteral("}"));
}

void JsonWriter::beginArray(const QString& name) {
    writeRawPair(name, QStringLiteral("["));
    writeLine(QString());
    ++depth_;
    pairCount(depth_) = 0;
    objectCount(depth_) = 0;
}

void JsonWriter::endArray() {
    if (depth_ > 0) {
        --depth_;
    }
    writeLine(QString());
    write(QStringLiteral("]"));
}

void JsonWriter::writePair(const QString& name, const QString& value) {
    if (pairCount(depth_) > 0) {
        writeLine(QStringLiteral(","));
    }
    // The reader has no escapes: a double quote would end the value early.
    QString safe = value;
    safe.replace(QLatin1Char('"'), QLatin1Char('\''));
    write(QLatin1Char('"') + name + QLatin1String("\" : \"") + safe + QLatin1Char('"'));
    ++pairCount(depth_);
}

void JsonWriter::writeRawPair(const QString& name, const QString& value) {
    if (pairCount(depth_) > 0) {
        writeLine(QStringLiteral(","));
    }
    write(QLatin1Char('"') + name + QLatin1String("\" : ") + value);
    ++pairCount(depth_);
}

}  // namespace vespin
