#pragma once

// Shared pieces of the edit tests: finding a control by its name, typing and
// choosing as a user would (so that the "edited" and "activated" signals fire),
// recording the messages a dialog tells, and a font dialog that answers as told.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <optional>

#include "edit/dialogs/DialogSupport.h"
#include "edit/dialogs/FontDialog.h"

namespace vespin::test {

template <typename T>
T* control(const QObject* parent, ControlId id) {
    T* found = parent->findChild<T*>(controlName(id));
    EXPECT_NE(found, nullptr) << "control " << id.value();
    return found;
}

template <typename T>
T* named(const QObject* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Replaces what the field holds by typing the text (keys for plain ASCII; other
// texts arrive whole, as an input method would give them).
inline void typeInto(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->selectAll();
    bool ascii = true;
    for (const QChar c : text) {
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    }
    if (text.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Delete);
    } else if (ascii) {
        QTest::keyClicks(field, text);
    } else {
        field->setText(text);
        emit field->textEdited(text);
    }
}

// Picks an entry of a drop-down list as the user does.
inline void choose(QComboBox* combo, int index) {
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Records what the dialogs tell the user instead of showing boxes.
class MessageRecorder {
public:
    MessageRecorder() {
        previous_ = setDialogMessageHook([this](const QString& text) { messages << text; });
    }
    ~MessageRecorder() { setDialogMessageHook(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList messages;

private:
    DialogMessageHook previous_;
};

// A font dialog that records what it was opened with and answers as told.
struct FakeFontDialog {
    std::optional<FontChoice> answer;
    QFont shownFont;
    QColor shownColor;
    int calls = 0;

    FontDialogRunner runner() {
        return [this](const QFont& font, const QColor& color, QWidget*) {
            shownFont = font;
            shownColor = color;
            ++calls;
            return answer;
        };
    }
};

}  // namespace vespin::test
