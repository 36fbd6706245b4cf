#pragma once

// The envelope of every eedomus JSON answer: one object whose "success" pair says
// whether the request was accepted ("1", quoted or not; a missing pair counts as
// accepted) and whose containers hold the content. Elements are objects of plain
// pairs; what does not fit that shape (nested containers in an element, a value
// that is neither, input outside the reader's grammar) is skipped, and reading
// stops at the end of the input, never waiting for a symbol that will not come.
// Belongs to the thread that reads the stream.

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

#include "config/ByteStream.h"

namespace vespin {

enum class EnvelopeContent {
    // Catalogue and states: each array of the top level is a list of elements; an
    // object of the top level is one element (the controller's answer for exactly
    // one peripheral).
    Entries,
    // Value lists: each object of the top level holds arrays of elements.
    ValueLists,
};

// The pairs of one element that the reader asked for, by the position of their
// name in the list given at construction (lower-case names, compared after
// foldLower). A name given twice in an element keeps its last value.
class EnvelopeFields {
public:
    EnvelopeFields(std::initializer_list<const char*> names);

    bool has(int index) const { return present_[size_t(index)]; }
    const QString& value(int index) const { return values_[size_t(index)]; }

    void clear();
    // Keeps value when name folds to one of the names; ISO-8859-1 texts.
    void take(QLatin1String name, QLatin1String value);

private:
    std::vector<QByteArray> names_;  // as given: ASCII, no capitals
    std::vector<QString> values_;
    std::vector<bool> present_;
};

struct EnvelopeResult {
    bool isObject = false;  // the answer began with an object
    bool accepted = false;  // ... and its "success" was "1" or missing
};

// Reads the answer, calling onElement at the end of each complete element while
// the answer is accepted. cancelled (optional) is tested before every symbol.
EnvelopeResult readEedomusEnvelope(ByteStream& stream, EnvelopeContent content,
                                   EnvelopeFields& fields,
                                   const std::function<void(const EnvelopeFields&)>& onElement,
                                   const std::function<bool()>& cancelled = {});

}  // namespace vespin
