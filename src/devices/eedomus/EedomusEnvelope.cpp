/*
 * Streams one eedomus JSON answer through a JsonTokenizer and hands the wanted pairs of each
 * complete element to a callback, without building a tree. EnvelopeFields holds the wanted names
 * and, for each element, their latest values. The reader clears it when an element starts and
 * passes it to onElement when the element ends. EnvelopeReader walks the top-level object and
 * records "success". It sends each container to the element, element-array or list-holder reader
 * according to EnvelopeContent and skips anything else. Every loop tests halted(), so the end of
 * input, a stalled tokenizer or a cancellation stops reading at once.
 */
#include "devices/eedomus/EedomusEnvelope.h"

#include "config/JsonTokenizer.h"
#include "util/TextUtils.h"

namespace vespin {

// The three vectors are parallel: index i of values_ and present_ belongs to names_[i], which
// has(index) and value(index) rely on.
EnvelopeFields::EnvelopeFields(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        names_.push_back(QByteArray(name));
    }
    values_.resize(names_.size());
    present_.resize(names_.size());
}

// Runs when each element starts, so a field missing from this element does not keep the previous
// element's value.
void EnvelopeFields::clear() {
    for (size_t i = 0; i < names_.size(); ++i) {
        values_[i].clear();
        present_[i] = false;
    }
}

void EnvelopeFields::take(QLatin1String name, QLatin1String value) {
    // Only a wanted name costs a text.
    for (size_t i = 0; i < names_.size(); ++i) {
        // Linear scan in which the first matching name wins; a name repeated in one element
        // overwrites, so its last occurrence is kept.
        if (foldedEquals(name, QLatin1String(names_[i]))) {
            values_[i] = value;
            present_[i] = true;
            return;
        }
    }
}

namespace {

class EnvelopeReader {
public:
    EnvelopeReader(ByteStream& stream, EnvelopeFields& fields,
                   const std::function<void(const EnvelopeFields&)>& onElement,
                   const std::function<bool()>& cancelled)
        : fields_(fields), onElement_(onElement), cancelled_(cancelled) {
        reader_.attachStream(&stream);
        // Reads the first symbol now, so read() starts positioned on it.
        reader_.next();
    }

    EnvelopeResult read(EnvelopeContent content) {
        EnvelopeResult result;
        // Anything other than an object first (an array, a bare value, empty input) leaves
        // isObject and accepted both false, and nothing more is read.
        if (halted() || kind() != SymbolKind::ObjectStart) {
            return result;
        }
        result.isObject = true;
        result.accepted = true;
        reader_.next();
        // Once "success" is anything but "1", the loop stops and the rest of the answer is left
        // unread; elements handed over before that pair stay handed over.
        while (result.accepted && !halted() && kind() != SymbolKind::ObjectEnd) {
            switch (kind()) {
                case SymbolKind::Pair:
                    if (foldedEquals(reader_.symbol().name, QLatin1String("success"))) {
                        result.accepted = reader_.symbol().value == QLatin1String("1");
                    }
                    reader_.next();
                    break;
                case SymbolKind::ArrayStart:
                    if (content == EnvelopeContent::Entries) {
                        readElementArray();
                    } else {
                        skipContainer();
                    }
                    break;
                case SymbolKind::ObjectStart:
                    if (content == EnvelopeContent::Entries) {
                        readElement();
                    } else {
                        readListHolder();
                    }
                    break;
                default:  // a stray "]"
                    reader_.next();
                    break;
            }
        }
        return result;
    }

private:
    SymbolKind kind() const { return reader_.symbol().kind; }

    bool halted() const {
        // Tested before every symbol; an empty cancelled function is never called.
        return reader_.stalled() || kind() == SymbolKind::End || (cancelled_ && cancelled_());
    }

    // On an opener: consumes it whole, with everything nested in it.
    void skipContainer() {
        // Example on "[{}]": "[" makes depth 1, "{" makes 2, "}" makes 1 and "]" makes 0, and the
        // return comes once "]" is consumed. Called on a symbol that is not an opener, it consumes
        // only that symbol.
        int depth = 0;
        while (!halted()) {
            const SymbolKind k = kind();
            if (k == SymbolKind::ObjectStart || k == SymbolKind::ArrayStart) {
                ++depth;
            } else if (k == SymbolKind::ObjectEnd || k == SymbolKind::ArrayEnd) {
                --depth;
            }
            reader_.next();
            if (depth <= 0) {
                return;
            }
        }
    }

    // On an ArrayStart: every object in it is an element.
    void readElementArray() {
        reader_.next();
        while (!halted() && kind() != SymbolKind::ArrayEnd) {
            if (kind() == SymbolKind::ObjectStart) {
                readElement();
            } else if (kind() == SymbolKind::ArrayStart) {
                skipContainer();
            } else {
                reader_.next();  // a bare value or a stray "}"
            }
        }
        // The closing "]" is consumed only when it is there; halted input stays where it stopped.
        if (!halted()) {
            reader_.next();
        }
    }

    // On an ObjectStart: its pairs make one element, handed over at its end.
    void readElement() {
        fields_.clear();
        reader_.next();
        while (!halted() && kind() != SymbolKind::ObjectEnd) {
            if (kind() == SymbolKind::Pair) {
                fields_.take(reader_.symbol().name, reader_.symbol().value);
                reader_.next();
            } else if (kind() == SymbolKind::ObjectStart || kind() == SymbolKind::ArrayStart) {
                skipContainer();
            } else {
                reader_.next();  // a stray "]"
            }
        }
        if (halted()) {
            return;  // cut short: not an element
        }
        reader_.next();
        // The element is handed over only after its "}" is consumed, so the callback sees a
        // finished element and reading resumes on the next symbol.
        onElement_(fields_);
    }

    // On an ObjectStart of a value-list answer: its pairs are skipped, each of its
    // arrays is a list of elements.
    void readListHolder() {
        reader_.next();
        while (!halted() && kind() != SymbolKind::ObjectEnd) {
            if (kind() == SymbolKind::ArrayStart) {
                readElementArray();
            } else if (kind() == SymbolKind::ObjectStart) {
                skipContainer();
            } else {
                reader_.next();
            }
        }
        if (!halted()) {
            reader_.next();
        }
    }

    JsonTokenizer reader_;
    EnvelopeFields& fields_;
    // These are references to the caller's function objects, which outlive the reader because it
    // exists only inside readEedomusEnvelope.
    const std::function<void(const EnvelopeFields&)>& onElement_;
    const std::function<bool()>& cancelled_;
};

}  // namespace

EnvelopeResult readEedomusEnvelope(ByteStream& stream, EnvelopeContent content,
                                   EnvelopeFields& fields,
                                   const std::function<void(const EnvelopeFields&)>& onElement,
                                   const std::function<bool()>& cancelled) {
    return EnvelopeReader(stream, fields, onElement, cancelled).read(content);
}

}  // namespace vespin
